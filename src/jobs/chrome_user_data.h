#pragma once
// The logged-in user's Chrome data, which a Chrome backup copies: where it is, and the
// failure when it is not there.

#include "env/path.h"

namespace vellmorn {

// Chrome's user data folder in the profile.
Path chrome_user_data_folder(const Path& profile);

// Raises JobError naming the folder when nothing is there: the window asks before a backup,
// and the job itself when it starts.
void require_chrome_user_data(const Path& folder);

}  // namespace vellmorn
