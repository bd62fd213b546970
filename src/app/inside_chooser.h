#pragma once
// A chooser of one file or folder inside a folder: the folder's tree, with nothing above it
// to go to, for "Restore a file or folder..." in a backup set.

#include <optional>
#include <string>

class QWidget;

namespace vellmorn {

// Modal to parent; the path of the file or folder chosen, nothing when cancelled.
std::optional<std::string> choose_inside_folder(QWidget* parent, const std::string& title, const std::string& root);

}  // namespace vellmorn
