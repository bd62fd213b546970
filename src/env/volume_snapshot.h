#pragma once
// A frozen view of the volumes a backup reads (on Windows a shadow copy of each, made by the
// Volume Shadow Copy Service), through which a file that another program holds open can
// still be read. Implemented per platform (volume_snapshot_posix.cpp,
// volume_snapshot_win32.cpp); tests give a provider of their own.

#include "env/copy_control.h"
#include "env/path.h"

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vellmorn {

// Why no snapshot could be made.
enum class SnapshotRefusal {
    not_elevated,          // only an administrator's elevated program may make one
    no_service,            // the system has none (Linux, Wine, VSS missing or switched off)
    volume_not_supported,  // the volume takes none (FAT, exFAT, a network share)
    failed,                // the service failed; the detail says how
};

class SnapshotUnavailable : public std::runtime_error {
public:
    // detail: the system's words, for the details of the final dialog.
    SnapshotUnavailable(SnapshotRefusal why, const std::string& detail) : std::runtime_error(detail), why_(why) {}
    SnapshotRefusal why() const { return why_; }

private:
    SnapshotRefusal why_;
};

// A snapshot made; it is released (its shadow copies deleted) when it goes.
class VolumeSnapshot {
public:
    virtual ~VolumeSnapshot() = default;
    // Where the snapshot shows the file or folder at the live path; nullopt when it holds
    // none of the volume live lies on.
    virtual std::optional<Path> frozen(const Path& live) const = 0;
    // Whether its files keep the change times the volume gave them (a shadow copy does), so
    // that a file's change time there says whether the live file changed since.
    virtual bool keeps_change_times() const { return true; }
};

class SnapshotProvider {
public:
    virtual ~SnapshotProvider() = default;
    // A snapshot of every local volume that the live paths lie on, to be released on the
    // thread that took it (on Windows it holds that thread's COM apartment). stop, when
    // requested, ends the wait for the service: CopyCancelled. Raises SnapshotUnavailable.
    virtual std::unique_ptr<VolumeSnapshot> take(const std::vector<Path>& live, const CancelFlag* stop) const = 0;
};

// The system's: on Windows the Volume Shadow Copy Service, for an elevated program only;
// elsewhere none, every snapshot refused with no_service.
std::unique_ptr<SnapshotProvider> system_snapshot_provider();

}  // namespace vellmorn
