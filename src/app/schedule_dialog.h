#pragma once
// The dialog of "Schedule...": when the backup runs on its own (every day, or one day a week,
// at a time), how many backups it keeps, and Remove Schedule for the one there is.

#include "app/dialogs.h"

#include <optional>

class QWidget;

namespace vellmorn {

// Modal to parent; nothing when cancelled.
std::optional<ScheduleAnswer> ask_schedule_in_dialog(QWidget* parent, const ScheduleQuestion& question);

}  // namespace vellmorn
