#include "env/file_in_place.h"

#include "env/errors.h"

#include <cerrno>
#include <filesystem>
#include <fstream>

namespace vellmorn {

void write_into_place(const Path& target, const Path& temporary, std::string_view content, std::string_view action) {
    std::error_code ignored;
    // The stream reports no error code of its own; errno holds what the system said.
    const auto fail = [&] {
        const int error = errno != 0 ? errno : EIO;
        std::filesystem::remove(temporary, ignored);
        throw_os_error(std::error_code(error, std::generic_category()), action, target);
    };
    errno = 0;
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) fail();
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        // Buffered data only reaches the disk on flush; a full disk shows there.
        out.flush();
        if (!out) fail();
        out.close();
        if (!out) fail();
    }
    std::error_code error;
    std::filesystem::rename(temporary, target, error);
    if (error) {
        std::filesystem::remove(temporary, ignored);
        throw_os_error(error, action, target);
    }
}

}  // namespace vellmorn
