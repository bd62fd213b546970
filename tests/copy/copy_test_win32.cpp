// Behaviour that needs Windows means to provoke: files held open without sharing, file
// attributes, junctions and symbolic links (where the system lets us create them).

#include "copy/copy_engine.h"
#include "copy/count.h"
#include "support/junction.h"
#include "support/temp_dir.h"
#include "tree_helpers.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <winioctl.h>

#include <chrono>
#include <vector>

namespace vellmorn {
namespace {

using testing::bytes_in_folder;
using testing::copy_recorded;
using testing::CopyRecord;
using testing::make_junction;
using testing::partial_files_of;
using testing::read_file;
using testing::TempDir;
using testing::tree_listing;
using testing::write_file;
namespace fs = std::filesystem;

// A file opened with no sharing at all: nobody else may read, write or rename it.
class HeldOpen {
public:
    // The share mode of 0 makes every later open for reading, writing or renaming fail with a
    // sharing violation while the handle lives, even from this same process. A path that cannot be
    // opened leaves INVALID_HANDLE_VALUE behind instead of throwing, so a test must check held()
    // before it relies on the lock.
    explicit HeldOpen(const Path& path)
        : handle_(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~HeldOpen() {
        if (held()) CloseHandle(handle_);
    }
    // A copied object would close the same handle a second time.
    HeldOpen(const HeldOpen&) = delete;
    HeldOpen& operator=(const HeldOpen&) = delete;
    bool held() const { return handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_;
};

// Asks only for the right to change attributes, which is all SetFileTime needs. The two null
// pointers leave the creation and access times as they were.
bool set_modification_time(const Path& path, const FILETIME& time) {
    const HANDLE file = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool set = SetFileTime(file, nullptr, nullptr, &time) != FALSE;
    CloseHandle(file);
    return set;
}

// An ASSERT cannot be used in a function that returns a value, so a path that cannot be queried is
// recorded as a failure and the caller carries on with an all-zero structure.
WIN32_FILE_ATTRIBUTE_DATA attributes_of(const Path& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    EXPECT_TRUE(GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) << path_text(path);
    return data;
}

// These two names are the whole protocol between the killed-copy test and the child it starts: the
// test sets both and the child inherits them. With either one unset, the program runs its tests as
// usual.
constexpr wchar_t CHILD_SOURCE_VARIABLE[] = L"VELLMORN_TEST_CHILD_COPY_SOURCE";
constexpr wchar_t CHILD_DESTINATION_VARIABLE[] = L"VELLMORN_TEST_CHILD_COPY_DESTINATION";

// An environment variable holds at most 32767 characters, so with the terminator it fits this
// buffer. The call returns the length without the terminator, or 0 for an unset variable, which
// comes back as an empty string.
std::wstring variable(const wchar_t* name) {
    std::wstring value(32768, L'\0');
    value.resize(GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size())));
    return value;
}

// Started again by the killed-copy test, this program copies one file and ends before
// any test runs.
[[maybe_unused]] const bool copy_child_ran = [] {
    const std::wstring source = variable(CHILD_SOURCE_VARIABLE);
    const std::wstring destination = variable(CHILD_DESTINATION_VARIABLE);
    if (source.empty() || destination.empty()) return false;
    copy_recorded(Path(source), Path(destination));
    // This runs while the program's globals are initialised, before main, so ending the process
    // here keeps the child from running the tests and starting children of its own.
    ExitProcess(0);
}();

TEST(WindowsCopy, FileInUseIsLockedAndTheRestIsCopied) {
    TempDir dir;
    for (const char* file : {"src/a.txt", "src/b.txt", "src/in use.txt", "src/sub/c.txt", "src/sub/d.txt"}) {
        write_file(dir / file, file);
    }
    // Declared after the temporary folder, so it is destroyed first and the file is free again by
    // the time the folder is removed.
    const HeldOpen held(dir / "src/in use.txt");
    ASSERT_TRUE(held.held());
    const CopyRecord record = copy_recorded(dir / "src", dir / "dst");
    ASSERT_EQ(1u, record.failures.size());
    EXPECT_EQ(dir / "src/in use.txt", record.failures[0].source);
    EXPECT_EQ(dir / "dst/in use.txt", record.failures[0].destination);
    EXPECT_EQ("in use by another program", record.failures[0].reason());
    // A failed file counts as ended: four copied and one locked make five, the same total the
    // counting pass gives below while the file is still held.
    EXPECT_EQ(5u, record.files_ended());
    EXPECT_EQ((std::set<std::string>{"a.txt", "b.txt", "sub/", "sub/c.txt", "sub/d.txt"}), tree_listing(dir / "dst"));
    EXPECT_EQ("src/sub/d.txt", read_file(dir / "dst/sub/d.txt"));
    EXPECT_EQ(5u, count_files_in_path(dir / "src").files);
}

TEST(WindowsCopy, DestinationsTheSystemWouldNotOverwriteFailLikeLockedFiles) {
    TempDir dir;
    struct Case {
        const char* name;
        DWORD attribute;
    };
    // Windows denies a plain overwrite of each of these: a read-only file cannot be opened for
    // writing, and creating over a hidden or system file is refused unless the same attribute is
    // asked for.
    const Case cases[] = {{"read-only.txt", FILE_ATTRIBUTE_READONLY},
                          {"hidden.txt", FILE_ATTRIBUTE_HIDDEN},
                          {"system.txt", FILE_ATTRIBUTE_SYSTEM}};
    for (const auto& c : cases) {
        write_file(dir / (std::string("src/") + c.name), "new");
        write_file(dir / (std::string("dst/") + c.name), "old");
        ASSERT_TRUE(SetFileAttributesW((dir / (std::string("dst/") + c.name)).c_str(), c.attribute));
        const CopyRecord record =
            copy_recorded(dir / (std::string("src/") + c.name), dir / (std::string("dst/") + c.name));
        EXPECT_EQ(std::vector<std::string>{path_text(dir / (std::string("src/") + c.name))}, record.failed_sources())
            << c.name;
        EXPECT_EQ(1u, record.files_ended());
        EXPECT_EQ("old", read_file(dir / (std::string("dst/") + c.name))) << c.name;
        EXPECT_TRUE(partial_files_of(dir / "dst", c.name).empty()) << c.name;
        // A plain delete refuses a read-only file, so the attribute is taken off before the
        // temporary folder is cleaned up.
        SetFileAttributesW((dir / (std::string("dst/") + c.name)).c_str(), FILE_ATTRIBUTE_NORMAL);
    }

    // A destination another program holds open cannot be replaced either.
    write_file(dir / "src/busy.txt", "new");
    write_file(dir / "dst/busy.txt", "old");
    {
        // The inner scope gives the file back before its content is checked; with the handle still
        // open, read_file could not open it either.
        const HeldOpen held(dir / "dst/busy.txt");
        ASSERT_TRUE(held.held());
        const CopyRecord record = copy_recorded(dir / "src/busy.txt", dir / "dst/busy.txt");
        EXPECT_EQ(std::vector<std::string>{path_text(dir / "src/busy.txt")}, record.failed_sources());
    }
    EXPECT_EQ("old", read_file(dir / "dst/busy.txt"));
    EXPECT_TRUE(partial_files_of(dir / "dst", "busy.txt").empty());
}

TEST(WindowsCopy, AttributesOfFilesAndFoldersAndModificationTimesAreKept) {
    TempDir dir;
    struct File {
        const char* name;
        DWORD attributes;
    };
    const File files[] = {
        {"plain.txt", 0}, {"read-only.txt", FILE_ATTRIBUTE_READONLY}, {"sub/hidden.txt", FILE_ATTRIBUTE_HIDDEN}};
    // Only these bits are compared. The system sets others by itself, such as the archive bit on a
    // new file, and plain.txt would then not match its expected 0.
    const DWORD kept = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    ULONGLONG stamp = 132000000001234567ULL;  // 100-nanosecond units since 1601
    for (const auto& file : files) {
        const Path src = dir / (std::string("src/") + file.name);
        write_file(src, file.name);
        // FILETIME holds the 64-bit count as two halves. The first two stamps share the high half
        // 30733644, with low halves 4134327943 and 4233093375; the next step passes 2^32, so the
        // third file has 30733645 and 36891511. Both halves are therefore put to the test.
        const FILETIME time{static_cast<DWORD>(stamp), static_cast<DWORD>(stamp >> 32)};
        ASSERT_TRUE(set_modification_time(src, time));
        if (file.attributes != 0) {
            // Attributes come after the content, because a file already read-only could not be
            // opened for writing.
            ASSERT_TRUE(SetFileAttributesW(src.c_str(), file.attributes));
        }
        stamp += 98765432;
    }
    // A folder keeps its attributes as well.
    ASSERT_TRUE(SetFileAttributesW((dir / "src/sub").c_str(), FILE_ATTRIBUTE_HIDDEN));
    EXPECT_TRUE(copy_recorded(dir / "src", dir / "dst").failures.empty());
    EXPECT_EQ(DWORD{FILE_ATTRIBUTE_HIDDEN}, attributes_of(dir / "dst/sub").dwFileAttributes & kept);
    for (const auto& file : files) {
        // The source is read back instead of compared with the stamp, so a file system that stores
        // coarser times does not fail the test as long as both files agree.
        const auto source = attributes_of(dir / (std::string("src/") + file.name));
        const auto copy = attributes_of(dir / (std::string("dst/") + file.name));
        EXPECT_EQ(file.attributes, copy.dwFileAttributes & kept) << file.name;
        EXPECT_EQ(source.ftLastWriteTime.dwLowDateTime, copy.ftLastWriteTime.dwLowDateTime) << file.name;
        EXPECT_EQ(source.ftLastWriteTime.dwHighDateTime, copy.ftLastWriteTime.dwHighDateTime) << file.name;
        EXPECT_EQ(file.name, read_file(dir / (std::string("dst/") + file.name)));
    }
}

// A file found identical takes the copy's time in place, unless it has another name: then
// it is replaced, and the other name keeps its file as it was.
TEST(WindowsCopy, AnIdenticalFileWithAnotherNameIsReplacedNotChanged) {
    TempDir dir;
    write_file(dir / "set/doc.txt", "same bytes");
    write_file(dir / "elsewhere/other.txt", "same bytes");
    // Thirty days apart, so a time written through the shared file could not pass for the old one.
    const auto kept_time = fs::last_write_time(dir / "set/doc.txt") - std::chrono::hours(24 * 30);
    fs::last_write_time(dir / "elsewhere/other.txt", kept_time);
    fs::create_directories(dir / "profile");
    // The new name comes first, the existing file second. From here both names lead to one file,
    // and a time set in place through profile/doc.txt would show up at elsewhere/other.txt too.
    ASSERT_TRUE(CreateHardLinkW((dir / "profile/doc.txt").c_str(), (dir / "elsewhere/other.txt").c_str(), nullptr));

    const CopyRecord record = copy_recorded(dir / "set", dir / "profile");
    ASSERT_EQ(1u, record.placed.size());
    // The bytes are equal, yet the file counts as written, because a new file took the name
    // instead of the linked one being changed.
    EXPECT_TRUE(record.placed[0].written);
    EXPECT_EQ(kept_time, fs::last_write_time(dir / "elsewhere/other.txt"));
    EXPECT_EQ(fs::last_write_time(dir / "set/doc.txt"), fs::last_write_time(dir / "profile/doc.txt"));
    EXPECT_EQ("same bytes", read_file(dir / "profile/doc.txt"));
}

TEST(WindowsCopy, KilledCopyLeavesTheOldDestinationIntact) {
    TempDir dir;
    const Path src = dir / "huge.bin";
    const Path dst = dir / "dst/huge.bin";
    {
        // Sparse where the file system allows: large enough that copying it takes a while.
        const HANDLE file =
            CreateFileW(src.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, file);
        DWORD returned = 0;
        // The result is ignored because a file system without sparse files only makes this slower
        // and larger. The byte count must still be passed, since the call is not overlapped.
        DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
        LARGE_INTEGER size{};
        size.QuadPart = LONGLONG{16} << 30;
        // SetEndOfFile sets the length at the current position, so moving to 16 GiB first makes
        // the file that long without writing any data.
        const bool sized = SetFilePointerEx(file, size, nullptr, FILE_BEGIN) && SetEndOfFile(file);
        CloseHandle(file);
        ASSERT_TRUE(sized);
    }
    write_file(dst, "old content");

    std::wstring self(32768, L'\0');
    self.resize(GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
    // The quotes keep a program path with spaces in one argument. CreateProcessW may write into
    // the command line, so it is given a buffer of its own.
    std::wstring command = L"\"" + self + L"\"";
    SetEnvironmentVariableW(CHILD_SOURCE_VARIABLE, src.c_str());
    SetEnvironmentVariableW(CHILD_DESTINATION_VARIABLE, dst.c_str());
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION child{};
    const bool started =
        CreateProcessW(self.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &child);
    // Cleared before the start is checked, so that even a failed start leaves nothing for a later
    // child to inherit.
    SetEnvironmentVariableW(CHILD_SOURCE_VARIABLE, nullptr);
    SetEnvironmentVariableW(CHILD_DESTINATION_VARIABLE, nullptr);
    ASSERT_TRUE(started);

    // End the child as soon as new content shows up in the destination's folder, in
    // whatever file the copy writes: that is mid-copy.
    const std::uintmax_t before = bytes_in_folder(dir / "dst");
    bool writing = false;
    while (!writing) {
        writing = bytes_in_folder(dir / "dst") > before;
        // The wait of one millisecond is both the pause between looks and the check for a child
        // that finished first, which would otherwise leave this loop running for good.
        if (!writing && WaitForSingleObject(child.hProcess, 1) == WAIT_OBJECT_0) break;
    }
    if (writing) {
        TerminateProcess(child.hProcess, 1);
        // TerminateProcess only requests the end. The files are looked at once the process is
        // really gone and its handles are closed.
        WaitForSingleObject(child.hProcess, INFINITE);
    }
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    if (!writing) GTEST_SKIP() << "the copy ended before it could be interrupted";

    const std::string content = read_file(dst);
    // Compared as a plain truth value, so a failure prints a length and not gigabytes of content.
    EXPECT_TRUE(content == "old content") << "the destination now holds " << content.size() << " bytes";
    const std::set<std::string> partial = partial_files_of(dir / "dst", "huge.bin");
    EXPECT_EQ(1u, partial.size());
    EXPECT_EQ(partial.size() + 1, tree_listing(dir / "dst").size());
}

TEST(WindowsCopy, JunctionLoopIsNotEnteredAgain) {
    TempDir dir;
    write_file(dir / "top/a/file.txt", "f");
    fs::create_directories(dir / "top/a/loop");
    if (!make_junction(dir / "top/a/loop", dir / "top")) {
        GTEST_SKIP() << "junctions cannot be created here (error " << GetLastError() << ")";
    }
    // Following the junction would find the same file again as a/loop/a/file.txt, and so on
    // without end.
    EXPECT_EQ(1u, count_files_in_path(dir / "top").files);
    const CopyRecord record = copy_recorded(dir / "top", dir / "out");
    EXPECT_EQ((std::set<std::string>{"a/", "a/file.txt"}), tree_listing(dir / "out"));
    EXPECT_EQ(1u, record.copied.size());
    // Removes the junction itself and not the folder it points to, before the temporary folder is
    // cleaned up.
    RemoveDirectoryW((dir / "top/a/loop").c_str());
}

TEST(WindowsCopy, SymbolicLinksInsideATreeArePassedOverButFollowedAtTheTop) {
    TempDir dir;
    write_file(dir / "src/real.txt", "real");
    write_file(dir / "src/sub/x.txt", "x");
    write_file(dir / "elsewhere/e.txt", "e");
    const DWORD unprivileged = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
    CreateSymbolicLinkW((dir / "src/file-link").c_str(), (dir / "src/real.txt").c_str(), unprivileged);
    // Windows keeps file and folder links apart, so a link to a folder needs the directory flag.
    CreateSymbolicLinkW((dir / "src/folder-link").c_str(), (dir / "elsewhere").c_str(),
                        unprivileged | SYMBOLIC_LINK_FLAG_DIRECTORY);
    // Some systems (Wine among them) report success without making the link.
    if (GetFileAttributesW((dir / "src/file-link").c_str()) == INVALID_FILE_ATTRIBUTES ||
        GetFileAttributesW((dir / "src/folder-link").c_str()) == INVALID_FILE_ATTRIBUTES) {
        GTEST_SKIP() << "symbolic links cannot be created here";
    }
    EXPECT_EQ(2u, count_files_in_path(dir / "src").files);
    const CopyRecord record = copy_recorded(dir / "src", dir / "dst");
    EXPECT_EQ((std::set<std::string>{"real.txt", "sub/", "sub/x.txt"}), tree_listing(dir / "dst"));
    EXPECT_EQ(2u, record.copied.size());

    EXPECT_EQ(1u, count_files_in_path(dir / "src/file-link").files);
    EXPECT_EQ(1u, copy_recorded(dir / "src/file-link", dir / "single/linked.txt").copied.size());
    EXPECT_EQ("real", read_file(dir / "single/linked.txt"));
    EXPECT_EQ(1u, count_files_in_path(dir / "src/folder-link").files);
}

// A path of more than 300 characters, which Windows takes only in its long form.
TEST(WindowsCopy, PathsPastTheOldLimitCopyThereAndBack) {
    TempDir dir;
    Path relative;
    // Seven names of 45 characters with six separators make 321, and "\deep.txt" brings the
    // relative part to 330, past 300 wherever the temporary folder lies. Each single name stays
    // well under the 255 a component may have.
    for (int i = 0; i < 7; ++i) relative /= Path(std::wstring(45, static_cast<wchar_t>(L'a' + i)));
    const Path file = relative / L"deep.txt";
    ASSERT_GT((dir.path() / "src" / file).native().size(), 300u);

    std::wstring folder = extended_length_form((dir.path() / "src").native());
    CreateDirectoryW(folder.c_str(), nullptr);
    // CreateDirectoryW makes one level at a time, so the path grows name by name. The separator
    // must be a backslash, because Windows does not convert slashes in the long form.
    for (const Path& name : relative) {
        folder += L"\\" + name.native();
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr)) << GetLastError();
    }
    const auto write_long = [](const std::wstring& path, const std::string& content) {
        const HANDLE out = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        const bool ok = out != INVALID_HANDLE_VALUE &&
                        WriteFile(out, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
        if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
        return ok;
    };
    // Reads at most 64 bytes, enough for the eight of "far down". A file that cannot be opened
    // gives "(missing)", so it cannot be mistaken for an empty one.
    const auto read_long = [](const std::wstring& path) {
        const HANDLE in = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (in == INVALID_HANDLE_VALUE) return std::string("(missing)");
        char buffer[64];
        DWORD got = 0;
        ReadFile(in, buffer, sizeof buffer, &got, nullptr);
        CloseHandle(in);
        return std::string(buffer, got);
    };
    ASSERT_TRUE(write_long(folder + L"\\deep.txt", "far down"));

    EXPECT_EQ(1u, count_files_in_path(dir / "src").files);
    const CopyRecord there = copy_recorded(dir / "src", dir / "set");
    EXPECT_EQ("far down", read_long(extended_length_form((dir.path() / "set" / file).native())));
    // The way back names each end as a root and a path below it, where the way there used whole
    // paths, so both forms meet the long names.
    const CopyRecord back = copy_recorded(CopyPlace(dir.path(), "set"), CopyPlace(dir.path(), "back"));
    EXPECT_EQ("far down", read_long(extended_length_form((dir.path() / "back" / file).native())));
    EXPECT_TRUE(there.failures.empty());
    EXPECT_TRUE(back.failures.empty());
}

// A junction in a restore's destination is not written through; the files for it fail.
TEST(WindowsCopy, JunctionsInTheDestinationAreNotWrittenThrough) {
    TempDir dir;
    write_file(dir / "set/sub/planted.txt", "from the set");
    write_file(dir / "set/kept.txt", "kept");
    fs::create_directories(dir / "outside");
    fs::create_directories(dir / "profile/sub");
    if (!make_junction(dir / "profile/sub", dir / "outside")) {
        GTEST_SKIP() << "junctions cannot be created here (error " << GetLastError() << ")";
    }
    const CopyRecord record = copy_recorded(CopyPlace(dir.path(), "set"), CopyPlace(dir.path(), "profile"));
    // Had the copy gone through profile/sub, planted.txt would now lie in this folder.
    EXPECT_TRUE(fs::is_empty(dir / "outside"));
    EXPECT_EQ("kept", read_file(dir / "profile/kept.txt"));
    ASSERT_EQ(1u, record.failures.size());
    EXPECT_EQ(dir / "set/sub/planted.txt", record.failures[0].source);
    EXPECT_EQ(dir / "profile/sub/planted.txt", record.failures[0].destination);
    EXPECT_EQ("a link; not followed", record.failures[0].reason());
    RemoveDirectoryW((dir / "profile/sub").c_str());
}

}  // namespace
}  // namespace vellmorn
