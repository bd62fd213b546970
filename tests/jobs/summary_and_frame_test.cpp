/*
 * Checks the words a job leaves behind and the order in which it posts them. The text builders for
 * summary, result, finish and advice are called directly with tables of made-up inputs, while the
 * job frame and the tally run against a recorder whose event list is then compared. A tally and
 * the frame around it share one JobStep: the tally sets it as each stage begins, and the frame
 * reads it when an exception ends the job. Order matters throughout, so several tests compare
 * whole event sequences or count back from the end, where the frame posts its dialog and then
 * clears busy.
 */
#include "copy/copy_engine.h"
#include "copy/failure_reason.h"
#include "env/errors.h"
#include "jobs/job_frame.h"
#include "jobs/job_outcomes.h"
#include "jobs/job_tally.h"
#include "jobs/job_texts.h"
#include "jobs/result_lines.h"
#include "support/copy_record.h"
#include "support/recording_events.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

namespace vellmorn {
namespace {

using testing::RecordedEvent;
using testing::RecordingEvents;

// Numbered from 1, so items("m", 3) gives m1, m2, m3 and the last name tells the length of the
// list; n = 0 gives an empty list.
std::vector<std::string> items(const char* prefix, int n) {
    std::vector<std::string> out;
    for (int i = 1; i <= n; ++i) out.push_back(prefix + std::to_string(i));
    return out;
}

TEST(Summary, CutsNotPresentAtTenAndNotCopiedAtFive) {
    // An empty part is still printed, as None, so the line keeps its three parts.
    EXPECT_EQ("Done: None | Not present: None | Not copied: None", format_summary({}, {}, {}));
    // Exactly at both limits: ten and five names appear in full, with no count after them.
    EXPECT_EQ("Done: a, b | Not present: m1, m2, m3, m4, m5, m6, m7, m8, m9, m10 | Not copied: l1, l2, l3, l4, l5",
              format_summary({"a", "b"}, items("m", 10), items("l", 5)));
    // Past the limits the first names stay and the rest become a number: 12 - 10 gives (+2 more),
    // 6 - 5 gives (+1 more).
    EXPECT_EQ(
        "Done: None | Not present: m1, m2, m3, m4, m5, m6, m7, m8, m9, m10 (+2 more) | Not copied: l1, l2, l3, "
        "l4, l5 (+1 more)",
        format_summary({}, items("m", 12), items("l", 6)));
    // The done part is never shortened.
    EXPECT_EQ(std::string::npos, format_summary(items("d", 30), {}, {}).find("more"));
}

// With a single profile its label is dropped and the folders follow on the same line; with
// several, each profile gets its own line. "Loose Files" and "(partial)" are reworded, and a part
// with nothing in it is left out, except the first, which then says "nothing".
TEST(ResultLines, NameFoldersAsAPersonDoesAndPutEachFailedPathOnALineOfItsOwn) {
    // Files come first, then folders: failed(5, 2) makes f1 to f5 files and f6 and f7 folders,
    // since only i > files marks a folder. Source and destination differ in their parent, so the
    // expected text shows which end was printed.
    const auto failed = [](int files, int folders) {
        std::vector<FailedFile> out;
        for (int i = 1; i <= files + folders; ++i) {
            out.push_back({.source = path_from_text("/set/f" + std::to_string(i)),
                           .destination = path_from_text("/home/f" + std::to_string(i)),
                           .cause = {},
                           .folder = i > files});
        }
        return out;
    };
    // As the system writes the path.
    const auto shown = [](const char* path) { return path_text(path_from_text(path)); };
    // One row of input and the exact text it must give. The value of end picks the path printed
    // for a failure: source gives /set/f1, destination gives /home/f1.
    struct Case {
        const char* what;
        std::vector<std::string> done, left_out, missing;
        std::vector<FailedFile> failed;
        FailedEnd end;
        std::string lines;
    };
    // "a:b:Desktop" must split at its last colon, giving the label a:b and the folder Desktop;
    // splitting at the first would name a profile a. In the last row seven paths failed: the
    // heading counts files and folders apart, five paths are shown, and 7 - 5 = 2 are left to the
    // details.
    const Case cases[] = {
        {"one profile", {"alice:Documents (partial)", "alice:Loose Files"}, {"alice:Desktop"}, {"alice:Music"},
         failed(1, 0), FailedEnd::source,
         "Backed up: Documents (in part), loose files.\nLeft out: Desktop.\nNot present: Music.\n"
         "Not copied (1 file):\n" + shown("/set/f1")},
        // A profile's label may hold a colon on Linux; a folder's name never does.
        {"several profiles", {"a:b:Desktop", "bob:Documents"}, {}, {"bob:Loose Files", "bob:No Included Content"},
         {}, FailedEnd::source,
         "Backed up:\na:b: Desktop\nbob: Documents\nNot present:\nbob: loose files, no folders and no loose files"},
        {"Chrome, nothing done", {}, {}, {"Chrome"}, {}, FailedEnd::source,
         "Backed up: nothing.\nNot present: Chrome profile data."},
        {"many failed", {"alice:Documents (partial)"}, {}, {}, failed(5, 2), FailedEnd::destination,
         "Backed up: Documents (in part).\nNot copied (5 files and 2 folders):\n" + shown("/home/f1") + "\n" +
             shown("/home/f2") + "\n" + shown("/home/f3") + "\n" + shown("/home/f4") + "\n" + shown("/home/f5") +
             "\nand 2 more, listed under Show Details."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.lines, result_lines({.done = c.done, .left_out = c.left_out, .missing = c.missing, .failed = c.failed},
                                        BACKUP_RESULT_WORDS, c.end))
            << c.what;
    }
}

// A status line brings the current progress with it, so a listener that shows the new line already
// has the numbers that belong to it.
TEST(Progress, StatusLinesPostTheProgressFirst) {
    RecordingEvents events;
    JobStep step;
    JobTally tally(events, step);
    // The count supplies the total in "0 of 4 files". With zero bytes to copy, the text carries no
    // size part.
    tally.count([] { return FileCount{.files = 4, .bytes = 0}; });
    tally.update_status("Working on it...");
    EXPECT_EQ((std::vector<RecordedEvent>{{"progress", "", 0.0},
                                          {"progress_text", "0 of 4 files", 0},
                                          {"status", "Working on it...", 0}}),
              events.events);
}

TEST(JobFrame, PostsSuccessInOrderAndBusyLast) {
    RecordingEvents events;
    // Keeps the real duration in the recorded dialog, because this test checks "1 min 12 s". The
    // next test leaves masking on and expects {time} in its place.
    events.mask_duration = false;
    const Path set = path_from_text("sets/profile_backup_x");
    // The job takes 72 s by the clock the frame is given.
    std::vector<std::chrono::steady_clock::time_point> times{
        std::chrono::steady_clock::time_point{}, std::chrono::steady_clock::time_point{} + std::chrono::seconds(72)};
    // Hands out the two times in turn, then repeats the last one: the first call gives 0 s and
    // later calls 72 s, so the list never runs empty however often the frame asks.
    const auto clock = [&] {
        const auto now = times.front();
        if (times.size() > 1) times.erase(times.begin());
        return now;
    };
    const std::string summary = "Done: alice:Documents | Not present: None | Not copied: None";
    const bool ok = run_job_frame(
        PROFILE_BACKUP_TEXTS, events,
        [&](JobStep&) {
            // Posted from inside the job, this event marks where the body ran: after the five
            // opening events and before the closing ones.
            events.set_status("Backing up alice - Documents...");
            // The byte count is exactly 582 x 1,048,576, so the dialog must say 582 MB, and 20011
            // must gain its thousands separator.
            return JobOutcome{.summary_text = summary,
                              .result_text = "Backed up: Documents.",
                              .backup_set = set,
                              .numbers = {.files_written = 20011, .bytes_written = 610271232}};
        },
        clock);
    EXPECT_TRUE(ok);
    const std::string set_text = path_text(set);
    // Compares the whole sequence, so an extra, missing or moved event fails the test. The set is
    // announced as a restore source before the bar reaches 100, and busy is cleared only after the
    // dialog.
    EXPECT_EQ((std::vector<RecordedEvent>{
                  {"busy", "", 1},
                  {"progress", "", 0},
                  {"progress_text", "", 0},
                  {"status", "Preparing profile backup...", 0},
                  {"summary", "Last result: Working...", 0},
                  {"status", "Backing up alice - Documents...", 0},
                  {"restore_source", set_text, 0},
                  {"progress", "", 100},
                  {"status", "Profile backup completed: " + set_text, 0},
                  {"summary", summary, 0},
                  {"info",
                   "Backup Finished|Profile backup completed.\n\nCopied 20,011 files (582 MB) in 1 min 12 s.\n\n"
                   "Saved to:\n" +
                       set_text + "\n\nBacked up: Documents.",
                   0},
                  {"busy", "", 0},
              }),
              events.events);
}

// The kind of dialog and the offer to restore are decided separately: a failed file turns the
// dialog into a warning but the set stays a restore source, while an empty backup warns and is not
// offered.
TEST(JobFrame, AnIncompleteResultWarnsAndAnEmptyBackupIsNoRestoreSource) {
    const Path set = path_from_text("sets/profile_backup_x");
    // The opening is only the start of the dialog text, so a row can stop where its own point is
    // made.
    struct Case {
        const char* what;
        std::uint64_t files_failed;
        bool nothing_copied;
        std::vector<std::string> notes;
        std::string dialog;
        std::string opening;
        std::size_t restore_sources;
    };
    // The last row sets nothing_copied while the numbers still say four files were written. It
    // therefore shows that the flag, not the count, brings the warning and withholds the restore
    // source.
    const Case cases[] = {
        {"complete", 0, false, {}, "info", "Profile backup completed.\n\nCopied 4 files (4 bytes) in {time}.", 1},
        // A note informs: it is no failure.
        {"a note", 0, false, {"Pictures is kept in OneDrive."}, "info", "Profile backup completed.\n\nCopied", 1},
        {"a file failed", 1, false, {}, "warning",
         "Profile backup completed with problems: 1 file could not be copied.\n\nCopied 4 files", 1},
        {"many failed", 301, false, {}, "warning",
         "Profile backup completed with problems: 301 files could not be copied.\n\nCopied 4 files", 1},
        {"nothing copied", 0, true, {}, "warning", "Profile backup completed.\n\nCopied 4 files", 0},
    };
    for (const Case& c : cases) {
        RecordingEvents events;
        // The frame returns true in every row: files that could not be copied make the result
        // incomplete, but only an exception makes the job fail.
        EXPECT_TRUE(run_job_frame(PROFILE_BACKUP_TEXTS, events, [&](JobStep&) {
            // The failure is given twice, as a flag and as a number; both come from the same row
            // so that they agree.
            return JobOutcome{.summary_text = "Done: None | Not present: None | Not copied: None",
                              .backup_set = set,
                              .details = "listed",
                              .files_failed = c.files_failed > 0,
                              .nothing_copied = c.nothing_copied,
                              .notes = c.notes,
                              .numbers = {.files_written = 4, .bytes_written = 4, .files_failed = c.files_failed}};
        })) << c.what;
        // Busy is the last event, so the dialog is the one before it, whether it was posted as
        // info or as warning.
        const RecordedEvent dialog = events.events[events.events.size() - 2];
        EXPECT_EQ(c.dialog, dialog.name) << c.what;
        EXPECT_EQ("listed", dialog.details) << c.what;
        // A result of 0 from rfind with position 0 means the text begins with the expected words;
        // what follows them is left unchecked.
        EXPECT_EQ(0u, dialog.text.rfind("Backup Finished|" + c.opening, 0)) << dialog.text;
        EXPECT_EQ(c.restore_sources, events.texts("restore_source").size()) << c.what;
    }
}

// The opening is chosen by the numbers: a failure adds "with problems" and what failed, identical
// files get a sentence of their own, and a run that found only identical files says nothing needed
// restoring.
TEST(FinishedText, SaysWhatWasWrittenWhatWasAlreadyThereAndWhatFailed) {
    using std::chrono::milliseconds;
    struct Case {
        CopyNumbers numbers;
        milliseconds took;
        std::string opening;
    };
    // Times are rounded to the nearest second once they reach one: 1,500 ms reads 2 s and 59,400
    // ms reads 59 s, while 400 ms is "less than a second". 3,900,000 ms reads 1 h 5 min, without
    // seconds. Sizes are in powers of 1024, so 1288490189 bytes is 1.2 GB, and zero bytes written
    // leaves the size out.
    const Case cases[] = {
        {{.files_written = 1, .bytes_written = 1},
         milliseconds(400),
         "Profile restore completed.\n\nRestored 1 file (1 byte) in less than a second."},
        {{.files_written = 12, .bytes_written = 3 << 20, .files_identical = 980, .bytes_identical = 1288490189},
         milliseconds(3'600'000 + 5 * 60'000),
         "Profile restore completed.\n\nRestored 12 files (3.0 MB) in 1 h 5 min. 980 files (1.2 GB) were already "
         "identical and left as they were."},
        {{.files_identical = 1, .bytes_identical = 10},
         milliseconds(1500),
         "Profile restore completed.\n\nNothing needed restoring: the one file (10 bytes) was already identical. "
         "Checked in 2 s."},
        {{.files_written = 2, .bytes_written = 2, .files_failed = 1, .folders_failed = 2},
         milliseconds(59'400),
         "Profile restore completed with problems: 1 file and 2 folders could not be restored.\n\nRestored 2 files "
         "(2 bytes) in 59 s."},
        {{.folders_failed = 1},
         milliseconds(0),
         "Profile restore completed with problems: 1 folder could not be restored.\n\nRestored 0 files in less "
         "than a second."},
    };
    for (const Case& c : cases) {
        // Called without the frame, so the duration is passed in and no clock or recorder is
        // needed.
        const std::string text =
            finished_text(PROFILE_RESTORE_TEXTS,
                          {.summary_text = "Done: x",
                           .result_text = "Restored: Documents.",
                           .backup_set = std::nullopt,
                           .numbers = c.numbers},
                          c.took);
        // The result text follows the opening after one blank line, whichever opening was chosen.
        EXPECT_EQ(c.opening + "\n\nRestored: Documents.", text);
    }
}

// A restore refused while Controlled folder access is on says how to allow the program; the
// setting is read only when something was refused.
TEST(ControlledFoldersAdvice, OnlyForRefusedFilesWhileTheSettingIsOn) {
    // Static, so the lambda below can use both variables without capturing them. They keep their
    // values between rounds, which is why the loop sets each of them again.
    static int asked = 0;
    static bool setting = false;
    const auto read_setting = [] {
        ++asked;
        return setting;
    };
    // One failed file with the given reason; only the error code differs between the rows that
    // have a failure.
    const auto failed = [](std::errc why) {
        return std::vector<FailedFile>{{.source = path_from_text("/set/a"),
                                        .destination = path_from_text("/home/a"),
                                        .cause = {.error = std::make_error_code(why)}}};
    };
    struct Case {
        std::vector<FailedFile> failures;
        bool on;
        bool said;
        int asked;
    };
    // Only permission_denied counts as a refusal. With another error, or no failure at all, the
    // reader must not be called, even though the setting is on: asked stays 0.
    const Case cases[] = {
        {failed(std::errc::permission_denied), true, true, 1},
        {failed(std::errc::permission_denied), false, false, 1},
        {failed(std::errc::is_a_directory), true, false, 0},
        {{}, true, false, 0},
    };
    for (const Case& c : cases) {
        asked = 0;
        setting = c.on;
        const std::string advice = controlled_folders_advice(c.failures, read_setting);
        // Looks for one phrase rather than the full advice, so the rest of its wording may change
        // without breaking this test.
        EXPECT_EQ(c.said, advice.find("Allow an app through Controlled folder access") != std::string::npos) << advice;
        EXPECT_EQ(c.asked, asked);
    }
}

// Said of a file whose place a folder takes: the folder stays.
const std::string FOLDER_IN_THE_WAY = "a folder stands where the file must go";

// One tally feeds both outcomes, so any difference between them comes from backup_outcome and
// restore_outcome and not from the failures recorded.
TEST(JobTally, OutcomesListFailedSourcesForABackupAndDestinationsForARestore) {
    testing::TempDir dir;
    testing::write_file(dir / "src/kept.txt", "kept");
    testing::write_file(dir / "src/sub/blocked.txt", "blocked");
    // A folder stands where a file goes, whoever runs.
    std::filesystem::create_directories(dir / "dst/sub/blocked.txt/in the way");
    RecordingEvents events;
    JobStep step;
    JobTally tally(events, step);
    tally.count([] { return FileCount{.files = 2, .bytes = 0}; });
    const Stage copying{.status = "Copying...", .step = "copying"};
    // Copies kept.txt and fails on sub/blocked.txt. The call returns normally: a file that cannot
    // be copied is recorded in the tally and the rest goes on.
    tally.copy_item("Documents", copying, dir / "src", dir / "dst", {});
    tally.missing("Videos");
    // Two more failures: one for a reason already met, one for another.
    tally.fail_part(copying, {.source = dir / "src/twin.txt",
                              .destination = dir / "dst/twin.txt",
                              .cause = {.error = name_collision_error()}});
    // Shares its reason with blocked.txt, so it joins the first group although twin.txt was
    // recorded before it. Grouping by neighbours alone would give three groups here.
    tally.fail_part(copying, {.source = dir / "src/late.txt",
                              .destination = dir / "dst/late.txt",
                              .cause = {.error = std::make_error_code(std::errc::is_a_directory)}});

    // The failed files grouped by why, in the order the reasons were met.
    const JobOutcome backup = backup_outcome(tally, dir / "set");
    // Two groups for three failures: the folder in the way has blocked.txt and late.txt, the name
    // collision has twin.txt. Each heading carries its own count, and the paths are those of the
    // source.
    EXPECT_EQ("Could not be copied: " + FOLDER_IN_THE_WAY + " (2):\n" + path_text(dir / "src/sub/blocked.txt") + "\n" +
                  path_text(dir / "src/late.txt") + "\n\nCould not be copied: a second name for a file already copied (1):\n" +
                  path_text(dir / "src/twin.txt"),
              backup.details);
    // The dialog itself names what is not present; the details list the files.
    EXPECT_NE(std::string::npos, backup.result_text.find("\nNot present: Videos.")) << backup.result_text;
    EXPECT_TRUE(backup.files_failed);
    // The three are blocked.txt, twin.txt and late.txt: failures reported through fail_part count
    // just like the one met while copying. The single file written is kept.txt.
    EXPECT_EQ(3u, backup.numbers.files_failed);
    EXPECT_EQ(1u, backup.numbers.files_written);
    EXPECT_FALSE(backup.nothing_copied);
    EXPECT_EQ(dir / "set", backup.backup_set);
    const JobOutcome restore = restore_outcome(tally);
    // The same groups with "written" for "copied" and the destination paths. The prefix ends at
    // the blank line before the second group, which is not compared here.
    EXPECT_EQ(0u, restore.details.rfind("Could not be written: " + FOLDER_IN_THE_WAY + " (2):\n" +
                                            path_text(dir / "dst/sub/blocked.txt") + "\n" +
                                            path_text(dir / "dst/late.txt") + "\n\n",
                                        0))
        << restore.details;
    EXPECT_EQ(tally.summary(), restore.summary_text);
    // A restore makes no set, so the optional stays empty.
    EXPECT_FALSE(restore.backup_set);

    // A fresh tally starts from nothing even though it shares the recorder and the step with the
    // first. Having copied no file, it must say so in a backup's details and set the flag in a
    // restore.
    JobTally empty(events, step);
    EXPECT_EQ("Nothing was copied.", backup_outcome(empty, dir / "set").details);
    EXPECT_TRUE(restore_outcome(empty).nothing_copied);
}

// A stage's status line and step are built from the same words: the status line is posted
// when the stage begins, and the step is what the details of a failure then name.
TEST(JobTally, EachStagePostsItsStatusLineAndNamesTheStepOfAFailure) {
    // doing() joins its two parts with a space. The status line gets "..." at the end; the step
    // gets a small first letter, because it is read after "Step: ".
    const Stage documents = doing("Backing up", "alice - Documents");
    EXPECT_EQ("Backing up alice - Documents...", documents.status);
    EXPECT_EQ("backing up alice - Documents", documents.step);

    testing::TempDir dir;
    testing::write_file(dir / "src/a.txt", "a");
    RecordingEvents events;
    // The return type has to be written out: the body ends in a throw and has no return statement,
    // so it would otherwise be deduced as void. The same holds for the throwing jobs further down.
    EXPECT_FALSE(run_job_frame(PROFILE_BACKUP_TEXTS, events, [&](JobStep& step) -> JobOutcome {
        // Built on the step the frame handed in. With a JobStep of its own, the tally's stages
        // would not reach the details of the error dialog.
        JobTally tally(events, step);
        tally.copy_item("alice:Documents", documents, dir / "src", dir / "dst", {});
        // The step stays set after copy_item returns, so a failure between two stages is put down
        // to the one begun last.
        EXPECT_EQ("backing up alice - Documents", step.get());
        // Recording a whole item as failed also begins its stage: the status line is posted and
        // the step moves on, though nothing is copied. The exception below is therefore reported
        // under "scanning profile: bob", not under the documents.
        tally.fail_whole(doing("Scanning profile:", "bob"),
                         {.source = dir / "bob",
                          .destination = dir / "dst",
                          .cause = {.error = std::make_error_code(std::errc::permission_denied)},
                          .folder = true});
        throw JobError("The job failed here.");
    }));
    // The middle two lines come from the tally, the first and last from the frame.
    EXPECT_EQ((std::vector<std::string>{"Preparing profile backup...", "Backing up alice - Documents...",
                                        "Scanning profile: bob...", "Profile backup failed."}),
              events.texts("status"));
    EXPECT_EQ("Kind: Job error\nStep: scanning profile: bob", events.last("error").details);
}

TEST(JobFrame, FailureAfterCopyingKeepsTheFilesAndReportsTheCause) {
    testing::TempDir dir;
    testing::write_file(dir / "src/a.txt", "kept");
    RecordingEvents events;
    // Made outside the job so that the checks below can compare the dialog with its code and its
    // text.
    const OsError failure(std::make_error_code(std::errc::permission_denied), "Could not create folder", dir / "dst/x");
    const bool ok = run_job_frame(PROFILE_RESTORE_TEXTS, events, [&](JobStep& step) -> JobOutcome {
        step.set("restoring alice - Documents");
        testing::CopyRecord record;
        // Reports to a record of its own and not to the recorder, so the copy adds no event to the
        // ten counted below.
        copy_item(dir / "src/a.txt", dir / "dst/a.txt", {}, record);
        events.set_progress(50.0);
        throw failure;
    });
    EXPECT_FALSE(ok);
    EXPECT_EQ("kept", testing::read_file(dir / "dst/a.txt"));
    // Five opening events, the bar at 50, the failed status, the summary, the error dialog and
    // busy. Checking the size first keeps the fixed indexes below within range.
    ASSERT_EQ(10u, events.events.size());
    // The bar stays at 50: unlike a finished job, a failed one does not push it to 100.
    EXPECT_EQ((RecordedEvent{"progress", "", 50.0}), events.events[5]);
    EXPECT_EQ((RecordedEvent{"status", "Profile restore failed.", 0}), events.events[6]);
    EXPECT_EQ((RecordedEvent{"summary", "Last result: Failed", 0}), events.events[7]);
    // The dialog says what went wrong; its details say what kind of failure it was and where.
    const std::string number = std::to_string(os_error_number(failure.code()).value());
    // The error number differs between systems, so it is taken from the exception's code and not
    // written here as a constant.
    EXPECT_EQ((RecordedEvent{"error", "Restore Failed|Profile restore failed.\n\n" + std::string(failure.what()), 0,
                             "Kind: Operating-system error " + number + "\nStep: restoring alice - Documents"}),
              events.last("error"));
    // The path given to OsError is part of its text, so the dialog itself names the folder
    // concerned.
    EXPECT_NE(std::string::npos, events.last("error").text.find(path_text(dir / "dst/x")));
    EXPECT_EQ((RecordedEvent{"busy", "", 0}), events.events.back());
    EXPECT_TRUE(events.texts("info").empty());
    EXPECT_TRUE(events.texts("restore_source").empty());
}

// No disk is filled: the error code alone makes the frame treat the failure as lack of space.
TEST(JobFrame, AFullDiskIsSaidFirst) {
    RecordingEvents events;
    const Path file = path_from_text("backups/set/Profiles/alice/ProfileFolders/Videos/film.mkv");
    const OsError failure(std::make_error_code(std::errc::no_space_on_device), "Could not write file", file);
    EXPECT_FALSE(run_job_frame(PROFILE_BACKUP_TEXTS, events, [&](JobStep& step) -> JobOutcome {
        step.set("backing up alice - Videos");
        throw failure;
    }));
    const std::string number = std::to_string(os_error_number(failure.code()).value());
    // The plain sentence about the full destination stands before the system's own message, which
    // is kept below it. The kind changes as well, to "Out of space", with the error number in
    // brackets.
    EXPECT_EQ((RecordedEvent{
                  "error",
                  "Backup Failed|Profile backup failed.\n\n" + std::string(DESTINATION_FULL) + "\n\n" + failure.what(),
                  0, "Kind: Out of space (operating-system error " + number + ")\nStep: backing up alice - Videos"}),
              events.last("error"));
    EXPECT_TRUE(events.texts("info").empty());
}

}  // namespace
}  // namespace vellmorn
