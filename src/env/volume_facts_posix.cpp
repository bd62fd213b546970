/*
 * Answers for a POSIX folder by turning the type number from statfs into a name for
 * facts_of_file_system, then adding the device number from stat as the serial. Encryption stays
 * unsupported.
 */
#include "env/volume_facts.h"

#include "env/errors.h"

#include <sys/stat.h>
#include <sys/vfs.h>

namespace vellmorn::platform {

namespace {

// The file systems whose limits matter, by the numbers statfs gives them.
constexpr long MSDOS_MAGIC = 0x4d44;
constexpr long EXFAT_MAGIC = 0x2011BAB0;

}  // namespace

VolumeFacts system_volume_facts(const Path& folder) {
    struct statfs info {};
    struct stat device {};
    // The second call is skipped when the first fails, so the error reported belongs to the call
    // that failed.
    if (::statfs(folder.c_str(), &info) != 0 || ::stat(folder.c_str(), &device) != 0) {
        throw_last_os_error("Could not read the file system of", folder);
    }
    VolumeFacts facts = info.f_type == MSDOS_MAGIC   ? facts_of_file_system("vfat")
                        : info.f_type == EXFAT_MAGIC ? facts_of_file_system("exFAT")
                                                     : facts_of_file_system("");
    facts.serial = static_cast<std::uint64_t>(device.st_dev);
    return facts;
}

}  // namespace vellmorn::platform
