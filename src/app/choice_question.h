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
// word that tells it from the others. The index of the choice picked when Yes is pressed,
// nothing for No or a closed dialog.
std::optional<std::size_t> ask_choice_question(QWidget* parent, const std::string& title, const std::string& text,
                                               const std::vector<std::string>& choices, std::size_t picked,
                                               DefaultAnswer default_answer);

}  // namespace vellmorn
