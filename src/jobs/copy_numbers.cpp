/*
 * Turns a job's counters and duration into sentences, keeping no state: the caller supplies the
 * verbs through NumberWords. numbers_line tells what was written or found identical and
 * failures_line what failed, so a job with failures needs both. linked_line serves a backup that
 * links to an earlier set. linked_line and failures_line return an empty string when there is
 * nothing to tell.
 */
#include "jobs/copy_numbers.h"

#include "jobs/progress_text.h"

#include <utility>

namespace vellmorn {

namespace {

// "1 file", "20,011 files".
std::string files_text(std::uint64_t files, std::string_view one = "file", std::string_view many = "files") {
    return count_text(files) + " " + std::string(files == 1 ? one : many);
}

}  // namespace

std::string duration_text(std::chrono::milliseconds duration) {
    // Rounds to the nearest second before a unit is chosen, so 59,500 ms becomes 60 and reads "1
    // min 0 s", not "60 s"; 499 ms becomes 0.
    const long long seconds = (duration.count() + 500) / 1000;
    if (seconds < 1) return "less than a second";
    if (seconds < 60) return std::to_string(seconds) + " s";
    if (seconds < 3600) return std::to_string(seconds / 60) + " min " + std::to_string(seconds % 60) + " s";
    // The remainder is taken first: 3,725 s leaves 125, which gives "1 h 2 min" and drops the last
    // 5 s.
    return std::to_string(seconds / 3600) + " h " + std::to_string(seconds % 3600 / 60) + " min";
}

std::string linked_line(const CopyNumbers& numbers, std::string_view since) {
    if (numbers.files_linked == 0) return "";
    std::string why;
    // The first entry names std::pair to give the list its element type; the bare braces after it
    // convert to that.
    for (const auto& [count, words] : {std::pair{numbers.copied_changed, "changed"}, {numbers.copied_new, "new"},
                                       {numbers.copied_gone_from_previous, "gone from the previous backup"},
                                       {numbers.copied_unlinkable, "not linkable"}}) {
        if (count > 0) why.append(why.empty() ? "" : ", ").append(count_text(count)).append(" ").append(words);
    }
    return files_text(numbers.files_linked) + " unchanged since " + std::string(since) + " (linked), " +
           count_text(numbers.files_written) + " copied" + (why.empty() ? "" : " (" + why + ")") + ", " +
           size_text(numbers.bytes_written) + " written";
}

std::string numbers_line(const CopyNumbers& numbers, std::chrono::milliseconds duration, const NumberWords& words) {
    const std::string took = duration_text(duration);
    const std::string identical = files_text(numbers.files_identical) + " (" + size_text(numbers.bytes_identical) + ")";
    // One failure rules this wording out, since "all" would be untrue beside an item that could
    // not be handled. With nothing written and nothing identical, the general line below says "0
    // files" without a size.
    if (numbers.files_written == 0 && numbers.files_identical > 0 && !numbers.failed()) {
        return std::string(words.nothing_needed) + ": " +
               (numbers.files_identical == 1 ? "the one file (" + size_text(numbers.bytes_identical) + ") was"
                                             : "all " + identical + " were") +
               " already identical. Checked in " + took + ".";
    }
    std::string line = std::string(words.written) + " " + files_text(numbers.files_written);
    if (numbers.files_written > 0) line.append(" (").append(size_text(numbers.bytes_written)).append(")");
    line.append(" in ").append(took).append(".");
    if (numbers.files_identical > 0) {
        line.append(" ").append(identical).append(numbers.files_identical == 1 ? " was" : " were");
        line.append(" already identical and left as ").append(numbers.files_identical == 1 ? "it was." : "they were.");
    }
    return line;
}

std::string failures_line(const CopyNumbers& numbers, const NumberWords& words) {
    if (!numbers.failed()) return "";
    std::string line;
    if (numbers.files_failed > 0) line = files_text(numbers.files_failed);
    if (numbers.folders_failed > 0) {
        // The "and" appears only when failed files were already named.
        line.append(line.empty() ? "" : " and ").append(files_text(numbers.folders_failed, "folder", "folders"));
    }
    return line + " " + std::string(words.failed) + ".";
}

}  // namespace vellmorn
