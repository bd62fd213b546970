// File identities: two names of one folder match, two folders do not, and an identity the
// system gives as 0 (some network shares) matches nothing.

#include "copy/copy_types.h"
#include "copy/written_files.h"
#include "env/file_id.h"
#include "env/folder_chain.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace vellmorn {
namespace {

using testing::TempDir;
using testing::write_file;

TEST(FileIdentity, TwoIdentitiesMatchOnlyWhenBothAreKnownAndEqual) {
    struct Case {
        const char* label;
        // The numbers in an id are the volume, then the lower and the upper half of the file's id,
        // as the cases below use them.
        FileId a;
        FileId b;
        bool match;
    };
    const Case cases[] = {
        {"the same file", {7, 42, 0}, {7, 42, 0}, true},
        {"the same 128-bit id", {7, 42, 9}, {7, 42, 9}, true},
        {"another volume", {7, 42, 0}, {8, 42, 0}, false},
        {"ids that differ in the upper half only (ReFS)", {7, 42, 1}, {7, 42, 2}, false},
        {"a known id and 0", {7, 42, 0}, {7, 0, 0}, false},
        {"0 on both sides of one share", {7, 0, 0}, {7, 0, 0}, false},
        {"0 with nothing else", {}, {}, false},
    };
    for (const Case& c : cases) {
        // Compared in both directions, so that equality can't depend on which side holds the
        // unknown id.
        EXPECT_EQ(c.match, c.a == c.b) << c.label;
        EXPECT_EQ(c.match, c.b == c.a) << c.label;
        // Nothing that excludes or remembers by identity is fooled by an unknown one.
        Exclusions excluded;
        excluded.folders.push_back(c.a);
        EXPECT_EQ(c.match, excluded.holds_folder(c.b)) << c.label;
        WrittenFiles written;
        written.add(c.a);
        EXPECT_EQ(c.match, written.holds(c.b)) << c.label;
    }
}

TEST(FileIdentity, AFolderHasOneKnownIdentityHoweverItIsReachedAndItsNeighbourAnother) {
    TempDir dir;
    write_file(dir / "a/file.txt", "a");
    write_file(dir / "b/file.txt", "b");
    platform::FolderChain chain(dir.path(), false);
    chain.enter(Path("a"), false);
    // id() is that of the folder the chain stands in, so it is read between enter and leave. After
    // leave the chain is back at the top, where entry("a") must give the same identity as seen
    // from the parent.
    const FileId a = chain.id();
    const FileId file = chain.stored_file(Path("file.txt")).id;
    chain.leave();
    const std::optional<FileId> a_by_path = file_id(dir / "a");
    const std::optional<FileId> b_by_path = file_id(dir / "b");
    // Both lookups by path must have succeeded before the lines below dereference them.
    ASSERT_TRUE(a_by_path && b_by_path);
    EXPECT_TRUE(a.known());
    EXPECT_EQ(a, *a_by_path);
    EXPECT_EQ(a, *chain.entry(Path("a")).id);
    EXPECT_FALSE(a == *b_by_path);
    // The file's identity taken through the chain must equal the one found by its full path, or
    // files remembered one way would not be recognised the other way.
    EXPECT_EQ(file, *file_id(dir / "a/file.txt"));
}

}  // namespace
}  // namespace vellmorn
