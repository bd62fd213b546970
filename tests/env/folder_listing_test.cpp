// A folder's listing through its chain: every entry once, however often it is listed,
// through whichever chain, and however far the chain went down and came back.

#include "env/folder_chain.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace vellmorn {
namespace {

using testing::TempDir;
using testing::write_file;

std::set<std::string> names_listed(const platform::FolderChain& chain) {
    const auto listing = chain.list();
    EXPECT_TRUE(listing.has_value());
    std::set<std::string> names;
    if (!listing) return names;
    for (const platform::FolderEntry& entry : *listing) {
        EXPECT_TRUE(names.insert(path_text(entry.name)).second) << "listed twice: " << path_text(entry.name);
    }
    return names;
}

TEST(FolderListing, AFolderListsAllItHoldsEachTimeThroughAnyChain) {
    TempDir dir;
    // More than one read of the system's listing holds.
    std::set<std::string> expected;
    for (int i = 0; i < 1500; ++i) {
        const std::string name = "a file with a name long enough to fill the listing " + std::to_string(i) + ".txt";
        write_file(dir / "top" / name, "x");
        expected.insert(name);
    }
    write_file(dir / "top/sub/inner.txt", "y");
    expected.insert("sub");

    platform::FolderChain chain(dir / "top", false);
    EXPECT_EQ(expected, names_listed(chain));
    EXPECT_EQ(expected, names_listed(chain));
    // A chain opened from it after it listed, and it again after that chain listed.
    const auto here = chain.open_here();
    EXPECT_EQ(expected, names_listed(*here));
    EXPECT_EQ(expected, names_listed(chain));
    // Down and back up again.
    chain.enter("sub", false);
    EXPECT_EQ(std::set<std::string>{"inner.txt"}, names_listed(chain));
    chain.leave();
    EXPECT_EQ(expected, names_listed(chain));
}

}  // namespace
}  // namespace vellmorn
