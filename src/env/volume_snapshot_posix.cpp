#include "env/volume_snapshot.h"

namespace vellmorn {

namespace {

// Linux has no service that freezes a volume for a program of a user: a file another
// program writes is read as it is, and one it locks is copied all the same.
class NoSnapshots final : public SnapshotProvider {
public:
    std::unique_ptr<VolumeSnapshot> take(const std::vector<Path>&, const CancelFlag*) const override {
        throw SnapshotUnavailable(SnapshotRefusal::no_service, "This system makes no shadow copies.");
    }
};

}  // namespace

std::unique_ptr<SnapshotProvider> system_snapshot_provider() { return std::make_unique<NoSnapshots>(); }

}  // namespace vellmorn
