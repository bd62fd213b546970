#include "env/file_data.h"

#include "env/errors.h"
#include "env/win32_files.h"

#include <windows.h>

#include <algorithm>
#include <exception>
#include <optional>
#include <vector>

namespace vellmorn::platform {

std::size_t FileReader::read_once(std::span<std::byte> buffer) const {
    DWORD count = 0;
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), 1u << 30));
    if (!ReadFile(reinterpret_cast<HANDLE>(file_), buffer.data(), wanted, &count, nullptr)) {
        throw_last_os_error("Could not read file", shown_);
    }
    return count;
}

namespace {

// What a copy through memory reads at a time.
constexpr std::size_t MEMORY_CHUNK = std::size_t{1} << 17;

void write_all(HANDLE out, const std::byte* data, DWORD size, const PathOnDemand& dst) {
    while (size > 0) {
        DWORD written = 0;
        if (!WriteFile(out, data, size, &written, nullptr)) throw_last_os_error("Could not write file", dst);
        data += written;
        size -= written;
    }
}

std::uint64_t ticks(const FILETIME& time) {
    return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

void remove_quietly(const std::wstring& path) {
    // A read-only file cannot be deleted until the attribute is gone.
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(path.c_str());
}

// The copy used when the system's file copy is refused access: the bytes, then the times
// and the read-only attribute of the source.
bool copy_content_to_new_file(const std::wstring& src, const std::wstring& temp, const Path& shown_src,
                              const Path& shown_temp, const CopyControl& control) {
    const Handle in(CreateFileW(src.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!in.valid()) throw_last_os_error("Could not open file", shown_src);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(in.get(), &info)) throw_last_os_error("Could not read file", shown_src);

    const HANDLE created =
        CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (created == INVALID_HANDLE_VALUE) {
        if (GetLastError() == ERROR_FILE_EXISTS) return false;
        throw_last_os_error("Could not create file", shown_temp);
    }
    try {
        const Handle out(created);
        const auto in_file = reinterpret_cast<std::intptr_t>(in.get());
        const auto out_file = reinterpret_cast<std::intptr_t>(out.get());
        copy_bytes(in_file, info, out_file, shown_src, shown_temp, control);
        give_metadata(out_file, info, nullptr, Target::made, control, shown_temp);
    } catch (...) {
        remove_quietly(temp);
        throw;
    }
    return true;
}

// What the system's file copy reports to while it copies. A failure of the control (a
// stop asked for) cannot pass through the system's code: it is kept and raised afterwards.
struct CopyProgress {
    const CopyControl& control;
    bool called = false;
    LONGLONG total = 0;
    LONGLONG reported = 0;
    std::exception_ptr failure;
};

DWORD CALLBACK copy_progress_routine(LARGE_INTEGER total, LARGE_INTEGER transferred, LARGE_INTEGER, LARGE_INTEGER,
                                     DWORD, DWORD, HANDLE, HANDLE, LPVOID data) {
    auto& progress = *static_cast<CopyProgress*>(data);
    progress.called = true;
    progress.total = total.QuadPart;
    try {
        const LONGLONG now = transferred.QuadPart;
        if (now > progress.reported) progress.control.copied(static_cast<std::uint64_t>(now - progress.reported));
        progress.reported = std::max(progress.reported, now);
    } catch (...) {
        progress.failure = std::current_exception();
        return PROGRESS_CANCEL;
    }
    return PROGRESS_CONTINUE;
}

// Reports the bytes of a complete copy that its progress routine has not reported yet.
// Some implementations of the system's copy (Wine's) never call that routine: the whole
// size is reported at the end then, and a stop is heard only between files.
void report_rest(const CopyProgress& progress, const std::wstring& temp) {
    if (progress.called) {
        if (progress.total > progress.reported) {
            progress.control.report(static_cast<std::uint64_t>(progress.total - progress.reported));
        }
        return;
    }
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (GetFileAttributesExW(temp.c_str(), GetFileExInfoStandard, &data)) {
        progress.control.report((static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
    }
}

}  // namespace

std::optional<Checksum> copy_bytes(std::intptr_t in, const FileInfo&, std::intptr_t out, const PathOnDemand& src,
                                   const PathOnDemand& dst, const CopyControl& control) {
    std::optional<ChecksumMaker> checksum;
    if (control.makes_checksum()) checksum.emplace();
    const FileReader reader(in, src, checksum ? &*checksum : nullptr);
    const HANDLE to = reinterpret_cast<HANDLE>(out);
    std::vector<std::byte> buffer(MEMORY_CHUNK);
    for (;;) {
        const std::size_t got = reader.read(buffer);
        if (got == 0) break;
        write_all(to, buffer.data(), static_cast<DWORD>(got), dst);
        control.copied(got);
    }
    if (!checksum) return std::nullopt;
    return checksum->finish();
}

void give_metadata(std::intptr_t target, const FileInfo& source, const FileInfo* current, Target target_is,
                   const CopyControl&, const PathOnDemand& shown) {
    const HANDLE file = reinterpret_cast<HANDLE>(target);
    if (target_is == Target::made) {
        if (!SetFileTime(file, nullptr, &source.ftLastAccessTime, &source.ftLastWriteTime)) {
            throw_last_os_error("Could not set times of file", shown);
        }
        if ((source.dwFileAttributes & FILE_ATTRIBUTE_READONLY) == 0) return;
        // Times of zero stay as they are.
        FILE_BASIC_INFO update{};
        update.FileAttributes = FILE_ATTRIBUTE_READONLY;
        if (!SetFileInformationByHandle(file, FileBasicInfo, &update, sizeof update)) {
            throw_last_os_error("Could not set attributes of file", shown);
        }
        return;
    }
    const DWORD attributes = source.dwFileAttributes & COPIED_ATTRIBUTES;
    const bool new_time = current == nullptr || ticks(source.ftLastWriteTime) != ticks(current->ftLastWriteTime);
    const bool new_attributes = current == nullptr || (current->dwFileAttributes & COPIED_ATTRIBUTES) != attributes;
    if (!new_time && !new_attributes) return;
    // Zero leaves a time or the attributes as they are.
    FILE_BASIC_INFO update{};
    if (new_time) {
        update.LastWriteTime.LowPart = source.ftLastWriteTime.dwLowDateTime;
        update.LastWriteTime.HighPart = static_cast<LONG>(source.ftLastWriteTime.dwHighDateTime);
    }
    if (new_attributes) update.FileAttributes = attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL;
    if (!SetFileInformationByHandle(file, FileBasicInfo, &update, sizeof update)) {
        throw_last_os_error("Could not set times of file", shown);
    }
}

bool copy_whole_file(const std::wstring& src, const std::wstring& temp, const Path& shown_src, const Path& shown_temp,
                     const CopyControl& control) {
    // An encrypted file that the destination cannot keep encrypted is written decrypted only
    // when the user agreed (copy_to_new_file refuses it otherwise); unasked the system fails it.
    const DWORD flags = COPY_FILE_FAIL_IF_EXISTS | (control.decrypt ? COPY_FILE_ALLOW_DECRYPTED_DESTINATION : 0);
    CopyProgress progress{.control = control, .called = false, .total = 0, .reported = 0, .failure = nullptr};
    if (CopyFileExW(src.c_str(), temp.c_str(), copy_progress_routine, &progress, nullptr, flags)) {
        report_rest(progress, temp);
        return true;
    }
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return false;
    // The name is fresh, so whatever stands there now is a leftover of this copy.
    remove_quietly(temp);
    if (progress.failure) std::rethrow_exception(progress.failure);
    if (error == ERROR_ACCESS_DENIED) return copy_content_to_new_file(src, temp, shown_src, shown_temp, control);
    throw_os_error(windows_error(error), "Could not copy file", shown_src);
}

}  // namespace vellmorn::platform
