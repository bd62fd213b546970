#pragma once
// Failures are exceptions. An operating-system failure on a path carries the system's
// description and the path, so that a person can tell what went wrong and where: on
// Windows in the system's own words, on POSIX with the error number beside them.
// What differs between systems is in errors_posix.cpp and errors_win32.cpp.

#include "env/path.h"
#include "env/path_on_demand.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace vellmorn {

class OsError : public std::system_error {
public:
    // action says what was being done ("Could not create folder").
    OsError(std::error_code code, std::string_view action, const Path& path);
    const char* what() const noexcept override { return message_.c_str(); }
    const Path& path() const noexcept { return path_; }

private:
    std::string message_;
    Path path_;
};

// A file that another program holds, naming that program ("Microsoft Word") when the
// system can tell.
class HeldFileError : public OsError {
public:
    HeldFileError(std::error_code code, std::string_view action, const Path& path, std::string holders)
        : OsError(code, action, path), holders_(std::move(holders)) {}
    const std::string& holders() const noexcept { return holders_; }

private:
    std::string holders_;
};

// The last error of the calling thread (errno, or GetLastError on Windows).
std::error_code last_os_error();

// Whether the system said that the device or the user's quota has no room left: ENOSPC,
// EDQUOT, and on Windows ERROR_DISK_FULL and ERROR_HANDLE_DISK_FULL.
bool is_out_of_space(std::error_code code);

// Whether the system said that the path, or a folder on the way to it, does not exist.
bool is_missing(std::error_code code);

// Whether the system refused for want of permission: EACCES, EPERM, ERROR_ACCESS_DENIED.
bool is_access_denied(std::error_code code);

// Whether something has that name already: EEXIST, and on Windows ERROR_FILE_EXISTS and
// ERROR_ALREADY_EXISTS.
bool is_name_taken(std::error_code code);

// Whether another program holds the file: a sharing or lock violation on Windows, a busy
// file elsewhere.
bool is_in_use(std::error_code code);

// The error of an entry that is no ordinary file where one is to be read: a pipe, a device,
// a socket, or a folder that took a file's place. Its own code, so that no system error is
// taken for it.
std::error_code not_an_ordinary_file_error();

// The error of a file larger than what it should hold (settings, a set's manifest or its
// record): what stands there is read no further, so that a huge file or an endless one in
// its place costs neither the time nor the memory to read it.
std::error_code oversized_file_error();

// The error of a folder that another drive is mounted on (on Linux also a folder from
// elsewhere, bind-mounted), met inside a folder tree being removed: what is there belongs to
// that drive and stays. Its own code, as the system's (EBUSY) would say the folder is in use.
std::error_code another_mount_error();

// The error of a name that the file system of the folder cannot hold: on a FAT or exFAT
// drive "what?.txt" or "a:b". On Windows the system's ERROR_INVALID_NAME says the same.
std::error_code name_not_allowed_error();
bool is_name_not_allowed(std::error_code code);

// The error of a file whose size or times differ after its copy from before: another
// program wrote it meanwhile, and the copy may hold some of both.
std::error_code changed_while_copied_error();

// The error of an entry whose data lies only in the cloud: reading it would download it.
std::error_code online_only_error();

// The error of a file larger than the destination's file system holds in one file (4 GiB
// less one byte on FAT32). Windows says "disk full" for it, which would end the whole copy.
std::error_code too_large_for_volume_error();

// The error of an encrypted file going where it would be written decrypted, which the
// user has not agreed to.
std::error_code cannot_stay_encrypted_error();

// The error of a file that would replace another file of the same copy: on a
// case-insensitive file system "Case.txt" after "case.txt".
std::error_code name_collision_error();
// The error of every file in a folder that would merge into another folder of the same
// copy: "Dir" after "dir".
std::error_code folder_name_collision_error();

// The error of a folder that could not be listed: nothing in it was copied.
std::error_code unreadable_folder_error();

// The error of a recorded profile that no account of this PC has (Windows would give the
// account a profile of another name at its first logon).
std::error_code no_account_error();

// The error of a recorded profile path that is no profile folder of this machine, which an
// elevated restore does not write into.
std::error_code not_a_machine_profile_error();

// The error of a file of a backup set whose bytes no longer have the checksum the backup
// recorded: it was damaged since, and is never put in place of anything.
std::error_code damaged_in_backup_error();

// The error of a file in a backup set that the set's record does not name: no backup wrote
// it there, and a restore does not take it.
std::error_code unknown_to_record_error();

// The error of a file or folder that a backup set's record or manifest names and the set
// no longer holds.
std::error_code missing_from_backup_error();

// The short phrase that lists a file failed with one of the program's own errors in a
// job's details ("too large for FAT32"); nullopt for the system's codes, whose phrases
// copy/failure_reason.h chooses.
std::optional<std::string_view> own_reason(std::error_code code);

// The system's description of code on one line, without a final full stop. On Windows the
// system's message (FormatMessageW) for the Win32 code; an errno value, as the C runtime
// and std::filesystem report them there, counts as the nearest Win32 code.
std::string os_message(std::error_code code);

// The number by which the system knows code, for reports: the errno value on POSIX, the
// Win32 code on Windows (taken as os_message takes it); nullopt for an errno value that
// has no Win32 counterpart.
std::optional<int> os_error_number(std::error_code code);

[[noreturn]] void throw_os_error(std::error_code code, std::string_view action, const Path& path);
[[noreturn]] void throw_last_os_error(std::string_view action, const Path& path);
// The same with a path made only now, after the system's error was read.
[[noreturn]] void throw_os_error(std::error_code code, std::string_view action, const PathOnDemand& path);
[[noreturn]] void throw_last_os_error(std::string_view action, const PathOnDemand& path);

}  // namespace vellmorn
