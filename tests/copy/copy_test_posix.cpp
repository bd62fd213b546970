// Behaviour that needs POSIX means to provoke: permissions taken away from an
// unprivileged child, symbolic links, named pipes, bind mounts, a killed process, files
// with holes, owners that only root may give.

#include "copy/copy_engine.h"
#include "env/errors.h"
#include "env/folder_chain.h"
#include "copy/count.h"
#include "support/case_insensitive_mount.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"
#include "tree_helpers.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <sstream>

namespace vellmorn {
namespace {

using testing::copy_recorded;
using testing::CopyRecord;
using testing::partial_files_of;
using testing::read_file;
using testing::run_unprivileged;
using testing::TempDir;
using testing::tree_listing;
using testing::write_file;
namespace fs = std::filesystem;

// What a copy run by an unprivileged child reported.
struct ChildCopy {
    std::size_t files = 0;         // that ended, copied or failed
    std::set<std::string> failed;  // "path: reason"
};

using CopyCall = std::function<void(CopyReport&)>;

// Runs body as "nobody" and hands back the text it returned.
std::string as_nobody(const TempDir& dir, const std::function<std::string()>& body) {
    const Path report = dir / "child-report.txt";
    const int status = run_unprivileged([&] {
        write_file(report, body());
        return 0;
    });
    EXPECT_EQ(0, status) << "the unprivileged child failed";
    return status == 0 ? read_file(report) : std::string();
}

ChildCopy copy_as_nobody(const TempDir& dir, const CopyCall& copy) {
    const std::string text = as_nobody(dir, [&] {
        CopyRecord record;
        copy(record);
        std::string out = std::to_string(record.files_ended()) + "\n";
        for (const FailedFile& failure : record.failures)
            out += path_text(failure.source) + ": " + failure.reason() + "\n";
        return out;
    });
    ChildCopy reported;
    std::istringstream lines(text);
    std::string line;
    if (std::getline(lines, line)) reported.files = std::stoul(line);
    while (std::getline(lines, line)) reported.failed.insert(line);
    return reported;
}

CopyCall tree_copy(const Path& src, const Path& dst) {
    return [=](CopyReport& report) { copy_item(src, dst, {}, report); };
}

std::string failed(const Path& path, const std::string& reason) { return path_text(path) + ": " + reason; }

// A folder that cannot be listed is a loss the user must hear of: its path is listed like
// a failed file and the copy is partial. Counting leaves it out.
TEST(PosixCopy, UnreadableFoldersFailLikeFiles) {
    TempDir dir;
    for (const char* file : {"src/a.txt", "src/hidden/b.txt", "src/hidden/deeper/c.txt", "src/open/d.txt"}) {
        write_file(dir / file, file);
    }
    fs::permissions(dir / "src/hidden", fs::perms::none);
    ASSERT_EQ(4u, count_files_in_path(dir / "src").files);  // root still reads everything

    EXPECT_EQ("2", as_nobody(dir, [&] { return std::to_string(count_files_in_path(dir / "src").files); }));
    const ChildCopy copied = copy_as_nobody(dir, tree_copy(dir / "src", dir / "dst"));
    EXPECT_EQ(2u, copied.files);
    EXPECT_EQ(std::set<std::string>{failed(dir / "src/hidden", "folder could not be read")}, copied.failed);
    EXPECT_EQ((std::set<std::string>{"a.txt", "open/", "open/d.txt"}), tree_listing(dir / "dst"));

    // The top folder itself unreadable: nothing created, the folder reported.
    fs::permissions(dir / "src", fs::perms::none);
    EXPECT_EQ("0", as_nobody(dir, [&] { return std::to_string(count_files_in_path(dir / "src").files); }));
    const ChildCopy top = copy_as_nobody(dir, tree_copy(dir / "src", dir / "dst-top"));
    EXPECT_EQ(0u, top.files);
    EXPECT_EQ(std::set<std::string>{failed(dir / "src", "folder could not be read")}, top.failed);
    EXPECT_FALSE(fs::exists(dir / "dst-top"));
}

TEST(PosixCopy, OneUnreadableFileAmongManyIsLocked) {
    TempDir dir;
    for (const char* file :
         {"src/a.txt", "src/b.txt", "src/secret.txt", "src/c.txt", "src/sub/d.txt", "src/sub/e.txt"}) {
        write_file(dir / file, file);
    }
    fs::permissions(dir / "src/secret.txt", fs::perms::none);
    const ChildCopy copied = copy_as_nobody(dir, tree_copy(dir / "src", dir / "dst"));
    EXPECT_EQ(6u, copied.files);
    EXPECT_EQ(std::set<std::string>{failed(dir / "src/secret.txt", "access denied")}, copied.failed);
    EXPECT_EQ((std::set<std::string>{"a.txt", "b.txt", "c.txt", "sub/", "sub/d.txt", "sub/e.txt"}),
              tree_listing(dir / "dst"));
    EXPECT_EQ("src/sub/e.txt", read_file(dir / "dst/sub/e.txt"));
    // The counting pass sizes exactly the attempts: five copied and one locked.
    EXPECT_EQ(6u, count_files_in_path(dir / "src").files);
}

// Failures in files copied at once on several threads: each is listed once, and the copy
// goes on with the rest.
TEST(PosixCopy, UnreadableFilesAmongManyCopiedAtOnceAreEachListedOnce) {
    TempDir dir;
    std::vector<std::string> unreadable;
    for (int folder = 0; folder < 12; ++folder) {
        for (int file = 0; file < 40; ++file) {
            const std::string name = "src/" + std::to_string(folder) + "/" + std::to_string(file) + ".txt";
            write_file(dir / name, name);
            if (file % 7 == 3) {
                fs::permissions(dir / name, fs::perms::none);
                unreadable.push_back(path_text(dir / name));
            }
        }
    }
    const std::string report = as_nobody(dir, [&] {
        const CopyRecord record = copy_recorded(dir / "src", dir / "dst");
        std::vector<std::string> failed = record.failed_sources();
        std::sort(failed.begin(), failed.end());
        std::string out = std::to_string(record.files_ended()) + "\n";
        for (const std::string& path : failed) out += path + "\n";
        return out;
    });
    std::sort(unreadable.begin(), unreadable.end());
    std::string expected = "480\n";
    for (const std::string& path : unreadable) expected += path + "\n";
    EXPECT_EQ(expected, report);
    std::size_t copied = 0;
    for (const auto& entry : fs::recursive_directory_iterator(dir / "dst")) copied += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(480 - unreadable.size(), copied);
}

TEST(PosixCopy, DestinationsTheUserMayNotWriteFailLikeLockedFiles) {
    TempDir dir;
    for (const char* file : {"src/read-only.txt", "src/fresh.txt", "src/closed/inside.txt", "src/open/new.txt"}) {
        write_file(dir / file, "new");
    }
    fs::create_directories(dir / "dst/closed");
    fs::permissions(dir / "dst", fs::perms::all);
    // A file nobody may write, in a folder where it could otherwise be renamed over.
    write_file(dir / "dst/read-only.txt", "old");
    fs::permissions(dir / "dst/read-only.txt", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // A writable file in a folder where no temporary file can be made.
    write_file(dir / "dst/closed/inside.txt", "old");
    fs::permissions(dir / "dst/closed/inside.txt", fs::perms::all);
    fs::permissions(dir / "dst/closed", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                            fs::perms::others_read | fs::perms::others_exec);

    const ChildCopy copied = copy_as_nobody(dir, tree_copy(dir / "src", dir / "dst"));
    EXPECT_EQ(4u, copied.files);
    EXPECT_EQ((std::set<std::string>{failed(dir / "src/read-only.txt", "access denied"),
                                     failed(dir / "src/closed/inside.txt", "access denied")}),
              copied.failed);
    EXPECT_EQ("old", read_file(dir / "dst/read-only.txt"));
    EXPECT_EQ("old", read_file(dir / "dst/closed/inside.txt"));
    EXPECT_EQ("new", read_file(dir / "dst/fresh.txt"));
    EXPECT_EQ("new", read_file(dir / "dst/open/new.txt"));
    EXPECT_TRUE(partial_files_of(dir / "dst", "read-only.txt").empty());
}

// A destination folder that cannot be made ends the copy: the call returns only once no
// copy is under way, and the files in the destination are exactly those reported as
// copied, each whole. (Which of the files handed out before the failure had begun is the
// workers' timing; copy_workers_test holds that none starts after it.)
TEST(PosixCopy, FolderThatCannotBeCreatedEndsTheCopy) {
    TempDir dir;
    for (int i = 0; i < 40; ++i) write_file(dir / ("src/a/f" + std::to_string(i)), std::to_string(i));
    write_file(dir / "src/b/second.txt", "2");
    write_file(dir / "src/c/third.txt", "3");
    // The copies of "a" and "c" may be written; "b" cannot be made beside them.
    for (const char* folder : {"dst/a", "dst/c"}) {
        fs::create_directories(dir / folder);
        fs::permissions(dir / folder, fs::perms::all);
    }
    const std::string result = as_nobody(dir, [&] {
        CopyRecord record;
        try {
            copy_item(dir / "src", dir / "dst", {}, record);
            return std::string("the copy went on");
        } catch (const OsError&) {
        }
        if (!record.failures.empty()) return "a file failed: " + record.failures[0].reason();
        std::set<std::string> reported;
        for (const std::string& copied : record.copied) {
            const std::string relative = path_from_text(copied).lexically_relative(dir / "src").generic_string();
            reported.insert(relative);
            if (read_file(path_from_text(copied)) != read_file(dir / "dst" / relative)) return relative + " differs";
        }
        std::set<std::string> files_left;
        for (const std::string& entry : tree_listing(dir / "dst")) {
            if (entry.back() != '/') files_left.insert(entry);
        }
        // Nothing half-written, nothing unreported.
        return reported == files_left ? std::string("ended") : std::string("the files left are not those reported");
    });
    EXPECT_EQ("ended", result);
}

// Onto a drive that takes "Dir" and "dir" for one name, twins of a source never merge:
// whichever comes second fails, each of its files listed, and the first stays whole.
TEST(PosixCopy, NamesThatDifferOnlyInCaseNeverMergeOnADriveThatIgnoresCase) {
    TempDir dir;
    const testing::CaseInsensitiveMount drive(dir.path());
    if (!drive.mounted()) GTEST_SKIP() << "no case-insensitive drive: " << drive.why_not();
    write_file(dir / "src/Dir/f1", "upper f1");
    write_file(dir / "src/Dir/only upper", "u");
    write_file(dir / "src/dir/f1", "lower f1");
    write_file(dir / "src/dir/sub/deep", "lower deep");
    write_file(dir / "src/case.txt", "lower");
    write_file(dir / "src/Case.txt", "upper");
    write_file(dir / "src/plain.txt", "plain");

    const CopyRecord record = copy_recorded(dir / "src", drive.path() / "set");
    std::set<std::string> copied;
    for (const std::string& source : record.copied) {
        const std::string relative = path_from_text(source).lexically_relative(dir / "src").generic_string();
        copied.insert(relative);
        // What was copied is what the drive holds under that name.
        EXPECT_EQ(read_file(path_from_text(source)), read_file(drive.path() / "set" / relative)) << relative;
    }
    const std::map<std::string, std::string> failed = testing::failed_below(record, dir / "src");
    // Which twin a listing gives first is the file system's order.
    const bool upper_dir_first = copied.contains("Dir/f1");
    const bool lower_file_first = copied.contains("case.txt");
    std::set<std::string> expected_copied{"plain.txt", lower_file_first ? "case.txt" : "Case.txt"};
    std::map<std::string, std::string> expected_failed{
        {lower_file_first ? "Case.txt" : "case.txt", "a second name for a file already copied"}};
    const std::string folder_twin = "in a folder whose name differs only in letter case from one already copied";
    if (upper_dir_first) {
        expected_copied.insert({"Dir/f1", "Dir/only upper"});
        expected_failed.insert({{"dir/f1", folder_twin}, {"dir/sub/deep", folder_twin}});
    } else {
        expected_copied.insert({"dir/f1", "dir/sub/deep"});
        expected_failed.insert({{"Dir/f1", folder_twin}, {"Dir/only upper", folder_twin}});
    }
    EXPECT_EQ(expected_copied, copied);
    EXPECT_EQ(expected_failed, failed);
}

// Names an exFAT drive cannot hold fail with that reason, a folder's for each of its
// files, and the copy goes on with the rest.
TEST(PosixCopy, NamesTheDestinationCannotHoldAreListedAndTheRestCopied) {
    TempDir dir;
    const testing::CaseInsensitiveMount drive(dir.path());
    if (!drive.mounted()) GTEST_SKIP() << "no exFAT drive: " << drive.why_not();
    write_file(dir / "src/what?.txt", "q");
    write_file(dir / "src/a:b/inside.txt", "in");
    write_file(dir / "src/fine.txt", "fine");

    const CopyRecord record = copy_recorded(dir / "src", drive.path() / "set");
    EXPECT_EQ((std::map<std::string, std::string>{{"a:b/inside.txt", "a name the destination cannot hold"},
                                                  {"what?.txt", "a name the destination cannot hold"}}),
              testing::failed_below(record, dir / "src"));
    EXPECT_EQ(std::vector<std::string>{path_text(dir / "src/fine.txt")}, record.copied);
}

// A file found identical is given the copy's permissions and times in place, unless it has
// another name: then it is replaced, and the other name keeps its file as it was.
TEST(PosixCopy, AnIdenticalFileWithAnotherNameIsReplacedNotChanged) {
    TempDir dir;
    write_file(dir / "set/doc.txt", "same bytes");
    fs::permissions(dir / "set/doc.txt",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    write_file(dir / "elsewhere/other.txt", "same bytes");
    fs::permissions(dir / "elsewhere/other.txt", fs::perms::owner_read | fs::perms::owner_write);
    const auto kept_time = fs::last_write_time(dir / "set/doc.txt") - std::chrono::hours(24 * 30);
    fs::last_write_time(dir / "elsewhere/other.txt", kept_time);
    fs::create_directories(dir / "profile");
    fs::create_hard_link(dir / "elsewhere/other.txt", dir / "profile/doc.txt");

    const CopyRecord record = copy_recorded(dir / "set", dir / "profile");
    ASSERT_EQ(1u, record.placed.size());
    EXPECT_TRUE(record.placed[0].written);
    EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write, fs::status(dir / "elsewhere/other.txt").permissions());
    EXPECT_EQ(kept_time, fs::last_write_time(dir / "elsewhere/other.txt"));
    EXPECT_EQ(1u, fs::hard_link_count(dir / "elsewhere/other.txt"));
    EXPECT_EQ(fs::status(dir / "set/doc.txt").permissions(), fs::status(dir / "profile/doc.txt").permissions());
    EXPECT_EQ("same bytes", read_file(dir / "profile/doc.txt"));
}

// A finished copy takes the name of the file it replaces in one step; a folder put at that
// name meanwhile stays as it is, and so does the copy, for the caller to remove.
TEST(PosixCopy, ReplacingAFileLeavesAFolderAtItsNameAsItIs) {
    TempDir dir;
    write_file(dir / "f/old.txt", "old");
    write_file(dir / "f/new.part", "new");
    write_file(dir / "f/taken/inside.txt", "kept");
    platform::FolderChain folder(dir / "f", false);

    platform::replace_file(folder, Path("new.part"), Path("old.txt"));
    EXPECT_EQ("new", read_file(dir / "f/old.txt"));
    EXPECT_FALSE(fs::exists(dir / "f/new.part"));

    write_file(dir / "f/new.part", "newer");
    EXPECT_THROW(platform::replace_file(folder, Path("new.part"), Path("taken")), OsError);
    EXPECT_EQ("kept", read_file(dir / "f/taken/inside.txt"));
    EXPECT_EQ("newer", read_file(dir / "f/new.part"));

    // Nothing at the name: the copy simply takes it.
    platform::replace_file(folder, Path("new.part"), Path("fresh.txt"));
    EXPECT_EQ("newer", read_file(dir / "f/fresh.txt"));
}

TEST(PosixCopy, PermissionBitsAndTimesAreKeptExactly) {
    TempDir dir;
    struct File {
        const char* name;
        mode_t mode;
    };
    const File files[] = {{"plain.txt", 0644},     {"private.txt", 0600},   {"script.sh", 0755},
                          {"read-only.txt", 0444}, {"sub/group.txt", 0640}, {"sub/setgid", 02750}};
    long offset = 0;
    for (const auto& file : files) {
        write_file(dir / (std::string("src/") + file.name), std::string(1000 + offset, 'x'));
        ASSERT_EQ(0, chmod((dir / (std::string("src/") + file.name)).c_str(), file.mode));
        const timespec times[2] = {{1500000000 + offset, 123456789}, {1600000000 + offset, 987654321 - offset}};
        ASSERT_EQ(0, utimensat(AT_FDCWD, (dir / (std::string("src/") + file.name)).c_str(), times, 0));
        ++offset;
    }
    // An existing destination with other bits takes the source's.
    write_file(dir / "dst/private.txt", "old");
    fs::permissions(dir / "dst/private.txt", fs::perms::all);

    EXPECT_TRUE(copy_recorded(dir / "src", dir / "dst").failures.empty());
    offset = 0;
    for (const auto& file : files) {
        struct stat copied {};
        ASSERT_EQ(0, stat((dir / (std::string("dst/") + file.name)).c_str(), &copied)) << file.name;
        EXPECT_EQ(file.mode, copied.st_mode & 07777) << file.name;
        EXPECT_EQ(1600000000 + offset, copied.st_mtim.tv_sec) << file.name;
        EXPECT_EQ(987654321 - offset, copied.st_mtim.tv_nsec) << file.name;
        EXPECT_EQ(1500000000 + offset, copied.st_atim.tv_sec) << file.name;
        EXPECT_EQ(123456789, copied.st_atim.tv_nsec) << file.name;
        EXPECT_EQ(std::string(1000 + offset, 'x'), read_file(dir / (std::string("dst/") + file.name)));
        ++offset;
    }
}

TEST(PosixCopy, LinksInsideATreeArePassedOverButFollowedAtTheTop) {
    TempDir dir;
    write_file(dir / "src/real.txt", "real");
    write_file(dir / "src/sub/x.txt", "x");
    write_file(dir / "elsewhere/e.txt", "e");
    fs::create_symlink("real.txt", dir / "src/file-link");
    fs::create_symlink("missing.txt", dir / "src/dangling");
    fs::create_directory_symlink(dir / "elsewhere", dir / "src/folder-link");

    EXPECT_EQ(2u, count_files_in_path(dir / "src").files);
    const CopyRecord record = copy_recorded(dir / "src", dir / "dst");
    EXPECT_EQ((std::set<std::string>{"real.txt", "sub/", "sub/x.txt"}), tree_listing(dir / "dst"));
    EXPECT_EQ(2u, record.copied.size());  // links passed over are no files of the copy
    EXPECT_TRUE(record.failures.empty());

    EXPECT_EQ(1u, count_files_in_path(dir / "src/file-link").files);
    EXPECT_EQ(1u, copy_recorded(dir / "src/file-link", dir / "single/linked.txt").copied.size());
    EXPECT_FALSE(fs::is_symlink(dir / "single/linked.txt"));
    EXPECT_EQ("real", read_file(dir / "single/linked.txt"));

    EXPECT_EQ(1u, count_files_in_path(dir / "src/folder-link").files);
    EXPECT_EQ(1u, copy_recorded(dir / "src/folder-link", dir / "through-link").copied.size());
    EXPECT_EQ(std::set<std::string>{"e.txt"}, tree_listing(dir / "through-link"));
    EXPECT_EQ(0u, count_files_in_path(dir / "src/dangling").files);
    EXPECT_EQ(0u, copy_recorded(dir / "src/dangling", dir / "nothing").files_ended());
    EXPECT_FALSE(fs::exists(dir / "nothing"));
}

TEST(PosixCopy, NamedPipeIsALockedFileAndDoesNotBlock) {
    TempDir dir;
    write_file(dir / "src/a.txt", "a");
    ASSERT_EQ(0, mkfifo((dir / "src/pipe").c_str(), 0644));
    EXPECT_EQ(2u, count_files_in_path(dir / "src").files);
    const CopyRecord record = copy_recorded(dir / "src", dir / "dst");
    EXPECT_EQ(std::vector<std::string>{path_text(dir / "src/pipe")}, record.failed_sources());
    ASSERT_EQ(1u, record.failures.size());
    EXPECT_EQ("not an ordinary file (a pipe, device, socket or folder)", record.failures[0].reason());
    EXPECT_EQ(2u, record.files_ended());
    EXPECT_EQ(std::set<std::string>{"a.txt"}, tree_listing(dir / "dst"));
}

// Whether process pid holds open a file in folder that a copy writes: one without a name
// yet, or one with a temporary name.
bool writing_into(pid_t pid, const Path& folder) {
    const std::string inside = path_text(folder) + "/";
    // The process may end while its descriptors are listed: no step of this may throw.
    std::error_code ec;
    for (fs::directory_iterator fd("/proc/" + std::to_string(pid) + "/fd", ec), end; !ec && fd != end;
         fd.increment(ec)) {
        std::error_code link_ec;
        const std::string target = fs::read_symlink(fd->path(), link_ec).string();
        if (link_ec || !target.starts_with(inside)) continue;
        if (target.ends_with(" (deleted)") || target.find(".vellmorn-partial-") != std::string::npos) return true;
    }
    return false;
}

// Into an existing file, and into a folder the copy makes, where the file goes straight
// to its own name where the system allows.
TEST(PosixCopy, KilledCopyLeavesTheOldDestinationIntactAndNoPartOfTheNewOne) {
    TempDir dir;
    const Path src = dir / "big/huge.bin";
    {
        // Sparse, with a little data every MiB: copying its thousands of pieces takes a
        // while, yet it costs little disk space.
        std::filesystem::create_directories(dir / "big");
        const int fd = open(src.c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(0, ftruncate(fd, off_t{16} << 30));
        const std::string piece(4096, 'd');
        for (off_t offset = 0; offset < (off_t{16} << 30); offset += off_t{1} << 20) {
            ASSERT_EQ(static_cast<ssize_t>(piece.size()), pwrite(fd, piece.data(), piece.size(), offset));
        }
        close(fd);
    }
    write_file(dir / "dst/huge.bin", "old content");
    // Where the file system can hold a file without a name, the copy writes one and names
    // it only once complete.
    const int unnamed = open((dir / "dst").c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (unnamed >= 0) close(unnamed);

    for (const bool into_made_folder : {false, true}) {
        const Path folder = dir / (into_made_folder ? "made" : "dst");
        std::fflush(nullptr);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (into_made_folder) {
                copy_recorded(dir / "big", folder);
            } else {
                copy_recorded(src, folder / "huge.bin");
            }
            _exit(0);
        }
        // Kill the child as soon as it holds open the file it writes in the destination's
        // folder, named or not: that is mid-copy.
        int status = 0;
        while (!writing_into(child, folder)) {
            if (waitpid(child, &status, WNOHANG) == child) {
                GTEST_SKIP() << "the copy ended before it could be interrupted (a cloning file system?)";
            }
            usleep(100);
        }
        kill(child, SIGKILL);
        ASSERT_EQ(child, waitpid(child, &status, 0));
        ASSERT_TRUE(WIFSIGNALED(status));

        // Besides an old destination, a file without a name leaves nothing; a named one
        // leaves the telling leftover of the killed copy.
        const std::set<std::string> partial = partial_files_of(folder, "huge.bin");
        EXPECT_EQ(unnamed >= 0 ? 0u : 1u, partial.size()) << into_made_folder;
        if (into_made_folder) {
            EXPECT_EQ(partial.size(), tree_listing(folder).size());
        } else {
            const std::string content = read_file(folder / "huge.bin");
            EXPECT_TRUE(content == "old content") << "the destination now holds " << content.size() << " bytes";
            EXPECT_EQ(partial.size() + 1, tree_listing(folder).size());
        }
    }
}

TEST(PosixCopy, BindMountLoopIsNotEnteredAgain) {
    TempDir dir;
    write_file(dir / "top/a/file.txt", "f");
    fs::create_directories(dir / "top/a/loop");
    const Path loop = dir / "top/a/loop";
    if (mount((dir / "top").c_str(), loop.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        GTEST_SKIP() << "bind mounts are not permitted here: " << std::strerror(errno);
    }
    // Unmounted before the temporary folder is removed, which would otherwise go round.
    struct Unmount {
        const Path& path;
        ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
    } unmount{loop};

    EXPECT_EQ(1u, count_files_in_path(dir / "top").files);
    const CopyRecord record = copy_recorded(dir / "top", dir / "out");
    EXPECT_EQ((std::set<std::string>{"a/", "a/file.txt"}), tree_listing(dir / "out"));
    EXPECT_EQ(1u, record.copied.size());
}

TEST(PosixCopy, HolesStayHoles) {
    TempDir dir;
    const Path src = dir / "disk.img";
    constexpr off_t LENGTH = off_t{64} << 20;
    // Data at the start, in the middle and at the end; 64 MiB of length in all.
    const std::pair<off_t, std::string> pieces[] = {{0, "head"}, {off_t{40} << 20, "middle"}, {LENGTH - 4, "tail"}};
    {
        const int fd = open(src.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        for (const auto& [offset, text] : pieces) {
            ASSERT_EQ(static_cast<ssize_t>(text.size()), pwrite(fd, text.data(), text.size(), offset));
        }
        close(fd);
    }
    struct stat before {};
    ASSERT_EQ(0, stat(src.c_str(), &before));
    if (before.st_blocks * 512 >= LENGTH) GTEST_SKIP() << "this file system keeps no holes";

    ASSERT_EQ(1u, copy_recorded(src, dir / "copy/disk.img").copied.size());
    struct stat after {};
    ASSERT_EQ(0, stat((dir / "copy/disk.img").c_str(), &after));
    EXPECT_EQ(LENGTH, after.st_size);
    EXPECT_LT(after.st_blocks * 512, off_t{1} << 20) << "allocated bytes of the copy";
    EXPECT_TRUE(read_file(src) == read_file(dir / "copy/disk.img")) << "the copy's bytes differ";
}

TEST(PosixCopy, RootKeepsOwnerAndGroup) {
    if (geteuid() != 0) GTEST_SKIP() << "only root may give files away";
    const passwd* nobody = getpwnam("nobody");
    const group* nogroup = getgrnam("nogroup");
    if (nobody == nullptr || nogroup == nullptr) GTEST_SKIP() << "no nobody user or nogroup group here";
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nogroup->gr_gid;
    struct Case {
        const char* name;
        uid_t uid;
        gid_t gid;
        mode_t mode;
    };
    // The set-user-ID and set-group-ID bits survive the change of owner.
    const Case cases[] = {
        {"nobody-nogroup", uid, gid, 0640}, {"nobody-root", uid, 0, 06755}, {"root-nogroup", 0, gid, 02750}};
    TempDir dir;
    for (const Case& c : cases) {
        const Path src = dir / "src" / c.name;
        write_file(src, c.name);
        ASSERT_EQ(0, chown(src.c_str(), c.uid, c.gid)) << c.name;
        ASSERT_EQ(0, chmod(src.c_str(), c.mode)) << c.name;
    }
    // Both ways, as a backup and as the restore of that backup.
    ASSERT_TRUE(copy_recorded(dir / "src", dir / "set").failures.empty());
    ASSERT_TRUE(copy_recorded(dir / "set", dir / "restored").failures.empty());
    for (const char* copy : {"set", "restored"}) {
        for (const Case& c : cases) {
            struct stat info {};
            ASSERT_EQ(0, stat((dir / copy / c.name).c_str(), &info)) << copy << "/" << c.name;
            EXPECT_EQ(c.uid, info.st_uid) << copy << "/" << c.name;
            EXPECT_EQ(c.gid, info.st_gid) << copy << "/" << c.name;
            EXPECT_EQ(c.mode, info.st_mode & 07777) << copy << "/" << c.name;
        }
    }
}

}  // namespace
}  // namespace vellmorn
