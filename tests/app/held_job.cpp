/*
 * Parks a job's thread inside its own status callback. The HeldJob and its listeners share one
 * Gate through shared_ptr, so a listener that outlives the HeldJob still has a valid mutex to
 * lock. A matching status line blocks there, holding() reports it, and release() opens the gate
 * for good.
 */
#include "held_job.h"

#include <condition_variable>
#include <mutex>

namespace vellmorn::testing {

struct HeldJob::Gate {
    std::mutex mutex;
    std::condition_variable released_changed;
    std::string status;
    bool reached = false;
    bool released = false;
};

// Hears a job on its own threads; only the status line matters, the rest passes by.
class HeldJob::Listener : public JobEvents {
public:
    explicit Listener(std::shared_ptr<Gate> gate) : gate_(std::move(gate)) {}

    void set_status(const std::string& text) override {
        std::unique_lock lock(gate_->mutex);
        if (gate_->released || text != gate_->status) return;
        gate_->reached = true;
        // The wait gives up the mutex while it sleeps, so holding() and release() can lock it
        // meanwhile; the condition guards against spurious wakeups.
        gate_->released_changed.wait(lock, [this] { return gate_->released; });
    }
    void set_busy(bool) override {}
    void set_progress(double) override {}
    void set_progress_text(const std::string&) override {}
    void set_summary(const std::string&) override {}
    void set_restore_source(const Path&) override {}
    void show_info(const std::string&, const std::string&, const std::string&) override {}
    void show_warning(const std::string&, const std::string&, const std::string&) override {}
    void show_error(const std::string&, const std::string&, const std::string&) override {}

private:
    std::shared_ptr<Gate> gate_;
};

HeldJob::HeldJob(std::string status) : gate_(std::make_shared<Gate>()) { gate_->status = std::move(status); }

HeldJob::~HeldJob() { release(); }

std::shared_ptr<JobEvents> HeldJob::listener() const { return std::make_shared<Listener>(gate_); }

bool HeldJob::holding() const {
    const std::lock_guard lock(gate_->mutex);
    return gate_->reached && !gate_->released;
}

void HeldJob::release() {
    {
        const std::lock_guard lock(gate_->mutex);
        // Set under the mutex, so the change cannot slip between the listener's check and its
        // sleep.
        gate_->released = true;
    }
    gate_->released_changed.notify_all();
}

}  // namespace vellmorn::testing
