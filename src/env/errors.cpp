/*
 * Gives the failures that the program itself declares a std::error_code, so that they travel the
 * same way as the system's, and raises both kinds as OsError. An *_error() function pairs an
 * OwnError number with the one category object; message() and own_reason() later turn that number
 * back into words through OWN_ERRORS. The throw functions that take no code read the calling
 * thread's last error, so they must be called before anything else can overwrite it.
 */
#include "env/errors.h"

namespace vellmorn {

namespace {

// The program's own errors: what it refuses although the system would go on, and what it
// finds wrong that the system has no code for. One code each in a category of their own,
// so that none is ever taken for one of the system's. message is the sentence an error
// message holds ("Could not copy file: <message>: <path>"); reason the short phrase that
// lists a failed file in a job's details.
enum class OwnError {
    // Counting starts at 1 because an error_code of value 0 tests as no error; the rest follow on,
    // up to 16 for missing_from_backup.
    not_an_ordinary_file = 1,
    oversized_file,
    another_mount,
    name_not_allowed,
    changed_while_copied,
    online_only,
    too_large_for_volume,
    cannot_stay_encrypted,
    name_collision,
    folder_name_collision,
    unreadable_folder,
    no_account,
    not_a_machine_profile,
    damaged_in_backup,
    unknown_to_record,
    missing_from_backup,
};

// Both texts are string literals that live as long as the program, so pointers and views to them
// may be kept.
struct OwnErrorWords {
    OwnError error;
    const char* message;
    const char* reason;
};

// Rows are found by their error, not by position, so their order is free. Each OwnError needs a
// row: the compiler does not notice a missing one, and that error would then read "Unknown error"
// and have no reason.
constexpr OwnErrorWords OWN_ERRORS[] = {
    {OwnError::not_an_ordinary_file, "Not an ordinary file (a pipe, device, socket or folder)",
     "not an ordinary file (a pipe, device, socket or folder)"},
    {OwnError::oversized_file, "The file is too large for what it should hold", "too large for what it should hold"},
    {OwnError::another_mount, "Another drive is mounted here", "another drive is mounted here; not removed"},
    {OwnError::name_not_allowed, "The destination cannot hold this name", "a name the destination cannot hold"},
    {OwnError::changed_while_copied, "The file changed while it was copied", "changed while it was copied"},
    {OwnError::online_only, "The file's data is only in the cloud; reading it would download it",
     "online-only; not downloaded"},
    {OwnError::too_large_for_volume, "The file is larger than the destination's file system holds",
     "too large for FAT32"},
    {OwnError::cannot_stay_encrypted, "The file is encrypted and the destination cannot keep it encrypted",
     "encrypted; the backup drive cannot keep it encrypted"},
    {OwnError::name_collision, "Names that differ only in letter case are one name here",
     "a second name for a file already copied"},
    {OwnError::folder_name_collision, "Folder names that differ only in letter case are one name here",
     "in a folder whose name differs only in letter case from one already copied"},
    {OwnError::unreadable_folder, "The folder could not be read", "folder could not be read"},
    {OwnError::no_account, "No account of this PC has this profile", "no such account on this PC"},
    {OwnError::not_a_machine_profile, "This is not a profile folder of this PC",
     "not a profile folder of this PC; nothing was written there"},
    {OwnError::damaged_in_backup, "The file's content no longer matches its checksum in the backup",
     "damaged in the backup"},
    {OwnError::unknown_to_record, "The backup's record of its files does not know this file",
     "not one of the files the backup wrote"},
    {OwnError::missing_from_backup, "The backup's record lists this file, but the backup lacks it",
     "missing from the backup"},
};

// Takes a plain int because an error_code hands back only its number. Gives nullptr for a number
// without a row, such as 0 or 17, so callers check before they use the result.
const OwnErrorWords* words_of(int code) {
    for (const OwnErrorWords& words : OWN_ERRORS) {
        if (static_cast<int>(words.error) == code) return &words;
    }
    return nullptr;
}

// Lies in the unnamed namespace like the enum, so other files reach these codes only through the
// functions declared in the header.
class OwnErrorCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "vellmorn"; }
    std::string message(int code) const override {
        const OwnErrorWords* words = words_of(code);
        return words != nullptr ? words->message : "Unknown error";
    }
};

// Error categories are compared by address, so there must be exactly one object: a second would
// make equal codes differ. As a local static it is built at first use, which also works while
// other files' globals are still being initialised.
const OwnErrorCategory& own_errors() {
    static const OwnErrorCategory category;
    return category;
}

// For another_mount this gives value 3 in the program's category, which equals no system code of
// value 3.
std::error_code own(OwnError error) { return {static_cast<int>(error), own_errors()}; }

}  // namespace

// Each call builds an equal code, so a result can be compared with ==, as is_name_not_allowed does
// with name_not_allowed_error().
std::error_code not_an_ordinary_file_error() { return own(OwnError::not_an_ordinary_file); }
std::error_code oversized_file_error() { return own(OwnError::oversized_file); }
std::error_code another_mount_error() { return own(OwnError::another_mount); }
std::error_code name_not_allowed_error() { return own(OwnError::name_not_allowed); }
std::error_code changed_while_copied_error() { return own(OwnError::changed_while_copied); }
std::error_code online_only_error() { return own(OwnError::online_only); }
std::error_code too_large_for_volume_error() { return own(OwnError::too_large_for_volume); }
std::error_code cannot_stay_encrypted_error() { return own(OwnError::cannot_stay_encrypted); }
std::error_code name_collision_error() { return own(OwnError::name_collision); }
std::error_code folder_name_collision_error() { return own(OwnError::folder_name_collision); }
std::error_code unreadable_folder_error() { return own(OwnError::unreadable_folder); }
std::error_code no_account_error() { return own(OwnError::no_account); }
std::error_code not_a_machine_profile_error() { return own(OwnError::not_a_machine_profile); }
std::error_code damaged_in_backup_error() { return own(OwnError::damaged_in_backup); }
std::error_code unknown_to_record_error() { return own(OwnError::unknown_to_record); }
std::error_code missing_from_backup_error() { return own(OwnError::missing_from_backup); }

std::optional<std::string_view> own_reason(std::error_code code) {
    // The category is checked before the number, as the numbers overlap: ENOENT is 2 and so is
    // oversized_file, and without this a missing file would be listed as "too large for what it
    // should hold".
    if (code.category() != own_errors()) return std::nullopt;
    const OwnErrorWords* words = words_of(code.value());
    if (words == nullptr) return std::nullopt;
    return words->reason;
}

void throw_os_error(std::error_code code, std::string_view action, const Path& path) {
    throw OsError(code, action, path);
}

// path is already made here, so nothing in this function runs between the failed call and the
// reading of its error.
void throw_last_os_error(std::string_view action, const Path& path) { throw OsError(last_os_error(), action, path); }

// The code was read by the caller, so building the path now cannot disturb it.
void throw_os_error(std::error_code code, std::string_view action, const PathOnDemand& path) {
    throw OsError(code, action, path.path());
}

void throw_last_os_error(std::string_view action, const PathOnDemand& path) {
    // Read in a statement of its own: building the path may itself change the last error, and the
    // order in which arguments of one call are evaluated is not fixed.
    const std::error_code code = last_os_error();
    throw OsError(code, action, path.path());
}

}  // namespace vellmorn
