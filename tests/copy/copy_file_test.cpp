/*
 * Checks how one item is copied and how errors are sorted into those that fail a single file and
 * those that stop the copy. The first tests ask fails_one_file and failure_reason directly; the
 * later ones run real copies in a temporary folder and compare the files left there with what the
 * copy told its report. Most go through copy_recorded, which gathers copied files and failures.
 * Two report classes of their own step into a running copy instead: one throws from a callback,
 * the other shortens the source while it is being read.
 */
#include "copy/copy_engine.h"
#include "copy/set_linking.h"
#include "copy/failure_reason.h"
#include "env/errors.h"
#include "env/folder_chain.h"
#include "support/system_words.h"
#include "support/temp_dir.h"
#include "tree_helpers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ios>
#include <optional>
#include <vector>
#include <new>
#include <stdexcept>
#include <string>
#ifdef _WIN32
#include <windows.h>
#endif

namespace vellmorn {
namespace {

using testing::copy_recorded;
using testing::CopyRecord;
using testing::partial_files_of;
using testing::read_file;
using testing::TempDir;
using testing::tree_listing;
using testing::write_file;
namespace fs = std::filesystem;

TEST(FailureReason, OnlySystemErrorsFailOneFile) {
    const Path somewhere = path_from_text("somewhere");
    const auto denied = std::make_error_code(std::errc::permission_denied);
    EXPECT_TRUE(fails_one_file(OsError(denied, "Could not copy file", somewhere)));
    EXPECT_TRUE(fails_one_file(std::system_error(denied)));
    EXPECT_TRUE(fails_one_file(fs::filesystem_error("copy", somewhere, denied)));
    // std::system_error derives from std::runtime_error, so a check for the base class would
    // wrongly accept this one; the narrower type has to decide.
    EXPECT_FALSE(fails_one_file(std::runtime_error("not the system's")));
    EXPECT_FALSE(fails_one_file(std::logic_error("a bug")));
    EXPECT_FALSE(fails_one_file(std::bad_alloc()));
}

TEST(FailureReason, AFullDiskFailsNoSingleFile) {
    const Path somewhere = path_from_text("somewhere");
    const auto full = std::make_error_code(std::errc::no_space_on_device);
    // The same three exception types as in the test above, now with another code: here the code
    // decides, not the type. A full disk would stop the files after this one as well, so it must
    // not pass as the trouble of one file.
    EXPECT_FALSE(fails_one_file(OsError(full, "Could not write file", somewhere)));
    EXPECT_FALSE(fails_one_file(std::system_error(full)));
    EXPECT_FALSE(fails_one_file(fs::filesystem_error("copy", somewhere, full)));
}

TEST(FailureReason, SaysWhyInWords) {
    const Path somewhere = path_from_text("somewhere");
    struct Case {
        std::error_code code;
        std::string reason;
    };
    // Several codes may share one wording, as the first two do. Codes without a wording of their
    // own fall through to the system's message, which the last row covers.
    const Case cases[] = {
        {std::make_error_code(std::errc::permission_denied), "access denied"},
        {std::make_error_code(std::errc::operation_not_permitted), "access denied"},
        {std::make_error_code(std::errc::text_file_busy), "in use by another program"},
        {std::make_error_code(std::errc::no_such_file_or_directory),
         "no longer there (moved or deleted during the copy)"},
        {std::make_error_code(std::errc::not_a_directory), "a file stands where a folder must be"},
        {std::make_error_code(std::errc::is_a_directory), "a folder stands where the file must go"},
        {platform::link_error(), "a link; not followed"},
        {name_collision_error(), "a second name for a file already copied"},
        {not_an_ordinary_file_error(), "not an ordinary file (a pipe, device, socket or folder)"},
        // Anything else in the system's own words: on Windows those of its own code for it.
#ifdef _WIN32
        {std::make_error_code(std::errc::io_error), testing::failure_words(ERROR_IO_DEVICE)},
#else
        {std::make_error_code(std::errc::io_error), "Input/output error"},
#endif
    };
    for (const auto& c : cases) {
        // Only the code shapes the reason: neither the "Could not copy file" text nor the path
        // given to OsError appears in it.
        EXPECT_EQ(c.reason, failure_reason(OsError(c.code, "Could not copy file", somewhere))) << c.code.message();
    }
}

TEST(CopyFile, CreatesParentsAndReplacesAtomically) {
    TempDir dir;
    write_file(dir / "src.txt", "fresh content");
    const CopyRecord fresh = copy_recorded(dir / "src.txt", dir / "a/b/c/copy.txt");
    EXPECT_EQ("fresh content", read_file(dir / "a/b/c/copy.txt"));

    // The old content is longer than the new on purpose: written over in place without being cut,
    // its tail would remain after "fresh content".
    write_file(dir / "a/b/c/copy.txt", "older and much longer content that must not show through");
    const CopyRecord replaced = copy_recorded(dir / "src.txt", dir / "a/b/c/copy.txt");
    EXPECT_EQ("fresh content", read_file(dir / "a/b/c/copy.txt"));
    // The exact listing also proves that no temporary file stays beside the copy after it took the
    // old one's place.
    EXPECT_EQ(std::set<std::string>{"copy.txt"}, tree_listing(dir / "a/b/c"));
    for (const CopyRecord* record : {&fresh, &replaced}) {
        // The report names the source, not the destination, and does so alike for a new file and a
        // replaced one.
        EXPECT_EQ(std::vector<std::string>{path_text(dir / "src.txt")}, record->copied);
        EXPECT_TRUE(record->failures.empty());
    }
}

TEST(CopyFile, AFolderAtTheDestinationFailsTheFileAndStays) {
    TempDir dir;
    write_file(dir / "report.txt", "r");
    write_file(dir / "Documents/other.txt", "o");
    // The destination is taken as the file's own full name. An existing folder there is not a
    // place to copy into, so report.txt must not turn up beside other.txt.
    const CopyRecord record = copy_recorded(dir / "report.txt", dir / "Documents");
    ASSERT_EQ(1u, record.failures.size());
    EXPECT_EQ("a folder stands where the file must go", record.failures[0].reason());
    EXPECT_EQ((std::set<std::string>{"other.txt"}), tree_listing(dir / "Documents"));
}

TEST(CopyFile, SystemFailuresFailTheFileWithItsReason) {
    TempDir dir;
    write_file(dir / "src.txt", "s");
    write_file(dir / "blocker", "a file where a folder must be");
    // No privilege gets around a file where a folder must be.
    for (const Path& dst : {dir / "blocker/sub/src.txt", dir / "blocker/src.txt"}) {
        // The first destination needs a folder made below the file "blocker", the second has
        // "blocker" as its direct parent. Both must end in the same reason, whichever step of the
        // copy runs into it.
        const CopyRecord record = copy_recorded(dir / "src.txt", dst);
        ASSERT_EQ(1u, record.failures.size()) << path_text(dst);
        EXPECT_EQ(dir / "src.txt", record.failures[0].source);
        EXPECT_EQ(dst, record.failures[0].destination);
        EXPECT_EQ("a file stands where a folder must be", record.failures[0].reason());
        EXPECT_TRUE(record.copied.empty());
    }
    EXPECT_EQ("a file where a folder must be", read_file(dir / "blocker"));
}

TEST(CopyFile, NothingThereIsNothingToCopy) {
    TempDir dir;
    const CopyRecord record = copy_recorded(dir / "gone.txt", dir / "out/gone.txt");
    EXPECT_TRUE(record.copied.empty());
    EXPECT_TRUE(record.failures.empty());
    // A missing source must be noticed before the destination's parents are made, or an empty
    // "out" would be left behind.
    EXPECT_FALSE(fs::exists(dir / "out"));
}

// A report that throws: what it throws is no failure of the file and goes to the caller.
class FaultyReport final : public CopyReport {
public:
    void bytes_copied(std::uint64_t) override {}
    void file_copied(const PathOnDemand&, const FileInPlace&) override { throw std::invalid_argument("report fault"); }
    // Reached only if the copy catches the exception thrown above and books it as a failed file;
    // ADD_FAILURE then fails the test, even if the exception is raised later.
    void file_failed(const FailedFile&) override { ADD_FAILURE() << "a fault of the caller is no failed file"; }
};

TEST(CopyFile, OtherFailuresAreRaisedUnchanged) {
    TempDir dir;
    write_file(dir / "src.txt", "s");
    FaultyReport report;
    // The exact type is expected, so wrapping the exception in another on its way out would fail
    // here as well.
    EXPECT_THROW(copy_item(dir / "src.txt", dir / "out.txt", {}, report), std::invalid_argument);
}

// Cuts the last byte off the source whenever the copy tells of its bytes, the first
// `writes` times: another program writing the file while it is copied. (A shorter file
// ends each copy at once; a file that grew would be read on.)
class WritingReport final : public CopyReport {
public:
    WritingReport(Path source, int writes) : source_(std::move(source)), writes_(writes) {}
    void bytes_copied(std::uint64_t) override {
        // Once the count is used up the source stays as it is, so the next try can finish
        // undisturbed.
        if (writes_ == 0) return;
        --writes_;
        std::filesystem::resize_file(source_, std::filesystem::file_size(source_) - 1);
    }
    void file_copied(const PathOnDemand&, const FileInPlace&) override { ++copied; }
    void file_failed(const FailedFile& failure) override { failures.push_back(failure); }

    int copied = 0;
    std::vector<FailedFile> failures;

private:
    Path source_;
    int writes_;
};

TEST(CopyFile, AFileWrittenWhileItIsCopiedIsCopiedAgainAndThenListed) {
    // A file alone goes through a temporary file; one in a folder the copy makes goes
    // straight to its own name where the system allows, unseen until complete, and one in
    // a folder of a set being made under its own name at once: all the same way.
    enum class Into { file_alone, made_folder, set_folder };
    for (const Into into : {Into::file_alone, Into::made_folder, Into::set_folder}) {
        SCOPED_TRACE(static_cast<int>(into));
        TempDir dir;
        const bool alone = into == Into::file_alone;
        // Declared before the options, which hold only a pointer to it, so that it outlives both
        // copies made with them. It stays empty in the other two cases, and the options then carry
        // a null pointer.
        std::optional<SetLinking> linking;
        if (into == Into::set_folder) {
            fs::create_directories(dir / "set");
            linking.emplace(dir / "set", std::nullopt, 0);
        }
        const CopyOptions options{.linking = linking ? &*linking : nullptr, .into_unfinished_set = linking.has_value()};
        // For a set, the place is given as the set's folder and a name within it; otherwise as one
        // whole path. path() gives the full path in either case.
        const auto place = [&](const char* name) {
            return into == Into::set_folder ? CopyPlace(dir / "set", name) : CopyPlace(dir / name);
        };
        // Written during the first copy only: the second copy holds what it became.
        write_file(dir / "tree/once.log", "0123456789");
        write_file(dir / "once.log", "0123456789");
        WritingReport once(alone ? dir / "once.log" : dir / "tree/once.log", 1);
        copy_item(alone ? dir / "once.log" : dir / "tree", alone ? CopyPlace(dir / "out/once.log") : place("made"),
                  options, once);
        // The disturbed first try must not be reported: two tries, yet one file copied.
        EXPECT_EQ(1, once.copied);
        EXPECT_TRUE(once.failures.empty());
        // One byte was cut from the ten, so the copy holds the nine characters the source had when
        // the second try read it.
        EXPECT_EQ("012345678", read_file(alone ? dir / "out/once.log" : place("made").path() / "once.log"));

        // Written during both: listed, and no torn copy stands in its place.
        write_file(dir / "busy/busy.log", "0123456789");
        write_file(dir / "busy.log", "0123456789");
        write_file(dir / "out/busy.log", "the earlier copy");
        // Two cuts spoil both tries: the source shrinks from ten bytes to nine during the first
        // and to eight during the second. The copy then gives up, so a third try would show here
        // as a copied file.
        WritingReport always(alone ? dir / "busy.log" : dir / "busy/busy.log", 2);
        copy_item(alone ? dir / "busy.log" : dir / "busy", alone ? CopyPlace(dir / "out/busy.log") : place("made busy"),
                  options, always);
        EXPECT_EQ(0, always.copied);
        ASSERT_EQ(1u, always.failures.size());
        EXPECT_EQ("changed while it was copied", always.failures[0].reason());
        // A file alone had an earlier copy, which must survive the failure untouched. In the
        // folder cases nothing stood there before, so the new folder remains but must be empty.
        if (alone) {
            EXPECT_EQ("the earlier copy", read_file(dir / "out/busy.log"));
            EXPECT_TRUE(partial_files_of(dir / "out", "busy.log").empty());
        } else {
            EXPECT_TRUE(std::filesystem::is_empty(place("made busy").path()));
        }
    }
}

TEST(CopyFile, LongNamesStillGetTheirTemporaryFile) {
    TempDir dir;
    // The name has 204 characters. Where a name may have 255, that leaves 51 for whatever a
    // temporary name adds, so a long addition would make the copy fail although the file's own
    // name is allowed.
    const std::string name = std::string(200, 'n') + ".txt";
    write_file(dir / name, "long");
    write_file(dir / ("out/" + name), "old");
    EXPECT_EQ(1u, copy_recorded(dir / name, dir / ("out/" + name)).copied.size());
    EXPECT_EQ("long", read_file(dir / ("out/" + name)));
    EXPECT_TRUE(partial_files_of(dir / "out", name).empty());
}

TEST(CopyItem, SingleFileFollowsTheModesFileRule) {
    TempDir dir;
    write_file(dir / "in/desktop.ini", "d");
    write_file(dir / "in/LOCK", "l");
    struct Case {
        const char* name;
        CopyMode mode;
        bool written;
    };
    // The two modes leave out different names, and the rule holds even for a file that is asked
    // for directly rather than met inside a folder.
    const Case cases[] = {{"desktop.ini", CopyMode::general, false},
                          {"desktop.ini", CopyMode::chrome, true},
                          {"LOCK", CopyMode::general, true},
                          {"LOCK", CopyMode::chrome, false}};
    for (const auto& c : cases) {
        // Each mode needs its own folder: in a shared one, the LOCK written by the general case
        // would still be there when the chrome case expects none.
        const Path out = dir / (std::string("out-") + (c.mode == CopyMode::general ? "general" : "chrome"));
        const CopyRecord record = copy_recorded(dir / "in" / c.name, out / c.name, {.mode = c.mode});
        EXPECT_EQ(c.written, fs::exists(out / c.name)) << c.name;
        EXPECT_EQ(c.written ? 1u : 0u, record.copied.size()) << c.name;
        // A file left out by the rule is passed over silently: neither copied nor failed.
        EXPECT_TRUE(record.failures.empty());
    }
}

}  // namespace
}  // namespace vellmorn
