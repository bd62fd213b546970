#pragma once
// Why a file could not be copied, in the words a person reads in a job's details.

#include <exception>
#include <string>
#include <system_error>

namespace vellmorn {

// The error of a file that would replace another file of the same copy: on a
// case-insensitive file system "Case.txt" after "case.txt".
std::error_code name_collision_error();
// The error of every file in a folder that would merge into another folder of the same
// copy: "Dir" after "dir".
std::error_code folder_name_collision_error();

// True for every operating-system error (std::system_error and what derives from it) but
// running out of space: such an error fails one file and the copy goes on. A full
// destination is no fault of one file: every file after it would fail the same way.
bool fails_one_file(const std::exception& error);

// A short phrase for error, which fails_one_file: "in use by another program", "access
// denied", "a link; not followed", ...; the system's own description for anything else.
std::string failure_reason(const std::exception& error);

// Said of a folder that could not be listed: nothing in it was copied.
inline constexpr const char* UNREADABLE_FOLDER_REASON = "folder could not be read";
// Said of a file whose name, or whose folder's name, the destination cannot hold.
inline constexpr const char* NAME_NOT_ALLOWED_REASON = "a name the destination cannot hold";
// Said of a file that another program wrote while it was copied, twice.
inline constexpr const char* CHANGED_WHILE_COPIED_REASON = "changed while it was copied";
// Said of a file or folder whose data lies only in the cloud.
inline constexpr const char* ONLINE_ONLY_REASON = "online-only; not downloaded";
// Said of a file over 4 GiB going to a FAT32 drive.
inline constexpr const char* TOO_LARGE_FOR_FAT32_REASON = "too large for FAT32";
// Said of an encrypted file going to a drive that would hold it decrypted.
inline constexpr const char* CANNOT_STAY_ENCRYPTED_REASON = "encrypted; the backup drive cannot keep it encrypted";
// Said of a file whose name another file of the copy already holds.
inline constexpr const char* NAME_COLLISION_REASON = "a second name for a file already copied";
// Said of a file in a folder whose name another folder of the copy already holds.
inline constexpr const char* FOLDER_NAME_COLLISION_REASON =
    "in a folder whose name differs only in letter case from one already copied";

}  // namespace vellmorn
