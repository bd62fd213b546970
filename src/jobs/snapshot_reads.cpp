/*
 * Makes a shadow copy of the drive when one is first asked for, and afterwards puts into words
 * what was read from it or why there was none. The two parts share the snapshot and the refusal,
 * so the note is right only once the copying is over.
 */
#include "jobs/snapshot_reads.h"

namespace vellmorn {

namespace {

std::string files(std::uint64_t count) { return std::to_string(count) + (count == 1 ? " file" : " files"); }

}  // namespace

const VolumeSnapshot* SnapshotReads::snapshot() {
    if (!tried_) {
        // Set before the attempt, so that a refusal or a stop is not followed by another try;
        // later calls get the same null.
        tried_ = true;
        try {
            snapshot_ = provider_.take(sources_, stop_);
        } catch (const SnapshotUnavailable& refused) {
            refusal_ = refused;
        } catch (const CopyCancelled&) {
            // Stopped while it was made: the copy that comes next ends the backup as stopped.
        }
    }
    return snapshot_.get();
}

std::string SnapshotReads::note(std::uint64_t files_in_use) const {
    std::string text;
    if (every_file_ && snapshot_) {
        text = "The files were read from a shadow copy of the drive, as they were when it was made.";
    } else if (files_read_ > 0) {
        text = files(files_read_) + " in use by another program " + (files_read_ == 1 ? "was" : "were") +
               " copied from a shadow copy of the drive, as " + (files_read_ == 1 ? "it was" : "they were") +
               " when it was made.";
    }
    // A refusal is worth telling only if files in use were left out or all files were meant to
    // come from the shadow copy.
    if (!refusal_ || (files_in_use == 0 && !every_file_)) return text;
    std::string why;
    switch (refusal_->why()) {
        case SnapshotRefusal::not_elevated: why = "run as administrator to copy them"; break;
        case SnapshotRefusal::no_service: why = "this system makes no shadow copy of a drive"; break;
        case SnapshotRefusal::volume_not_supported: why = "their drive takes no shadow copy"; break;
        case SnapshotRefusal::failed: why = std::string("the shadow copy failed: ") + refusal_->what(); break;
    }
    // With no files in use, the test above lets only the every-file case through to here.
    if (files_in_use == 0) return "No shadow copy of the drive could be made (" + why + "): the files were read as they are.";
    return files(files_in_use) + " in use by another program " + (files_in_use == 1 ? "was" : "were") +
           " not copied: " + why + ".";
}

}  // namespace vellmorn
