/*
 * Tells whether a Chrome set was recorded for another profile than the current one, comparing the
 * paths first as text and then by file id, and words the warning if so.
 */
#include "jobs/chrome_restore_checks.h"

#include "env/file_id.h"

namespace vellmorn {

std::string chrome_moved_note(const std::string& recorded_profile, const Path& current_profile) {
    if (recorded_profile.empty() || recorded_profile == path_text(current_profile)) return "";
    // The same folder under another spelling (letter case on Windows) is the same profile.
    const auto recorded_id = file_id(path_from_text(recorded_profile));
    const auto current_id = file_id(current_profile);
    // Both ids must be found and equal. A recorded profile that has no id here, such as one from
    // another PC, counts as a different one and gets the note.
    if (recorded_id && current_id && *recorded_id == *current_id) return "";
    std::string note = "This Chrome backup was made for another Windows account or PC (";
    return note.append(recorded_profile)
        .append("). Chrome encrypts saved passwords and cookies for the Windows user and PC that saved them, so ")
        .append("after this restore Chrome cannot read them: sign in to websites again, or use Chrome sync to ")
        .append("bring passwords along.");
}

}  // namespace vellmorn
