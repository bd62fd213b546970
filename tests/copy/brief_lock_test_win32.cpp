// Files that another program holds for a moment, as a virus scanner holds a new file: the
// copy tries again after a short wait. The test's sleeper stands in for the waits, and
// lets the file go when the case says so.

#include "copy/copy_engine.h"
#include "env/brief_locks.h"
#include "support/temp_dir.h"
#include "tree_helpers.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <string>

namespace vellmorn {
namespace {

using testing::copy_recorded;
using testing::CopyRecord;
using testing::failed_below;
using testing::partial_files_of;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

// A file opened with no sharing at all, until it is let go.
class HeldFile {
public:
    explicit HeldFile(const Path& path)
        : handle_(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~HeldFile() { let_go(); }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    bool held() const { return handle_ != INVALID_HANDLE_VALUE; }
    void let_go() {
        if (held()) CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE handle_;
};

// Counts the waits instead of sleeping; lets the held file go at the wait numbered release_at.
class CountedWaits {
public:
    CountedWaits(HeldFile& held, int release_at) {
        platform::set_lock_sleeper([this, &held, release_at](std::chrono::milliseconds) {
            if (++waits == release_at) held.let_go();
        });
    }
    ~CountedWaits() { platform::set_lock_sleeper({}); }
    CountedWaits(const CountedWaits&) = delete;
    CountedWaits& operator=(const CountedWaits&) = delete;
    int waits = 0;
};

constexpr int NEVER = 0;

struct Case {
    const char* label;
    bool hold_destination;  // else the source
    int release_at;
    bool copied;
};

const Case CASES[] = {
    {"destination let go after the first failure", true, 1, true},
    {"destination held throughout", true, NEVER, false},
    {"source let go after the first failure", false, 1, true},
    {"source held throughout", false, NEVER, false},
};

TEST(BriefLocks, AFileLetGoWithinTheTriesIsCopiedAndOneHeldThroughoutFailsOnceLeavingNoTemporaryFile) {
    for (const Case& c : CASES) {
        TempDir dir;
        write_file(dir / "src/report.docx", "new");
        write_file(dir / "src/other.txt", "other");
        write_file(dir / "dst/report.docx", "old");
        HeldFile held(c.hold_destination ? dir / "dst/report.docx" : dir / "src/report.docx");
        ASSERT_TRUE(held.held()) << c.label;
        const CountedWaits waits(held, c.release_at);

        const CopyRecord record = copy_recorded(dir / "src", dir / "dst");
        held.let_go();

        const std::map<std::string, std::string> expected_failures =
            c.copied ? std::map<std::string, std::string>{}
                     : std::map<std::string, std::string>{{"report.docx", "in use by another program"}};
        EXPECT_EQ(expected_failures, failed_below(record, dir / "src")) << c.label;
        EXPECT_EQ(c.copied ? "new" : "old", read_file(dir / "dst/report.docx")) << c.label;
        EXPECT_EQ("other", read_file(dir / "dst/other.txt")) << c.label;
        EXPECT_TRUE(partial_files_of(dir / "dst", "report.docx").empty()) << c.label;
        // Let go at the first wait, or held through every try.
        EXPECT_EQ(c.copied ? 1 : 4, waits.waits) << c.label;
    }
}

}  // namespace
}  // namespace vellmorn
