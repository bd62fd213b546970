#include "jobs/command_line.h"

#include "backupset/set_listing.h"
#include "backupset/set_pruning.h"
#include "jobs/item_choice.h"
#include "jobs/jobs.h"
#include "jobs/set_check.h"
#include "jobs/set_deletion.h"

#include <charconv>
#include <map>
#include <optional>
#include <set>

namespace vellmorn {

namespace {

// The job's words as lines: each status line once, the final dialog's text and details.
class ConsoleEvents final : public JobEvents {
public:
    explicit ConsoleEvents(std::FILE* out) : out_(out) {}

    void set_busy(bool) override {}
    void set_progress(double) override {}
    void set_progress_text(const std::string&) override {}
    void set_status(const std::string& text) override {
        if (text == last_status_) return;
        last_status_ = text;
        line(text);
    }
    void set_summary(const std::string&) override {}
    void set_restore_source(const Path&) override { made_set_ = true; }
    void show_info(const std::string& title, const std::string& text, const std::string& details) override {
        dialog(title, text, details);
    }
    void show_warning(const std::string& title, const std::string& text, const std::string& details) override {
        dialog(title, text, details);
    }
    void show_error(const std::string& title, const std::string& text, const std::string& details) override {
        dialog(title, text, details);
    }
    void job_ended(JobEnd end) override { end_ = end; }

    JobEnd end() const { return end_; }
    // Whether the backup left a set to restore from (not one removed as empty).
    bool made_set() const { return made_set_; }

private:
    void line(const std::string& text) {
        std::fputs((text + "\n").c_str(), out_);
        std::fflush(out_);
    }
    void dialog(const std::string& title, const std::string& text, const std::string& details) {
        line("\n" + title + "\n\n" + text + (details.empty() ? "" : "\n\n" + details));
    }

    std::FILE* out_;
    std::string last_status_;
    bool made_set_ = false;
    JobEnd end_ = JobEnd::failed;
};

// What the command line asked for.
struct Command {
    std::string job;              // "--backup-profile", "--backup-chrome" or "--check"
    std::optional<Path> check;    // the set --check reads
    std::optional<Path> location;
    bool every_profile = false;
    bool full = false;
    ItemChoice folders = ItemChoice::everything();
    std::optional<std::size_t> keep;
};

const std::set<std::string> JOBS{"--backup-profile", "--backup-chrome", "--check"};
const std::set<std::string> FLAGS{"--every-profile", "--full"};
const std::set<std::string> VALUED{"--location", "--folders", "--keep"};

// The command, or the reason it is none.
std::optional<Command> parse(const std::vector<std::string>& args, std::string& error) {
    Command command;
    std::set<std::string> seen;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!seen.insert(arg).second) {
            error = arg + " is given twice.";
            return std::nullopt;
        }
        const bool takes_value = VALUED.contains(arg) || arg == "--check";
        if (takes_value && i + 1 == args.size()) {
            error = arg + " needs a value.";
            return std::nullopt;
        }
        if (JOBS.contains(arg)) {
            if (!command.job.empty()) {
                error = "Give one of --backup-profile, --backup-chrome and --check.";
                return std::nullopt;
            }
            command.job = arg;
            if (arg == "--check") command.check = path_from_text(args[++i]);
        } else if (FLAGS.contains(arg)) {
            (arg == "--full" ? command.full : command.every_profile) = true;
        } else if (arg == "--location") {
            command.location = path_from_text(args[++i]);
        } else if (arg == "--folders") {
            std::string unknown;
            const auto folders = parse_item_choice(args[++i], &unknown);
            if (!folders) {
                error = unknown.empty() ? "--folders names no folder." : "--folders: no such folder: " + unknown;
                return std::nullopt;
            }
            command.folders = *folders;
        } else if (arg == "--keep") {
            const std::string& value = args[++i];
            std::size_t keep = 0;
            const auto [end, failure] = std::from_chars(value.data(), value.data() + value.size(), keep);
            if (failure != std::errc() || end != value.data() + value.size() || keep == 0) {
                error = "--keep takes a number from 1 on.";
                return std::nullopt;
            }
            command.keep = keep;
        } else {
            error = "Unknown option: " + arg;
            return std::nullopt;
        }
    }
    if (command.job.empty()) {
        error = "Give one of --backup-profile, --backup-chrome and --check.";
        return std::nullopt;
    }
    const bool backup = command.job != "--check";
    if (!backup && (command.location || command.every_profile || command.full || seen.contains("--folders") ||
                    command.keep)) {
        error = "--check takes no other option.";
        return std::nullopt;
    }
    if (command.job == "--backup-chrome" && (command.every_profile || seen.contains("--folders"))) {
        error = "--every-profile and --folders are for --backup-profile.";
        return std::nullopt;
    }
    return command;
}

// Deletes the complete sets of kind beyond the newest keep, as "Keep newest" does.
void keep_newest(const Path& location, SetKind kind, std::size_t keep, JobEvents& events, const CancelFlag* stop) {
    std::vector<ListedSet> of_kind;
    for (ListedSet& set : list_backup_sets(location)) {
        if (set.kind == kind) of_kind.push_back(std::move(set));
    }
    DeletionRequest request;
    for (const std::size_t index : sets_beyond_newest(of_kind, keep)) request.sets.push_back(of_kind[index].folder);
    if (!request.sets.empty()) run_delete_sets(request, events, stop);
}

}  // namespace

std::string command_line_usage() {
    return "Usage:\n"
           "  vellmorn --backup-profile [--location DIR] [--every-profile] [--full] [--folders LIST] [--keep N]\n"
           "  vellmorn --backup-chrome [--location DIR] [--full] [--keep N]\n"
           "  vellmorn --check SET\n"
           "  vellmorn --help\n"
           "\n"
           "--location DIR   where the backups go (without it, where the window puts them)\n"
           "--every-profile  every profile of this machine (run as administrator)\n"
           "--full           copy every file, linking none to the previous backup\n"
           "--folders LIST   some of Desktop,Documents,Pictures,Music,Downloads,Videos,LooseFiles\n"
           "--keep N         after the backup, keep the newest N complete backups of its kind\n"
           "--check SET      read every file of the backup SET against its checksums\n"
           "\n"
           "Exit codes: 0 done; 3 done, but some files could not be copied (the backup lists them);\n"
           "1 failed (no backup was made, or it has no manifest); 2 a mistake in the command line;\n"
           "130 stopped.\n"
           "Without options the window opens.\n";
}

int run_command_line(const std::vector<std::string>& args, const Path& default_location, const Path& profile,
                     const CancelFlag* stop, std::FILE* out, std::FILE* err) {
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h" || args[0] == "/?")) {
        std::fputs(command_line_usage().c_str(), out);
        return EXIT_DONE;
    }
    std::string error;
    const std::optional<Command> command = parse(args, error);
    if (!command) {
        std::fputs((error + "\n\n" + command_line_usage()).c_str(), err);
        return EXIT_USAGE;
    }
    ConsoleEvents events(out);
    if (command->check) {
        SetCheck result;
        const bool finished = run_check_backup(*command->check, events, result, stop);
        if (events.end() == JobEnd::cancelled) return EXIT_STOPPED;
        return finished && result.whole() ? EXIT_DONE : EXIT_FAILED;
    }
    const Path location = command->location.value_or(default_location);
    SetKind kind = SetKind::chrome;
    if (command->job == "--backup-profile") {
        kind = command->every_profile ? SetKind::all_profiles : SetKind::current_profile;
        run_backup_profile({.backup_root = location,
                            .scope = command->every_profile ? ProfileScope::all : ProfileScope::current,
                            .current_user_profile = profile,
                            .link_unchanged = !command->full,
                            .items = command->folders},
                           events, stop);
    } else {
        run_backup_chrome_only({location, profile, !command->full}, events, stop);
    }
    if (events.end() == JobEnd::cancelled) return EXIT_STOPPED;
    if (events.end() == JobEnd::failed || !events.made_set()) return EXIT_FAILED;
    const int status = events.end() == JobEnd::done_with_problems ? EXIT_NOT_ALL_COPIED : EXIT_DONE;
    // The new backup stands whatever becomes of the older ones: the deletion's own words say
    // what it could not delete, and the exit code stays the backup's.
    if (command->keep) {
        ConsoleEvents deletion(out);
        try {
            keep_newest(location, kind, *command->keep, deletion, stop);
        } catch (const std::exception& failure) {
            std::fputs((std::string("The older backups could not be listed: ") + failure.what() + "\n").c_str(), out);
        }
    }
    return status;
}

}  // namespace vellmorn
