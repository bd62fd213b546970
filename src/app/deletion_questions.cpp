#include "app/deletion_questions.h"

#include "jobs/progress_text.h"

namespace vellmorn {

namespace {

// What deleting the set frees, as far as it is counted.
std::string freed_text(const ShownSet& shown) {
    if (shown.space) return size_text(shown.space->bytes_only_here);
    if (!shown.count_error.empty()) return "unknown (" + shown.count_error + ")";
    return "not counted yet";
}

// "profile_backup_2025-03-07_14-05-09, made 2025-03-07 14:05:09: frees 1.2 GB".
std::string set_line(const ShownSet& shown) {
    std::string line = shown.set.name();
    if (!shown.set.time.empty()) line += ", made " + shown.set.time;
    return line + ": frees " + freed_text(shown);
}

// The lines of the sets and what they free together: more than the sum of their own when
// they share files with each other only, and not all of it when some are not counted yet.
std::string sets_and_total(const std::vector<ShownSet>& sets) {
    std::string text;
    std::uint64_t total = 0;
    bool exact = true;
    for (const ShownSet& shown : sets) {
        text.append(text.empty() ? "" : "\n").append(set_line(shown));
        if (shown.space) total += shown.space->bytes_only_here;
        exact = exact && shown.space && shown.space->bytes == shown.space->bytes_only_here;
    }
    if (sets.size() == 1) return text;
    return text + "\n\nTogether they free " + (exact ? "" : "at least ") + size_text(total) + ".";
}

std::string cannot_be_undone(std::size_t sets) {
    return sets == 1 ? "\n\nIts folder is deleted with everything in it. This cannot be undone."
                     : "\n\nTheir folders are deleted with everything in them. This cannot be undone.";
}

}  // namespace

std::string delete_question(const std::vector<ShownSet>& sets) {
    if (sets.size() == 1) {
        const ShownSet& shown = sets.front();
        std::string text = "Delete this backup?\n\n" + shown.set.name();
        if (!shown.set.time.empty()) text += "\nMade " + shown.set.time;
        return text + "\nFrees " + freed_text(shown) + cannot_be_undone(1);
    }
    return "Delete these " + std::to_string(sets.size()) + " backups?\n\n" + sets_and_total(sets) +
           cannot_be_undone(sets.size());
}

std::string keep_newest_question(std::size_t keep, const std::vector<ShownSet>& older) {
    const std::string kept =
        keep == 1 ? "the newest complete backup" : "the newest " + std::to_string(keep) + " complete backups";
    return "Keep " + kept + " of each kind and delete the " +
           std::to_string(older.size()) + " older " + (older.size() == 1 ? "one" : "ones") + "?\n\n" +
           sets_and_total(older) + cannot_be_undone(older.size());
}

}  // namespace vellmorn
