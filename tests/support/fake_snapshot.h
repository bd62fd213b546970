#pragma once
// A snapshot provider for tests: the volume of live_root is "frozen" as the copy of it the
// test made at frozen_root, which then no longer follows what the live folder holds. It
// counts the snapshots it made and those not yet released, and refuses when told to.

#include "env/volume_snapshot.h"

#include <memory>
#include <optional>

namespace vellmorn::testing {

class FakeSnapshots final : public SnapshotProvider {
public:
    FakeSnapshots(Path live_root, Path frozen_root)
        : live_root_(std::move(live_root)), frozen_root_(std::move(frozen_root)) {}

    std::optional<SnapshotRefusal> refuse;

    int taken() const { return *taken_; }
    int alive() const { return *alive_; }

    std::unique_ptr<VolumeSnapshot> take(const std::vector<Path>&, const CancelFlag*) const override {
        if (refuse) throw SnapshotUnavailable(*refuse, "refused by the test");
        ++*taken_;
        return std::make_unique<Frozen>(live_root_, frozen_root_, alive_);
    }

private:
    class Frozen final : public VolumeSnapshot {
    public:
        Frozen(Path live, Path frozen, std::shared_ptr<int> alive)
            : live_(std::move(live)), frozen_(std::move(frozen)), alive_(std::move(alive)) {
            ++*alive_;
        }
        ~Frozen() override { --*alive_; }
        std::optional<Path> frozen(const Path& live) const override {
            const Path relative = live.lexically_relative(live_);
            if (relative.empty() || *relative.begin() == "..") return std::nullopt;
            return frozen_ / relative;
        }
        // A copy made of the files has change times of its own.
        bool keeps_change_times() const override { return false; }

    private:
        Path live_;
        Path frozen_;
        std::shared_ptr<int> alive_;
    };

    Path live_root_;
    Path frozen_root_;
    std::shared_ptr<int> taken_ = std::make_shared<int>(0);
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace vellmorn::testing
