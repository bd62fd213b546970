#pragma once
// A yes/no question with a choice between options below its text, for what a message box
// cannot ask.

#include "app/dialogs.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace vellmorn {

// Modal to parent; the choice at picked is picked at the start, and Return presses the button
// of the default answer. Each choice shows its text as it is, with an Alt key of its own on a
// word that tells it from the others; below the choices, each item has a box, ticked at the
// start as ticked says. For Yes, the choice picked and the items ticked; nothing for No or a
// closed dialog.
std::optional<TickedAnswer> ask_choice_question(QWidget* parent, const std::string& title, const std::string& text,
                                                const std::vector<std::string>& choices, std::size_t picked,
                                                const std::vector<std::string>& items, const std::vector<bool>& ticked,
                                                DefaultAnswer default_answer);

}  // namespace vellmorn
