#pragma once
// Where the system keeps the profiles of the machine: on Windows the folders of the users
// root, %SystemDrive%\Users; elsewhere the home folders of the people who use the machine,
// as the password database names them. A profile is named as the system names it, never
// resolved: a profile folder that is a link stays the link. Implemented per platform
// (machine_profiles_posix.cpp, machine_profiles_win32.cpp).

#include "env/path.h"

#include <optional>
#include <stdexcept>
#include <vector>

namespace vellmorn {

// Raised where the profiles of the machine are asked for and the system names no full path
// for the folder that holds them.
class UnknownUsersRootError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// On Windows SystemDrive followed by "\Users" ("C:\Users" when SystemDrive is unset);
// nullopt when that makes no full path ("foo\Users"), as the current folder is no place to
// look for profiles. Elsewhere nullopt: the homes are where the password database says.
std::optional<Path> get_users_root();

// The profiles of the machine, in no particular order: on Windows those in get_users_root()
// (raising UnknownUsersRootError when there is none, OsError when it cannot be listed) and
// those of people's accounts that the system lists elsewhere (ProfileList);
// elsewhere the homes of real users (is_real_user_home) as the password database writes
// them, each once.
std::vector<Path> machine_profiles();

// The folder that holds profile where the system names it: on Windows get_users_root() when
// profile lies in it, else the folder of a listed profile it lies in; elsewhere the folder holding the home that the
// password database gives the user named as profile's last component, when that home is profile. nullopt otherwise.
std::optional<Path> system_users_root_of(const Path& profile);

// Whether profile is the profile folder of an account of this machine, as Windows lists
// them (ProfileList). Windows makes an account's profile at its first logon, under another
// name (john.PC) when the folder is taken: a restore that made C:\Users\john for an account
// with no profile would strand its files. Elsewhere always true: a home folder is any folder.
bool has_account_profile(const Path& profile);

// POSIX: whether a password database entry is a person's: a user id from 1000 on, but not
// nobody's (65534), and a home that is a full path of an existing folder.
bool is_real_user_home(unsigned long user_id, const Path& home);

}  // namespace vellmorn
