// A job stopped on request: the copy under way ends inside a large file, no temporary
// file and no manifest stay, a backup's set goes, and the final dialog says what was and
// was not done.

#include "env/fs_queries.h"
#include "jobs/jobs.h"
#include "job_fixtures.h"
#include "support/recording_events.h"
#include "support/temp_dir.h"
#include "support/wine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace vellmorn {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::RecordedEvent;
using testing::RecordingEvents;
using testing::TempDir;
using testing::write_file;

// Several chunks of the content loops: the bar moves, and a stop lands, inside it.
constexpr std::size_t FILM_SIZE = std::size_t{24} << 20;

// Asks for a stop once the bar has moved inside the file whose status line is given;
// under Wine, whose system copy tells nothing inside a file, at that status line.
class StopInside : public RecordingEvents {
public:
    StopInside(CancelFlag& cancel, std::string status) : cancel_(cancel), status_(std::move(status)) {}

    void set_status(const std::string& text) override {
        RecordingEvents::set_status(text);
        if (text != status_) return;
        at_status_ = true;
        if (testing::running_under_wine()) cancel_.request();
    }
    void set_progress(double percent) override {
        RecordingEvents::set_progress(percent);
        if (!at_status_) {
            before_ = percent;
        } else if (percent > before_ && !cancel_.requested()) {
            cancel_.request();
            stopped_at_ = percent;
        }
    }
    double stopped_at() const { return stopped_at_; }

private:
    CancelFlag& cancel_;
    std::string status_;
    bool at_status_ = false;
    double before_ = 0;
    double stopped_at_ = 0;
};

class Stop : public ::testing::Test {
protected:
    void make_profile() {
        for (const char* name : {"a.txt", "b.txt", "c.txt"}) write_file(profile / "Documents" / name, name);
        write_file(profile / "Videos/film.bin", std::string(FILM_SIZE, 'f'));
        write_file(profile / "notes.txt", "loose");
    }

    TempDir dir;
    Path profile = dir / "tester";
    Path root = dir / "backups";
    CancelFlag cancel;
};

TEST_F(Stop, ALargeFileMovesTheBarWhileItCopies) {
    if (testing::running_under_wine()) GTEST_SKIP() << "Wine's CopyFileExW tells nothing inside a file";
    make_profile();
    RecordingEvents events;
    ASSERT_TRUE(run_backup_profile({root, ProfileScope::current, profile}, events));
    double before_film = -1;
    std::vector<double> during_film;
    bool in_film = false;
    for (const RecordedEvent& event : events.events) {
        if (event.name == "status") in_film = event.text == "Backing up tester - Videos...";
        if (event.name != "progress") continue;
        if (in_film) {
            during_film.push_back(event.number);
        } else if (during_film.empty()) {
            before_film = event.number;
        }
    }
    // Three small files weigh little against the film: the bar is low when it begins and
    // passes values on its way, not only at its end.
    EXPECT_GE(before_film, 0.0);
    EXPECT_LT(before_film, 5.0);
    EXPECT_GE(std::count_if(during_film.begin(), during_film.end(), [](double p) { return p > 5 && p < 95; }), 2);
    EXPECT_TRUE(std::is_sorted(during_film.begin(), during_film.end()));
    EXPECT_EQ("5 of 5 files \u00b7 24.0 MB of 24.0 MB", events.last("progress_text").text);
}

TEST_F(Stop, AStoppedBackupEndsInsideTheFileAndLeavesNothing) {
    if (testing::running_under_wine()) GTEST_SKIP() << "Wine's CopyFileExW hears no stop inside a file";
    make_profile();
    StopInside events(cancel, "Backing up tester - Videos...");
    EXPECT_FALSE(run_backup_profile({root, ProfileScope::current, profile}, events, &cancel));
    ASSERT_TRUE(cancel.requested());

    // No set, no manifest, no temporary file: the backup location is as it was made.
    EXPECT_TRUE(testing::entries_but_log(root).empty());
    // The film never ended: three files done, and the bar stayed where the stop found it.
    EXPECT_EQ(0u, events.last("progress_text").text.rfind("3 of 5 files", 0)) << events.last("progress_text").text;
    EXPECT_LT(events.last("progress").number, 100.0);
    EXPECT_DOUBLE_EQ(events.stopped_at(), events.last("progress").number);

    const RecordedEvent dialog = events.last("warning");
    const std::string head = "Backup Cancelled|Backup cancelled\n\nThe incomplete backup was removed:\n";
    ASSERT_EQ(0u, dialog.text.rfind(head, 0)) << dialog.text;
    const Path set = path_from_text(dialog.text.substr(head.size()));
    EXPECT_EQ(root, set.parent_path());
    EXPECT_EQ(0u, path_name(set).rfind("profile_backup_", 0));
    EXPECT_EQ("", dialog.details);
    const std::size_t n = events.events.size();
    EXPECT_EQ((std::vector<RecordedEvent>{{"status", "Backup cancelled", 0},
                                          {"summary", "Last result: Cancelled", 0},
                                          dialog,
                                          {"busy", "", 0}}),
              std::vector<RecordedEvent>(events.events.begin() + static_cast<std::ptrdiff_t>(n - 4),
                                         events.events.end()));
    EXPECT_TRUE(events.texts("info").empty());
    EXPECT_TRUE(events.texts("restore_source").empty());
}

TEST_F(Stop, AStoppedRestoreSaysWhatItRestoredAndLeavesTheFileItWasWriting) {
    make_profile();
    RecordingEvents backup_events;
    ASSERT_TRUE(run_backup_profile({root, ProfileScope::current, profile}, backup_events));
    const Path set = testing::only_set(root);
    fs::remove(profile / "Documents/a.txt");
    write_file(profile / "Videos/film.bin", "the film as it was");
    fs::remove(profile / "notes.txt");

    StopInside events(cancel, "Restoring tester - Videos...");
    EXPECT_FALSE(run_restore_profile({set, profile}, events, &cancel));
    EXPECT_EQ("a.txt", read_file(profile / "Documents/a.txt"));
    EXPECT_EQ("the film as it was", read_file(profile / "Videos/film.bin"));
    EXPECT_FALSE(path_exists(profile / "notes.txt"));
    // The temporary file of the film is gone with it.
    std::vector<std::string> videos;
    for (const auto& entry : fs::directory_iterator(profile / "Videos")) videos.push_back(path_name(entry.path()));
    EXPECT_EQ(std::vector<std::string>{"film.bin"}, videos);

    EXPECT_EQ((RecordedEvent{"warning",
                             "Restore Cancelled|Restore cancelled\n\nRestored: tester:Documents\nStopped part-way: "
                             "tester:Videos\nNot restored: tester:Loose Files\n\nFiles restored before the stop stay "
                             "restored; the file that was being restored then is unchanged.",
                             0, "Not present (4):\ntester:Desktop\ntester:Pictures\ntester:Music\ntester:Downloads"}),
              events.last("warning"));
    EXPECT_EQ("Restore cancelled", events.last("status").text);
    EXPECT_EQ("Last result: Cancelled", events.last("summary").text);
}

// A stop asked for before the job copies anything (while it counts) stops it all the same.
TEST_F(Stop, AStopBeforeCopyingCopiesNothing) {
    make_profile();
    RecordingEvents backup_events;
    ASSERT_TRUE(run_backup_profile({root, ProfileScope::current, profile}, backup_events));
    const Path set = testing::only_set(root);
    fs::remove(profile / "Documents/a.txt");
    cancel.request();

    RecordingEvents events;
    EXPECT_FALSE(run_backup_profile({root, ProfileScope::current, profile}, events, &cancel));
    EXPECT_EQ(std::vector<std::string>{path_name(set)}, testing::entries_but_log(root));
    EXPECT_EQ(0u, events.last("warning").text.rfind("Backup Cancelled|Backup cancelled\n\n", 0));

    RecordingEvents restore_events;
    EXPECT_FALSE(run_restore_profile({set, profile}, restore_events, &cancel));
    EXPECT_FALSE(path_exists(profile / "Documents/a.txt"));
    EXPECT_EQ(0u, restore_events.last("warning")
                      .text.rfind("Restore Cancelled|Restore cancelled\n\nRestored: None\nStopped part-way: None\n"
                                  "Not restored: tester:Documents, tester:Videos, tester:Loose Files\n\n",
                                  0))
        << restore_events.last("warning").text;
    // No item began: no status line names one.
    EXPECT_EQ((std::vector<std::string>{"Preparing profile restore...", "Restore cancelled"}),
              restore_events.texts("status"));
}

}  // namespace
}  // namespace vellmorn
