#pragma once
// What a running file copy hears from whoever started it: a request to stop, and where
// to tell how many bytes it has written, so that a large file moves the progress bar and
// stops within a second.

#include "env/checksum.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <stdexcept>

namespace vellmorn {

class Ownership;
class VolumeSnapshot;

// A copy that stopped because a stop was asked for. Deliberately no std::system_error:
// the copy engine lists operating-system failures as failed files, never a stop.
class CopyCancelled : public std::runtime_error {
public:
    CopyCancelled() : std::runtime_error("The copy was cancelled.") {}
};

// Set from any thread (the window's Cancel button); read by the copy between chunks.
class CancelFlag {
public:
    void request() noexcept { requested_.store(true, std::memory_order_relaxed); }
    bool requested() const noexcept { return requested_.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> requested_{false};
};

// Hears of a copy's bytes as they are written.
class CopyObserver {
public:
    // Bytes of the file being copied now written (or passed over as a hole).
    virtual void bytes_copied(std::uint64_t bytes) = 0;

protected:
    ~CopyObserver() = default;
};

// Handed down to the content loops; any part may be absent. Without an ownership rule a
// copy keeps the source's (Ownership::kept()).
struct CopyControl {
    const CancelFlag* cancel = nullptr;
    CopyObserver* observer = nullptr;
    const Ownership* ownership = nullptr;
    // The user agreed that encrypted files go decrypted where they cannot stay encrypted.
    bool decrypt = false;
    // Whether a copy that writes a new file is to learn its source's facts (NewFile), as a
    // new backup set records them; on Windows that costs a call of its own.
    bool learn_source = false;
    // Whether a copy is to make the checksum of the bytes it reads (CopiedFile::checksum),
    // as a backup set records one for each file.
    bool learn_checksum = false;
    // The checksum the bytes read must have: a file restored from a backup set. A copy or a
    // comparison whose bytes have another fails with damaged_in_backup_error(), and leaves
    // nothing behind and nothing changed.
    std::optional<Checksum> expected_checksum = std::nullopt;
    // A backup's files are read from this snapshot of their volume (volume_snapshot.h),
    // where it shows them: a file another program holds open, its bytes as they were when
    // the snapshot was made. What the copy learns of its source is still the live file's.
    const VolumeSnapshot* snapshot = nullptr;

    // Whether the bytes read make a checksum.
    bool makes_checksum() const { return learn_checksum || expected_checksum.has_value(); }

    // Raises CopyCancelled when a stop was asked for.
    void check_cancel() const {
        if (cancel != nullptr && cancel->requested()) throw CopyCancelled();
    }
    // Tells the bytes, then stops when asked to.
    void copied(std::uint64_t bytes) const {
        report(bytes);
        check_cancel();
    }
    // Tells the bytes only: for a copy that is already complete.
    void report(std::uint64_t bytes) const {
        if (observer != nullptr && bytes > 0) observer->bytes_copied(bytes);
    }
};

}  // namespace vellmorn
