// Entries whose data lies only in the cloud, marked as Windows marks them. Wine keeps no
// such attributes: the listing's test seam adds them by name to real files and folders.

#include "copy/copy_engine.h"
#include "copy/count.h"
#include "env/folder_chain.h"
#include "env/listing_seam.h"
#include "support/temp_dir.h"
#include "tree_helpers.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <set>
#include <string>

namespace vellmorn {
namespace {

using testing::copy_recorded;
using testing::CopyRecord;
using testing::failed_below;
using testing::TempDir;
using testing::tree_listing;
using testing::write_file;

// Reparse tags as the system's headers name them.
constexpr std::uint32_t TAG_CLOUD_3 = 0x9000301A;  // IO_REPARSE_TAG_CLOUD_3 (OneDrive)
constexpr std::uint32_t TAG_DEDUP = 0x80000013;    // IO_REPARSE_TAG_DEDUP
constexpr std::uint32_t TAG_SYMLINK = 0xA000000C;  // IO_REPARSE_TAG_SYMLINK
constexpr std::uint32_t PINNED = 0x80000;          // FILE_ATTRIBUTE_PINNED
constexpr std::uint32_t UNPINNED = 0x100000;       // FILE_ATTRIBUTE_UNPINNED

// Marks are matched by name across the whole process, so each test clears them before it adds its
// own and again when it ends.
class ListingAdditions {
public:
    ListingAdditions() { platform::clear_listing_additions(); }
    ~ListingAdditions() { platform::clear_listing_additions(); }
    ListingAdditions(const ListingAdditions&) = delete;
    ListingAdditions& operator=(const ListingAdditions&) = delete;
};

// Both passed_over and listed keep an entry out of the destination. The difference is that a
// listed one is reported as a failure, so the user learns of it, while a passed-over one leaves no
// trace in the record.
enum class Outcome { copied, passed_over, listed };

struct Case {
    const char* name;
    bool folder;
    // Added to the attributes the real entry has, not put in their place.
    std::uint32_t attributes;
    std::uint32_t tag;
    Outcome outcome;
};

// What each marking does to a copy of the entry.
const Case CASES[] = {
    {"plain.txt", false, 0, 0, Outcome::copied},
    {"downloaded.docx", false, FILE_ATTRIBUTE_REPARSE_POINT | PINNED, TAG_CLOUD_3, Outcome::copied},
    {"deduplicated.iso", false, FILE_ATTRIBUTE_REPARSE_POINT, TAG_DEDUP, Outcome::copied},
    {"link.txt", false, FILE_ATTRIBUTE_REPARSE_POINT, TAG_SYMLINK, Outcome::passed_over},
    {"in the cloud.docx", false, FILE_ATTRIBUTE_REPARSE_POINT | UNPINNED | platform::ATTRIBUTE_RECALL_ON_DATA_ACCESS,
     TAG_CLOUD_3, Outcome::listed},
    {"recalled on open.pdf", false, platform::ATTRIBUTE_RECALL_ON_OPEN, 0, Outcome::listed},
    {"offline.dat", false, platform::ATTRIBUTE_OFFLINE, 0, Outcome::listed},
    // A placeholder folder: listing it would fetch its entries from the cloud.
    {"cloud folder", true, FILE_ATTRIBUTE_REPARSE_POINT | platform::ATTRIBUTE_RECALL_ON_OPEN, TAG_CLOUD_3,
     Outcome::listed},
    {"downloaded folder", true, FILE_ATTRIBUTE_REPARSE_POINT | PINNED, TAG_CLOUD_3, Outcome::copied},
};

TEST(OnlineOnly, EachMarkingIsCopiedPassedOverOrListedAndOnlineOnlyIsNeverCounted) {
    const ListingAdditions additions;
    TempDir dir;
    std::set<std::string> expected_copy;
    std::map<std::string, std::string> expected_failures;
    for (const Case& c : CASES) {
        const std::string name = c.name;
        // A folder gets one unmarked file inside, which shows whether the copy went into it. The
        // mark itself goes on the folder's name.
        const std::string file = c.folder ? name + "/inside.txt" : name;
        write_file(dir / "src" / file, name);
        platform::add_to_listing(Path(name), {c.attributes, c.tag});
        // An online-only folder is expected under its own name alone: "cloud folder" fails once,
        // and its inside.txt is not mentioned, since the folder is not opened.
        if (c.outcome == Outcome::listed) expected_failures[name] = "online-only; not downloaded";
        if (c.outcome == Outcome::copied) {
            // Written as tree_listing writes it, with "/" after a folder, so the two sets can be
            // compared directly.
            expected_copy.insert(c.folder ? name + "/" : name);
            if (c.folder) expected_copy.insert(file);
        }
    }

    // Checks first that the marks reach the listing. Without this, a mark that got lost would look
    // like a fault in the copy's rules.
    platform::FolderChain chain(dir / "src", false);
    const auto listing = chain.list();
    ASSERT_TRUE(listing.has_value());
    for (const platform::FolderEntry& entry : *listing) {
        for (const Case& c : CASES) {
            if (entry.name != Path(c.name)) continue;
            EXPECT_EQ(c.outcome == Outcome::listed, entry.online_only()) << c.name;
            // Masked with the expected bits, because the real file or folder brings attributes of
            // its own, such as the directory bit.
            EXPECT_EQ(c.attributes, entry.attributes & c.attributes) << c.name;
            EXPECT_EQ(c.tag, entry.reparse_tag) << c.name;
        }
    }

    const CopyRecord record = copy_recorded(dir / "src", dir / "dst");
    EXPECT_EQ(expected_failures, failed_below(record, dir / "src"));
    // link.txt is in neither expected set, so this comparison and the one before it together prove
    // that it was passed over silently.
    EXPECT_EQ(expected_copy, tree_listing(dir / "dst"));
    // Counted: the plain, downloaded and deduplicated files and the downloaded folder's one.
    EXPECT_EQ(expected_copy.size() - 1, count_files_in_path(dir / "src").files);
}

// The name rule has to come before the online-only check. In the opposite order, desktop.ini would
// be reported as not downloaded although no copy would ever take it.
TEST(OnlineOnly, AFileTheRulesPassOverIsNotListedEither) {
    const ListingAdditions additions;
    TempDir dir;
    write_file(dir / "src/kept.txt", "kept");
    write_file(dir / "src/desktop.ini", "the folder's look");
    platform::add_to_listing(Path("desktop.ini"), {platform::ATTRIBUTE_RECALL_ON_DATA_ACCESS, 0});
    const CopyRecord record = copy_recorded(dir / "src", dir / "dst");
    EXPECT_TRUE(record.failures.empty());
    EXPECT_EQ(std::set<std::string>{"kept.txt"}, tree_listing(dir / "dst"));
}

}  // namespace
}  // namespace vellmorn
