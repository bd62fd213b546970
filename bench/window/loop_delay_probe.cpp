#include "loop_delay_probe.h"

#include <algorithm>

namespace vellmorn {

LoopDelayProbe::LoopDelayProbe() {
    // A precise timer: a coarse one may fire up to 5% early or late by design.
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setSingleShot(true);
    timer_.setInterval(INTERVAL);
    QObject::connect(&timer_, &QTimer::timeout, [this] { expired(); });
}

void LoopDelayProbe::start() {
    armed_at_ = std::chrono::steady_clock::now();
    timer_.start();
}

void LoopDelayProbe::stop() { timer_.stop(); }

void LoopDelayProbe::expired() {
    const auto now = std::chrono::steady_clock::now();
    const std::chrono::duration<double, std::milli> late = now - armed_at_ - INTERVAL;
    delays_ms_.push_back(std::max(0.0, late.count()));
    // Re-armed from now, so one long stall counts once rather than as a run of late ticks.
    armed_at_ = now;
    timer_.start();
}

}  // namespace vellmorn
