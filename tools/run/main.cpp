// vellmorn-run: runs one job without a window and prints every event it posts as one
// JSON object per line, in order. Exit status 0 when the job succeeded, 1 when it
// failed (a restore also when it ended with problems), 2 for a usage error. verify and check
// end with a line of what they found; verify exits 0 only when the set covers the profile as
// it is now, check only when the set is whole; delete exits 0 only when the set is gone.
// list prints one line per backup set of a location instead. A developer tool for
// end-to-end tests and benchmarks.

#include "backupset/json_writer.h"
#include "backupset/set_listing.h"
#include "backupset/set_space.h"
#include "env/fs_queries.h"
#include "env/path.h"
#include "env/program_start.h"
#include "jobs/job_events.h"
#include "jobs/jobs.h"
#include "jobs/set_check.h"
#include "jobs/set_deletion.h"
#include "jobs/verify.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace vellmorn {
namespace {

// A JSON string as manifests hold it: ASCII, the rest as \u escapes.
std::string json_string(std::string_view text) { return format_json(JsonValue(text)); }

// Puts the event name and the values between braces as they are, so values must already be JSON
// members with their strings escaped: "busy" with "busy":true gives {"event":"busy","busy":true}.
void print_line(const char* event, const std::string& values) {
    std::string out = "{\"event\":\"" + std::string(event) + "\"," + values + "}\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
}

// Turns each call a job makes into one line on stdout through print_line, in the order of the
// calls. The end of the job is the exception: it prints nothing and is kept for run, which reads
// it after a restore to choose the exit status.
class PrintingEvents : public JobEvents {
public:
    void set_busy(bool busy) override { line("busy", "\"busy\":" + std::string(busy ? "true" : "false")); }
    void set_progress(double percent) override {
        char buffer[64];
        // to_chars writes the shortest digits that read back as the same double, with a point in
        // every locale, so 12.5 stays valid JSON. It adds no terminating zero, so the string is
        // built from the range up to end.
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, percent).ptr;
        line("progress", "\"percent\":" + std::string(buffer, end));
    }
    void set_progress_text(const std::string& text) override { line("progress_text", "\"text\":" + json_string(text)); }
    void set_status(const std::string& text) override { line("status", "\"text\":" + json_string(text)); }
    void set_summary(const std::string& text) override { line("summary", "\"text\":" + json_string(text)); }
    void set_restore_source(const Path& set) override {
        line("restore_source", "\"path\":" + json_string(path_text(set)));
    }
    void show_info(const std::string& title, const std::string& text, const std::string& details) override {
        line("info", dialog_values(title, text, details));
    }
    void show_warning(const std::string& title, const std::string& text, const std::string& details) override {
        line("warning", dialog_values(title, text, details));
    }
    void show_error(const std::string& title, const std::string& text, const std::string& details) override {
        line("error", dialog_values(title, text, details));
    }

private:
    // Info, warning and error lines share these three members; details is present even when empty,
    // so a reader need not test for it.
    static std::string dialog_values(const std::string& title, const std::string& text, const std::string& details) {
        return "\"title\":" + json_string(title) + ",\"text\":" + json_string(text) +
               ",\"details\":" + json_string(details);
    }
    static void line(const char* event, const std::string& values) { print_line(event, values); }

public:
    void job_ended(JobEnd end) override { end_ = end; }
    JobEnd end() const { return end_; }

private:
    // Stands until the job reports its end, so a restore that returns without calling job_ended
    // counts as failed.
    JobEnd end_ = JobEnd::failed;
};

// Goes to stderr, so stdout holds nothing but JSON lines, and returns the exit status for a usage
// error so that run can end with return usage().
int usage() {
    std::fputs(
        "usage:\n"
        "  vellmorn-run backup-profile --root DIR --profile DIR [--scope current|all] [--users-root DIR] [--full]\n"
        "                              [--folders LIST]\n"
        "  vellmorn-run restore-profile --set DIR --profile DIR [--target recorded|current] [--users-root DIR]\n"
        "                               [--replace-newer] [--folders LIST] [--to DIR] [--item PATH]...\n"
        "  vellmorn-run backup-chrome --root DIR --profile DIR [--full]\n"
        "  vellmorn-run restore-chrome --set DIR --profile DIR [--replace-newer]\n"
        "  vellmorn-run verify --set DIR --profile DIR [--users-root DIR]\n"
        "  vellmorn-run check --set DIR\n"
        "  vellmorn-run list --root DIR\n"
        "  vellmorn-run delete --set DIR\n"
        "--profile stands for the logged-in user's profile folder; --target current restores a set of\n"
        "one profile into it instead of the profile path the set records. --users-root stands for the\n"
        "folder of every profile: --scope all takes its folders (but Public, Default and the like), and\n"
        "run elevated a job follows no link below it on the way to a profile; without it, the system's\n"
        "(%SystemDrive%\\Users on Windows, the homes of the password database elsewhere).\n"
        "A profile's six folders are where its user put them: when --profile is the profile of the\n"
        "user running this program (the known folders on Windows, user-dirs.dirs in XDG_CONFIG_HOME or\n"
        "~/.config elsewhere), else as the profile's own settings say.\n"
        "A backup links each file unchanged since the newest complete set of the same profiles in\n"
        "--root to that set's copy; --full copies every file.\n"
        "check reads every file of a set against the checksum its record keeps, without a profile.\n"
        "A restore keeps each file newer on this PC than the backup's; --replace-newer replaces it.\n"
        "--folders takes some of Desktop,Documents,Pictures,Music,Downloads,Videos,LooseFiles (all without\n"
        "it): a backup leaves the others out, a restore leaves them as they are. --to DIR restores into DIR\n"
        "as plain folders (a set of every profile into a folder per profile) instead of the profiles.\n"
        "--item PATH restores only that file or folder of the set, PATH as the set shows it below the\n"
        "profile's folder (ProfileFolders/Documents/Letters, LooseProfileFiles/notes.txt; for a set of\n"
        "every profile led by that folder's name: alice/ProfileFolders/Documents), to its place in the\n"
        "profile or, with --to, into DIR.\n"
        "A restore exits 1 when it ends with problems; check exits 0 only when the set is whole.\n",
        stderr);
    return 2;
}


std::string json_list(const std::vector<std::string>& items) {
    std::string out = "[";
    for (const std::string& item : items) {
        // The text is longer than its opening bracket once an item has been added, so the comma
        // comes before each item but the first: no items give [], two give ["a","b"].
        if (out.size() > 1) out += ',';
        out += json_string(item);
    }
    out += ']';
    return out;
}

// Runs verify and prints what it found last; 0 when the set covers the profile.
int verify(const VerifyRequest& request, JobEvents& events) {
    Comparison result;
    // A job that did not run through leaves no verify line, just the events it posted; a reader
    // can tell that from a set that differs, although both exit 1.
    if (!run_verify_backup(request, events, result)) return 1;
    // The original is the profile and the copy is the set, so a file only in the original is
    // printed as not_in_set and one only in the copy as not_in_profile.
    print_line("verify", "\"identical\":" + std::to_string(result.identical) +
                             ",\"differ\":" + json_list(result.differ) +
                             ",\"not_in_set\":" + json_list(result.only_in_original) +
                             ",\"not_in_profile\":" + json_list(result.only_in_copy));
    return covers_profile(result) ? 0 : 1;
}

// Runs Check Backup and prints what it found last; 0 when the set is whole.
int check(const Path& set, JobEvents& events) {
    SetCheck result;
    // As in verify, a check that could not be carried out prints no closing line, while a set that
    // is not whole prints one and also exits 1.
    if (!run_check_backup(set, events, result)) return 1;
    print_line("check", "\"files\":" + std::to_string(result.files_checked) +
                            ",\"bytes\":" + std::to_string(result.bytes_checked) +
                            ",\"damaged\":" + json_list(result.damaged) + ",\"missing\":" + json_list(result.missing) +
                            ",\"unknown\":" + json_list(result.unknown) +
                            ",\"unreadable\":" + json_list(result.unreadable) +
                            ",\"problems\":" + json_list(result.problems) +
                            ",\"without_checksums\":" + (result.without_checksums ? "true" : "false"));
    return result.whole() ? 0 : 1;
}

// The JSON names of a set's kinds and states, in the order of their enums.
constexpr std::array<const char*, 4> KIND_NAMES{"profile", "all_profiles", "chrome", "unknown"};
// list uses the enum values as indexes into both arrays without a range check, so a kind or state
// added to its enum needs its name added here at the same position.
constexpr std::array<const char*, 4> STATE_NAMES{"complete", "incomplete", "unreadable", "damaged"};

// Prints a line for each set, newest first, with its files and sizes; 1 when the location
// or a set's files could not be read.
int list(const Path& root) {
    std::vector<ListedSet> sets;
    try {
        sets = list_backup_sets(root);
    } catch (const std::exception& error) {
        // Without the listing there is nothing to print, so the reason goes to stderr and stdout
        // stays empty.
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    // One set that cannot be measured turns this to 1 but does not stop the loop, so the remaining
    // sets are still listed.
    int status = 0;
    for (const ListedSet& set : sets) {
        // The line is put together here and not by print_line, because a listed set is no event
        // and has no event member. The closing brace comes last, after the members that depend on
        // the state.
        std::string line = "{\"name\":" + json_string(set.name()) + ",\"kind\":\"" +
                           KIND_NAMES[static_cast<std::size_t>(set.kind)] + "\",\"time\":" + json_string(set.time) +
                           ",\"profiles\":" + json_list(set.profiles);
        try {
            // measure_set throws before anything is added to the line, so the handler can add the
            // same three members as null without repeating a name. A reader finds them either way,
            // with count_error telling why they are null.
            const SetSpace space = measure_set(set.folder);
            line += ",\"files\":" + std::to_string(space.files) + ",\"bytes\":" + std::to_string(space.bytes) +
                    ",\"bytes_only_here\":" + std::to_string(space.bytes_only_here);
        } catch (const std::exception& error) {
            line +=
                ",\"files\":null,\"bytes\":null,\"bytes_only_here\":null,\"count_error\":" + json_string(error.what());
            status = 1;
        }
        line += ",\"state\":\"" + std::string(STATE_NAMES[static_cast<std::size_t>(set.state)]) + "\"";
        // Members from here on depend on the state: an unreadable set gives its reason, a damaged
        // one the names it misses. An incomplete set gets neither, nor a not_copied count.
        if (set.state == SetState::unreadable) line += ",\"reason\":" + json_string(set.reason);
        if (set.state == SetState::damaged) line += ",\"missing\":" + json_list(set.missing);
        if (set.state == SetState::complete || set.state == SetState::damaged) {
            // This is the number of entries, while missing above holds the names themselves.
            line += ",\"not_copied\":" + std::to_string(set.not_copied.size());
        }
        if (!set.made_by_other.empty()) line += ",\"made_by\":" + json_string(set.made_by_other);
        line += "}\n";
        std::fwrite(line.data(), 1, line.size(), stdout);
    }
    return status;
}

// The options each command takes; every one but those in OPTIONAL_OPTIONS is required.
const std::map<std::string, std::set<std::string>> COMMAND_OPTIONS{
    {"backup-profile", {"--root", "--profile", "--scope", "--users-root", "--folders"}},
    {"restore-profile", {"--set", "--profile", "--target", "--users-root", "--folders", "--to", "--item"}},
    {"backup-chrome", {"--root", "--profile"}},
    {"restore-chrome", {"--set", "--profile"}},
    {"verify", {"--set", "--profile", "--users-root"}},
    {"check", {"--set"}},
    {"list", {"--root"}},
    {"delete", {"--set"}},
};
// run supplies a fallback for each of these. An option that may be repeated has to be here too:
// its values go to items, and the test for required options looks in options alone, so it would
// always seem absent.
const std::set<std::string> OPTIONAL_OPTIONS{"--scope", "--target", "--users-root", "--folders", "--to", "--item"};
// Options that may be given more than once, each time with a value of its own.
const std::set<std::string> REPEATED_OPTIONS{"--item"};
// Options without a value, and the commands that take them.
const std::map<std::string, std::set<std::string>> COMMAND_FLAGS{
    {"backup-profile", {"--full"}},
    {"backup-chrome", {"--full"}},
    {"restore-profile", {"--replace-newer"}},
    {"restore-chrome", {"--replace-newer"}},
};

// Reads the whole command line and tests it before any job starts, so a usage error changes
// nothing on the disk. Then it runs the one command and turns its outcome into the exit status:
// from the job's return value for backups, from the recorded end for restores.
int run(const std::vector<std::string>& args) {
    if (args.empty()) return usage();
    const std::string& command = args[0];
    const auto known = COMMAND_OPTIONS.find(command);
    if (known == COMMAND_OPTIONS.end()) return usage();
    const auto flags_known = COMMAND_FLAGS.find(command);
    std::map<std::string, std::string> options;
    std::vector<Path> items;
    std::set<std::string> flags;
    for (std::size_t i = 1; i < args.size(); ++i) {
        // An option the command does not know, or one given twice, is a mistake to report,
        // not to run past.
        if (flags_known != COMMAND_FLAGS.end() && flags_known->second.contains(args[i])) {
            if (!flags.insert(args[i]).second) return usage();
            continue;
        }
        // Repeated options must be caught before the general case below, whose emplace would
        // refuse the second one. An --item without a value fails the first test and falls through
        // to the usage error there.
        if (i + 1 < args.size() && known->second.contains(args[i]) && REPEATED_OPTIONS.contains(args[i])) {
            items.push_back(path_from_text(args[++i]));
            continue;
        }
        // The tests run from left to right, and the first keeps args[i + 1] within the list: for
        // "list --root", i is 1 and the size 2, so usage is shown before a value is read. emplace
        // gives false for a name already present, which catches an option given twice.
        if (i + 1 == args.size() || !known->second.contains(args[i]) || !options.emplace(args[i], args[i + 1]).second) {
            return usage();
        }
        // Steps over the value just stored; the loop's own increment then moves to the next name.
        ++i;
    }
    // Linking is the default. Commands that do not take --full get true here as well, but only the
    // two backups pass it on.
    const bool link_unchanged = !flags.contains("--full");
    // After this loop the required options of the command are known to be present, which lets the
    // branches below call path on them without a test.
    for (const std::string& name : known->second) {
        if (!OPTIONAL_OPTIONS.contains(name) && !options.contains(name)) return usage();
    }
    // at throws for an absent option, so an optional one needs a contains test first, as
    // --users-root and --to have.
    const auto path = [&](const char* name) { return path_from_text(options.at(name)); };
    const auto choice = [&](const char* name, const char* fallback) {
        return options.contains(name) ? options.at(name) : std::string(fallback);
    };
    // Empty: the system's.
    const Path users_root = options.contains("--users-root") ? path("--users-root") : Path();
    const std::string scope = choice("--scope", "current");
    const std::string target = choice("--target", "recorded");
    // Runs for all commands; those that take neither option hold the two fallbacks and pass. It
    // also means that scope_from_text gets one of two known words, and that a target other than
    // current must be recorded.
    if ((scope != "current" && scope != "all") || (target != "recorded" && target != "current")) return usage();
    ItemChoice folders = ItemChoice::everything();
    if (options.contains("--folders")) {
        std::string unknown;
        const std::optional<ItemChoice> parsed = parse_item_choice(options.at("--folders"), &unknown);
        if (!parsed) {
            // parse_item_choice gives no value for a list it cannot use. An unknown left empty
            // means that the list named nothing; otherwise it holds the name to show.
            std::fprintf(stderr, "--folders: %s\n",
                         unknown.empty() ? "names nothing" : ("no such folder: " + unknown).c_str());
            return usage();
        }
        folders = *parsed;
    }
    // No value leaves the restore going to the profiles; a value sends it to plain folders in that
    // place.
    const std::optional<Path> into = options.contains("--to") ? std::optional(path("--to")) : std::nullopt;

    PrintingEvents events;
    int status = 1;
    if (command == "list") {
        status = list(path("--root"));
    } else if (command == "delete") {
        // Both must hold: the job reports success, and the folder is gone when looked for
        // afterwards. The && keeps that order, so the path is not looked up before the deletion
        // has run.
        status = run_delete_sets({{path("--set")}}, events) && !path_exists(path("--set")) ? 0 : 1;
    } else if (command == "backup-profile") {
        const ProfileBackupRequest request{.backup_root = path("--root"),
                                           .scope = scope_from_text(scope),
                                           .current_user_profile = path("--profile"),
                                           .users_root = users_root,
                                           .link_unchanged = link_unchanged,
                                           .items = folders};
        // A backup's return value decides alone; the end it records in events is not read.
        status = run_backup_profile(request, events) ? 0 : 1;
    } else if (command == "restore-profile") {
        const RestoreTarget onto = target == "current" ? RestoreTarget::current : RestoreTarget::recorded;
        run_restore_profile({.backup_set = path("--set"),
                             .current_user_profile = path("--profile"),
                             .target = onto,
                             .users_root = users_root,
                             .replace_newer = flags.contains("--replace-newer"),
                             .items = folders,
                             .into_folder = into,
                             .parts = items},
                            events);
        // A restore can run to its end and still have met problems, so its status comes from the
        // recorded end: done gives 0, any other end gives 1.
        status = events.end() == JobEnd::done ? 0 : 1;
    } else if (command == "backup-chrome") {
        status = run_backup_chrome_only({path("--root"), path("--profile"), link_unchanged}, events) ? 0 : 1;
    } else if (command == "restore-chrome") {
        run_restore_chrome_only({.backup_set = path("--set"),
                                 .current_user_profile = path("--profile"),
                                 .replace_newer = flags.contains("--replace-newer")},
                                events);
        status = events.end() == JobEnd::done ? 0 : 1;
    } else if (command == "check") {
        status = check(path("--set"), events);
    } else {
        // Only verify is left, as unknown commands were turned away at the start. A command added
        // to COMMAND_OPTIONS needs a branch above, or it would end up here.
        status = verify({path("--set"), path("--profile"), users_root}, events);
    }
    std::fflush(stdout);
    return status;
}

}  // namespace
}  // namespace vellmorn

// run takes the first argument as the command, so the list it is given must start after the
// program's own name.
int main(int argc, char** argv) { return vellmorn::run(vellmorn::program_arguments(argc, argv)); }
