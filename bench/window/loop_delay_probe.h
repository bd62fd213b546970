#pragma once
// Measures how late the event loop runs: a 5 ms single-shot timer, re-armed on every
// expiry, notes by how much each expiry came later than asked.

#include <QTimer>

#include <chrono>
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

}  // namespace vellmorn
