#pragma once
// A backup's files that another program holds open, read from a snapshot of their volume
// (env/volume_snapshot.h). The snapshot is made the first time the backup meets such a file,
// or before the first file when the person asked for every file to be read through one; it
// is kept for the rest of the backup and released when the backup ends, stopped or not.
// One that cannot be made leaves the backup as it would be without: such files are listed
// as in use, and the final dialog says why.

#include "env/copy_control.h"
#include "env/path.h"
#include "env/volume_snapshot.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vellmorn {

class SnapshotReads {
public:
    // sources: the folders the backup reads, whose volumes the snapshot takes in.
    SnapshotReads(const SnapshotProvider& provider, std::vector<Path> sources, bool every_file, const CancelFlag* stop)
        : provider_(provider), sources_(std::move(sources)), every_file_(every_file), stop_(stop) {}
    SnapshotReads(const SnapshotReads&) = delete;
    SnapshotReads& operator=(const SnapshotReads&) = delete;

    // The snapshot to read held files through, made now when none was tried yet; null when
    // none could be made, or the stop came while it was.
    const VolumeSnapshot* snapshot();
    // The snapshot every file is read through, when the person asked for that; else null.
    const VolumeSnapshot* for_every_file() { return every_file_ ? snapshot() : nullptr; }

    // A file read through it: counted for the final dialog.
    void read_one() { ++files_read_; }

    // Whether the snapshot was refused for want of elevation.
    bool refused_unelevated() const { return refusal_ && refusal_->why() == SnapshotRefusal::not_elevated; }

    // What the final dialog says: how many files were read through the snapshot, or, when
    // files_in_use is not 0, why they were not copied; empty when there is nothing to say.
    std::string note(std::uint64_t files_in_use) const;

private:
    const SnapshotProvider& provider_;
    std::vector<Path> sources_;
    bool every_file_;
    const CancelFlag* stop_;
    bool tried_ = false;
    std::unique_ptr<VolumeSnapshot> snapshot_;
    std::optional<SnapshotUnavailable> refusal_;
    std::uint64_t files_read_ = 0;
};

}  // namespace vellmorn
