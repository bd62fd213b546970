#pragma once
// Measures how late the event loop runs: a 5 ms single-shot timer, re-armed on every
// expiry, notes by how much each expiry came later than asked.

#include <QTimer>

#include <chrono>
#include <string>
#include <vector>

namespace vellmorn {

class LoopDelayProbe {
public:
    static constexpr std::chrono::milliseconds INTERVAL{5};

    LoopDelayProbe();
    void start();
    void stop();

    // The lateness of every expiry so far, in milliseconds.
    const std::vector<double>& delays_ms() const { return delays_ms_; }

private:
    void expired();

    QTimer timer_;
    std::chrono::steady_clock::time_point armed_at_;
    std::vector<double> delays_ms_;
};

// "over 120 ticks of 5 ms: worst 4.12 ms, p99 3.80 ms, median 0.41 ms".
std::string delay_summary(const LoopDelayProbe& probe);

}  // namespace vellmorn
