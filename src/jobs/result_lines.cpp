#include "jobs/result_lines.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace vellmorn {

namespace {

constexpr std::string_view PARTIAL_MARK = " (partial)";
// As profile_items.h marks an item the person left out.
constexpr std::string_view CHOICE_MARK = " (your choice)";

// One item as the tally names it ("alice:Documents (partial)"), split into the profile it
// belongs to and what a person calls it. A folder's name holds no colon, so the last one
// ends the profile's label, which may hold colons of its own on Linux.
struct NamedItem {
    std::string owner;
    std::string name;
};

NamedItem named_item(std::string item) {
    std::string mark;
    if (item.size() > PARTIAL_MARK.size() && item.ends_with(PARTIAL_MARK)) {
        item.resize(item.size() - PARTIAL_MARK.size());
        mark = " (in part)";
    }
    std::string owner;
    std::string name = item;
    if (const auto colon = item.rfind(':'); colon != std::string::npos) {
        owner = item.substr(0, colon);
        name = item.substr(colon + 1);
    }
    if (name == "Loose Files") name = "loose files";
    if (name == "No Included Content") name = "no folders and no loose files";
    if (name == "Chrome") name = "Chrome profile data";
    return {std::move(owner), name + mark};
}

// The items of one heading, grouped by profile in the order they came.
std::vector<std::pair<std::string, std::vector<std::string>>> by_owner(const std::vector<std::string>& items) {
    std::vector<std::pair<std::string, std::vector<std::string>>> groups;
    for (const std::string& item : items) {
        NamedItem named = named_item(item);
        if (groups.empty() || groups.back().first != named.owner) groups.emplace_back(named.owner, std::vector<std::string>{});
        groups.back().second.push_back(std::move(named.name));
    }
    return groups;
}

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text.append(text.empty() ? "" : ", ").append(name);
    return text;
}

// "Backed up: Desktop, Documents." for one profile; for several, the heading and then one
// line per profile, "alice: Desktop, Documents".
std::string heading_lines(std::string_view heading, const std::vector<std::string>& items, bool several_owners) {
    const auto groups = by_owner(items);
    if (groups.empty()) return std::string(heading) + ": nothing.";
    if (!several_owners) return std::string(heading) + ": " + joined(groups.front().second) + ".";
    std::string text = std::string(heading) + ":";
    for (const auto& [owner, names] : groups) text.append("\n").append(owner).append(": ").append(joined(names));
    return text;
}

bool has_several_owners(const JobItems& items) {
    std::string first;
    bool seen = false;
    for (const auto* heading : {&items.done, &items.left_out, &items.missing}) {
        for (const std::string& item : *heading) {
            const std::string owner = named_item(item).owner;
            if (seen && owner != first) return true;
            first = owner;
            seen = true;
        }
    }
    return false;
}

}  // namespace

JobItems items_of(const JobTally& tally) {
    return {.done = tally.completed_items(),
            .left_out = tally.left_out_items(),
            .missing = tally.skipped_missing(),
            .failed = tally.failures()};
}

std::string result_lines(const JobItems& items, const ResultWords& words, FailedEnd end) {
    const bool several = has_several_owners(items);
    std::string text = heading_lines(words.done, items.done, several);
    // What the person left out is said apart from what the program left out (a folder OneDrive keeps).
    std::vector<std::string> chosen;
    std::vector<std::string> left_out;
    for (const std::string& item : items.left_out) {
        if (item.ends_with(CHOICE_MARK)) {
            chosen.push_back(item.substr(0, item.size() - CHOICE_MARK.size()));
        } else {
            left_out.push_back(item);
        }
    }
    if (!left_out.empty()) text += "\n" + heading_lines("Left out", left_out, several);
    if (!chosen.empty()) text += "\n" + heading_lines("Left out (your choice)", chosen, several);
    if (!items.missing.empty()) text += "\n" + heading_lines("Not present", items.missing, several);
    const std::vector<FailedFile>& failures = items.failed;
    if (!failures.empty()) {
        const auto folders = static_cast<std::size_t>(
            std::count_if(failures.begin(), failures.end(), [](const FailedFile& failure) { return failure.folder; }));
        std::string counted;
        if (failures.size() > folders) counted = files_text(failures.size() - folders);
        if (folders > 0) counted.append(counted.empty() ? "" : " and ").append(files_text(folders, "folder", "folders"));
        text += "\n" + std::string(words.failed) + " (" + counted + "):";
        const std::size_t named = std::min(FAILED_FILES_NAMED, failures.size());
        for (std::size_t i = 0; i < named; ++i) {
            text.append("\n").append(path_text(end == FailedEnd::source ? failures[i].source : failures[i].destination));
        }
        if (failures.size() > named) {
            text += "\nand " + std::to_string(failures.size() - named) + " more, listed under Show Details.";
        }
    }
    return text;
}

}  // namespace vellmorn
