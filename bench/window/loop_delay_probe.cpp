#include "loop_delay_probe.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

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

namespace {

// Nearest-rank percentile of sorted values.
double percentile(const std::vector<double>& sorted, double fraction) {
    const auto rank = static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(sorted.size())));
    return sorted[std::max<std::size_t>(rank, 1) - 1];
}

}  // namespace

std::string delay_summary(const LoopDelayProbe& probe) {
    std::vector<double> delays = probe.delays_ms();
    std::sort(delays.begin(), delays.end());
    if (delays.empty()) delays.push_back(0);
    char text[160];
    std::snprintf(text, sizeof text, "over %zu ticks of %lld ms: worst %.2f ms, p99 %.2f ms, median %.2f ms",
                  probe.delays_ms().size(), static_cast<long long>(LoopDelayProbe::INTERVAL.count()), delays.back(),
                  percentile(delays, 0.99), percentile(delays, 0.5));
    return text;
}

}  // namespace vellmorn
