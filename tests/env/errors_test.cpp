#include "env/errors.h"

#include <gtest/gtest.h>

#include <cerrno>
#ifdef _WIN32
#include <windows.h>
#endif

namespace vellmorn {
namespace {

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
