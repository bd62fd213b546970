/*
 * Runs a backup or a check from command-line words and gives back an exit code. run_command_line
 * parses the words into a CommandLine, run_command picks the job, and a ConsoleEvents prints what
 * the job says. That object also carries the result: how the job ended, its last dialog and
 * whether it made a set are read from it once the job returns. A second job therefore needs a
 * ConsoleEvents of its own, as the deletion of older sets after a backup has.
 */
#include "jobs/command_line.h"

#include "backupset/set_listing.h"
#include "backupset/set_pruning.h"
#include "env/drive_volume.h"
#include "jobs/jobs.h"
#include "jobs/scheduled_runs.h"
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

    // Progress and busy state are dropped, as the output is plain lines with nothing to redraw.
    void set_busy(bool) override {}
    void set_progress(double) override {}
    void set_progress_text(const std::string&) override {}
    void set_status(const std::string& text) override {
        // Only the status just before is compared: A, A prints one line, but A, B, A prints three.
        if (text == last_status_) return;
        last_status_ = text;
        line(text);
    }
    void set_summary(const std::string&) override {}
    // The path is not needed; that the call came at all is what run_backup asks for through
    // made_set.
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
    // The last dialog's title and text: the job's final words.
    const std::string& final_words() const { return final_words_; }
    // Whether the backup left a set to restore from (not one removed as empty).
    bool made_set() const { return made_set_; }

private:
    void line(const std::string& text) {
        std::fputs((text + "\n").c_str(), out_);
        // Output sent to a file or pipe is buffered in blocks, so without the flush the lines
        // would show up late.
        std::fflush(out_);
    }
    void dialog(const std::string& title, const std::string& text, const std::string& details) {
        // Each dialog replaces the one before, so the last one shown is what the log of scheduled
        // runs gets.
        final_words_ = title + "\n\n" + text;
        line("\n" + final_words_ + (details.empty() ? "" : "\n\n" + details));
    }

    std::FILE* out_;
    std::string last_status_;
    std::string final_words_;
    bool made_set_ = false;
    // Starts as failed, so a job that returns without reporting its end is not taken for a
    // success.
    JobEnd end_ = JobEnd::failed;
};

const std::set<std::string> JOBS{"--backup-profile", "--backup-chrome", "--check"};
const std::set<std::string> FLAGS{"--every-profile", "--full", "--scheduled"};
// Listing an option here only makes the parser insist on a value after it; the option also needs
// its own branch in parse_command_line to read that value, or it is reported as unknown.
const std::set<std::string> VALUED{"--location", "--volume", "--folders", "--keep"};

}  // namespace

// Reads the words from left to right and stops at the first mistake, with its text in error; on
// success error is left as it was. Rules about which options go together wait until all words are
// read, so the order of options does not matter: "--keep 3 --backup-profile" is accepted.
std::optional<CommandLine> parse_command_line(const std::vector<std::string>& args, std::string& error) {
    CommandLine command;
    std::set<std::string> seen;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Holds options only, because the branches below step over the values. A value is not
        // checked for looking like an option: in "--location --full" the location is "--full".
        if (!seen.insert(arg).second) {
            error = arg + " is given twice.";
            return std::nullopt;
        }
        const bool takes_value = VALUED.contains(arg) || arg == "--check";
        // Guarantees that args[++i] in the branches below stays inside the list.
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
            (arg == "--full" ? command.full : arg == "--scheduled" ? command.scheduled : command.every_profile) = true;
        } else if (arg == "--location") {
            command.location = path_from_text(args[++i]);
        } else if (arg == "--volume") {
            command.drive_volume = args[++i];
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
            // from_chars stops at the first character that is no digit, so "3x" leaves end short
            // of the value's end and is refused. "-3" and a number too large for size_t set
            // failure. 0 is refused because it would let keep_newest delete the new backup too.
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
    // seen contains --check itself but not its value, so a size of 1 is --check alone.
    if (!backup && seen.size() > 1) {
        error = "--check takes no other option.";
        return std::nullopt;
    }
    if (command.drive_volume && !command.location) {
        error = "--volume names the drive of --location, which is missing.";
        return std::nullopt;
    }
    // --folders is looked up in seen because a list naming every folder could not be told from no
    // list by command.folders.
    if (command.job == "--backup-chrome" && (command.every_profile || seen.contains("--folders"))) {
        error = "--every-profile and --folders are for --backup-profile.";
        return std::nullopt;
    }
    return command;
}

namespace {

// Deletes the complete sets of kind beyond the newest keep, as "Keep newest" does.
void keep_newest(const Path& location, SetKind kind, std::size_t keep, JobEvents& events, const CancelFlag* stop) {
    std::vector<ListedSet> of_kind;
    for (ListedSet& set : list_backup_sets(location)) {
        if (set.kind == kind) of_kind.push_back(std::move(set));
    }
    DeletionRequest request;
    // The indexes refer to of_kind, so it must not change between this call and the copying of the
    // folders.
    for (const std::size_t index : sets_beyond_newest(of_kind, keep)) request.sets.push_back(of_kind[index].folder);
    // With nothing to delete the job is not started, and so prints nothing.
    if (!request.sets.empty()) run_delete_sets(request, events, stop);
}

}  // namespace

std::string command_line_usage() {
    return "Usage:\n"
           "  vellmorn --backup-profile [--location DIR] [--every-profile] [--full] [--folders LIST] [--keep N]\n"
           "  vellmorn --backup-chrome [--location DIR] [--full] [--keep N]\n"
           "  vellmorn --check SET\n"
           "  vellmorn --help\n"
           "A backup also takes --volume NAME and --scheduled, as Schedule... writes them.\n"
           "\n"
           "--location DIR   where the backups go (without it, where the window puts them)\n"
           "--every-profile  every profile of this machine (run as administrator)\n"
           "--full           copy every file, linking none to the previous backup\n"
           "--folders LIST   some of Desktop,Documents,Pictures,Music,Downloads,Videos,LooseFiles\n"
           "--keep N         after the backup, keep the newest N complete backups of its kind\n"
           "--check SET      read every file of the backup SET against its checksums\n"
           "--volume NAME    find the drive of --location by its name, under the letter it has now\n"
           "                 (as Schedule... writes it: \\\\?\\Volume{...}\\)\n"
           "--scheduled      a run of the schedule: its outcome goes to the log the window reads\n"
           "\n"
           "Exit codes: 0 done; 3 done, but some files could not be copied (the backup lists them);\n"
           "1 failed (no backup was made, or it has no manifest); 2 a mistake in the command line;\n"
           "130 stopped.\n"
           "Without options the window opens.\n";
}

namespace {

int run_backup(const CommandLine& command, const CommandLinePlaces& places, ConsoleEvents& events,
               const CancelFlag* stop, std::FILE* out) {
    Path location = command.location.value_or(places.default_location);
    if (command.drive_volume) {
        // The path may name a letter the drive no longer has, so from here on location, not
        // command.location, is the place to use, for the backup as well as for keep_newest.
        const std::optional<Path> now = on_drive_now(*command.drive_volume, location);
        if (!now) {
            // No job runs in this case, so the dialog is shown here; that also gives a scheduled
            // run its final words for the log.
            events.show_error("Backup Failed",
                              "The backup drive of " + path_text(location) +
                                  " is not connected. Connect it, or choose another backup location.",
                              "");
            return EXIT_FAILED;
        }
        location = *now;
    }
    // Follows the job and its scope, so that --keep counts and deletes only sets of the kind just
    // made: a backup of every profile leaves the sets of a single profile alone.
    SetKind kind = SetKind::chrome;
    if (command.job == "--backup-profile") {
        kind = command.every_profile ? SetKind::all_profiles : SetKind::current_profile;
        run_backup_profile({.backup_root = location,
                            .scope = command.every_profile ? ProfileScope::all : ProfileScope::current,
                            .current_user_profile = places.profile,
                            .link_unchanged = !command.full,
                            .items = command.folders,
                            .snapshots = places.snapshots},
                           events, stop);
    } else {
        run_backup_chrome_only({location, places.profile, !command.full}, events, stop);
    }
    // These two returns must stay ahead of the --keep step: older sets are deleted only after a
    // backup that was not stopped, did not fail and left a set. One that ended with problems but
    // made a set still goes on to it.
    if (events.end() == JobEnd::cancelled) return EXIT_STOPPED;
    if (events.end() == JobEnd::failed || !events.made_set()) return EXIT_FAILED;
    const int status = events.end() == JobEnd::done_with_problems ? EXIT_NOT_ALL_COPIED : EXIT_DONE;
    // The new backup stands whatever becomes of the older ones: the deletion's own words say
    // what it could not delete, and the exit code stays the backup's.
    if (command.keep) {
        // Separate events keep the backup's end and final words in events, where run_command_line
        // reads them for the log.
        ConsoleEvents deletion(out);
        try {
            keep_newest(location, kind, *command.keep, deletion, stop);
        } catch (const std::exception& failure) {
            std::fputs((std::string("The older backups could not be listed: ") + failure.what() + "\n").c_str(), out);
        }
    }
    return status;
}

int run_command(const CommandLine& command, const CommandLinePlaces& places, ConsoleEvents& events,
                const CancelFlag* stop, std::FILE* out) {
    if (!command.check) return run_backup(command, places, events, stop, out);
    SetCheck result;
    const bool finished = run_check_backup(*command.check, events, result, stop);
    if (events.end() == JobEnd::cancelled) return EXIT_STOPPED;
    // A check that runs to its end but finds the set not whole fails as well.
    return finished && result.whole() ? EXIT_DONE : EXIT_FAILED;
}

}  // namespace

int run_command_line(const std::vector<std::string>& args, const CommandLinePlaces& places, const CancelFlag* stop,
                     std::FILE* out, std::FILE* err) {
    // Help counts only as the sole word; "--help --full" reaches the parser and is refused as an
    // unknown option. Asked-for help goes to out, while the usage after a mistake goes to err.
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h" || args[0] == "/?")) {
        std::fputs(command_line_usage().c_str(), out);
        return EXIT_DONE;
    }
    std::string error;
    const std::optional<CommandLine> command = parse_command_line(args, error);
    if (!command) {
        std::fputs((error + "\n\n" + command_line_usage()).c_str(), err);
        return EXIT_USAGE;
    }
    ConsoleEvents events(out);
    const int status = run_command(*command, places, events, stop, out);
    // Runs once the status is settled, whether the job succeeded, failed or was stopped; a log
    // that cannot be written leaves that status unchanged. A command line that did not parse has
    // returned above and is not recorded.
    if (command->scheduled) {
        try {
            record_scheduled_run(places.runs_log_folder, local_now(), status, events.final_words());
        } catch (const std::exception& failure) {
            std::fputs((std::string("The log of scheduled runs could not be written: ") + failure.what() + "\n").c_str(),
                       err);
        }
    }
    return status;
}

}  // namespace vellmorn
