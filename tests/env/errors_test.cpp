#include "env/errors.h"

#include "copy/failure_reason.h"
#include "env/environment.h"
#include "env/folder_listing.h"
#include "support/system_words.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>
#ifdef _WIN32
#include <windows.h>
#endif

namespace vellmorn {
namespace {

using testing::failure_words;

TEST(OutOfSpace, TheSystemsCodesForAFullDiskOrQuota) {
    struct Case {
        std::error_code code;
        bool full;
    };
    const Case cases[] = {
        {{ENOSPC, std::generic_category()}, true},
        {{EACCES, std::generic_category()}, false},
        {{ENOENT, std::generic_category()}, false},
        {{EIO, std::generic_category()}, false},
        {{ENOSPC, std::iostream_category()}, false},
#ifdef _WIN32
        {{ERROR_DISK_FULL, std::system_category()}, true},
        {{ERROR_HANDLE_DISK_FULL, std::system_category()}, true},
        {{ERROR_ACCESS_DENIED, std::system_category()}, false},
        {{ERROR_SHARING_VIOLATION, std::system_category()}, false},
        // The Win32 code that shares ENOSPC's number means something else.
        {{ERROR_OUT_OF_PAPER, std::system_category()}, false},
#else
        {{EDQUOT, std::generic_category()}, true},
        {{ENOSPC, std::system_category()}, true},
        {{EDQUOT, std::system_category()}, true},
        {{EROFS, std::system_category()}, false},
#endif
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.full, is_out_of_space(c.code)) << c.code.category().name() << " " << c.code.value();
    }
}

// The C runtime and std::filesystem report errno values on Windows too; a person there
// reads the system's words for the same failure, and no errno number.
TEST(OsErrorText, AnErrnoValueReadsAsTheSystemsOwnError) {
    struct Case {
        int errno_value;
        int system_code;
    };
    const Case cases[] = {
#ifdef _WIN32
        {ENOENT, ERROR_PATH_NOT_FOUND},
        {ENOTDIR, ERROR_DIRECTORY},
        {EEXIST, ERROR_ALREADY_EXISTS},
        {EACCES, ERROR_ACCESS_DENIED},
        {ENOSPC, ERROR_DISK_FULL},
        {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
        {ELOOP, ERROR_CANT_RESOLVE_FILENAME},
#else
        {ENOENT, ENOENT},
        {ENOTDIR, ENOTDIR},
        {EACCES, EACCES},
#endif
    };
    const Path path = path_from_text("backups");
    for (const Case& c : cases) {
        const std::error_code code(c.errno_value, std::generic_category());
#ifdef _WIN32
        // On POSIX the number is the errno value itself: only Windows maps it.
        EXPECT_EQ(c.system_code, os_error_number(code)) << c.errno_value;
#endif
        EXPECT_EQ("Could not list folder: " + failure_words(c.system_code) + ": backups",
                  OsError(code, "Could not list folder", path).what());
    }
#ifdef _WIN32
    // An errno value without a Win32 counterpart keeps the C runtime's words, without its number.
    const std::error_code unmatched(EDOM, std::generic_category());
    EXPECT_FALSE(os_error_number(unmatched));
    EXPECT_EQ("Could not list folder: " + unmatched.message() + ": backups",
              OsError(unmatched, "Could not list folder", path).what());
#endif
}

// The program's own errors read in its own words, with no number: on POSIX one would read
// as an errno value (1, EPERM) that says something else. A job's details give the short
// reason.
TEST(OsErrorText, TheProgramsOwnErrorsReadInItsOwnWordsWithoutANumber) {
    struct Case {
        std::error_code code;
        const char* words;
        const char* reason;
    };
    const Case cases[] = {
        {oversized_file_error(), "The file is too large for what it should hold", "too large for what it should hold"},
        {not_an_ordinary_file_error(), "Not an ordinary file (a pipe, device, socket or folder)",
         "not an ordinary file (a pipe, device, socket or folder)"},
        {another_mount_error(), "Another drive is mounted here", "another drive is mounted here; not removed"},
    };
    for (const Case& c : cases) {
        const OsError error(c.code, "Could not read file", path_from_text("backup_manifest.json"));
        EXPECT_EQ(std::string("Could not read file: ") + c.words + ": backup_manifest.json", error.what());
        EXPECT_EQ(c.reason, failure_reason(error));
    }
}

TEST(OsErrorText, RealFailuresReadInTheSystemsOwnWords) {
    testing::TempDir dir;
    testing::write_file(dir / "file", "not a folder");
    struct Case {
        const char* what;
        std::function<void()> run;
        std::string action;
        int system_code;
        Path named;  // the path the failure names
    };
    std::vector<Case> cases = {
#ifdef _WIN32
        {"a drive that does not exist", [] { ensure_folder(path_from_text("Q:\\backups")); }, "Could not create folder",
         ERROR_PATH_NOT_FOUND, path_from_text("Q:\\backups")},
        {"a file in the way", [&] { ensure_folder(dir / "file"); }, "Could not create folder", ERROR_DIRECTORY,
         dir / "file"},
        // The way ends at the file, which is named.
        {"a file on the way", [&] { ensure_folder(dir / "file/sub/deeper"); }, "Could not create folder",
         ERROR_DIRECTORY, dir / "file"},
        // std::filesystem's own failure, reported in errno values.
        {"a file listed as a folder", [&] { list_folder(dir / "file"); }, "Could not list folder", ERROR_DIRECTORY,
         dir / "file"},
#else
        {"a file in the way", [&] { ensure_folder(dir / "file"); }, "Could not create folder", ENOTDIR, dir / "file"},
        {"a file on the way", [&] { ensure_folder(dir / "file/sub/deeper"); }, "Could not create folder", ENOTDIR,
         dir / "file/sub/deeper"},
        {"a file listed as a folder", [&] { list_folder(dir / "file"); }, "Could not list folder", ENOTDIR,
         dir / "file"},
#endif
    };
#ifdef _WIN32
    ASSERT_EQ(0u, GetLogicalDrives() & (1u << ('Q' - 'A'))) << "drive Q: must not exist for this test";
#endif
    for (const Case& c : cases) {
        try {
            c.run();
            ADD_FAILURE() << c.what << ": no failure";
        } catch (const OsError& error) {
            EXPECT_EQ(c.action + ": " + failure_words(c.system_code) + ": " + path_text(c.named), error.what())
                << c.what;
            EXPECT_EQ(c.system_code, os_error_number(error.code())) << c.what;
        }
    }
}

// A folder another drive is mounted on is no folder in use, though Linux answers EBUSY for
// it: its own error, which no system code matches.
TEST(AnotherMount, IsNoFolderInUse) {
    const std::error_code code = another_mount_error();
    EXPECT_EQ(code, another_mount_error());
    EXPECT_NE(code, std::error_code(EBUSY, std::generic_category()));
    EXPECT_NE(code, std::error_code(1, std::generic_category()));
    EXPECT_FALSE(is_in_use(code));
    EXPECT_FALSE(is_access_denied(code));
}

TEST(NameTaken, TheSystemsCodesForANameInUse) {
    struct Case {
        std::error_code code;
        bool taken;
    };
    const Case cases[] = {
        {{EEXIST, std::generic_category()}, true},
        {{EACCES, std::generic_category()}, false},
        {{ENOENT, std::generic_category()}, false},
        {{EEXIST, std::iostream_category()}, false},
#ifdef _WIN32
        {{ERROR_FILE_EXISTS, std::system_category()}, true},
        {{ERROR_ALREADY_EXISTS, std::system_category()}, true},
        {{ERROR_ACCESS_DENIED, std::system_category()}, false},
        // The Win32 code that shares EEXIST's number means something else.
        {{ERROR_NOT_SAME_DEVICE, std::system_category()}, false},
#else
        {{EEXIST, std::system_category()}, true},
        {{EROFS, std::system_category()}, false},
#endif
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.taken, is_name_taken(c.code)) << c.code.category().name() << " " << c.code.value();
    }
}

}  // namespace
}  // namespace vellmorn
