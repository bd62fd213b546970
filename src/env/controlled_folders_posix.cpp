/*
 * Always answers false, for systems that lack Controlled folder access.
 */
#include "env/controlled_folders.h"

namespace vellmorn {

bool controlled_folder_access_on() { return false; }

}  // namespace vellmorn
