#include "env/folder_chain.h"

#include "env/brief_locks.h"
#include "env/environment.h"
#include "env/errors.h"
#include "env/file_data.h"
#include "env/listing_seam.h"
#include "env/volume_snapshot.h"
#include "env/win32_files.h"

#include <windows.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

namespace vellmorn::platform {

namespace {

class FindHandle {
public:
    explicit FindHandle(HANDLE handle) : handle_(handle) {}
    ~FindHandle() {
        if (valid()) FindClose(handle_);
    }
    FindHandle(const FindHandle&) = delete;
    FindHandle& operator=(const FindHandle&) = delete;
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

// Folders are held without delete sharing: while a copy is inside one, nobody can rename
// it or put a junction in its place, so the long path that reaches the next name still
// leads through the folders that were checked.
constexpr DWORD FOLDER_SHARING = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr DWORD FOLDER_ACCESS = FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE;

// Symbolic links and junctions (reparse points that name another place) are links; other
// reparse points (cloud files, deduplicated files) hold the data themselves. Windows gives
// every reparse point a tag; Wine lists a Unix symbolic link to a folder, and a folder that
// another Unix file system is mounted on, as a reparse point without one: neither is entered.
bool is_link_tag(DWORD attributes, DWORD tag) {
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && (tag == 0 || IsReparseTagNameSurrogate(tag));
}

// Attributes and reparse tag of an open handle.
FILE_ATTRIBUTE_TAG_INFO tag_info(HANDLE handle, const Path& shown) {
    FILE_ATTRIBUTE_TAG_INFO info{};
    if (!GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &info, sizeof info)) {
        throw_last_os_error("Could not read", shown);
    }
    return info;
}

FileId identity_of(HANDLE handle, const Path& shown) {
    const std::optional<FileId> id = platform::id_of_handle(handle);
    if (!id) throw_last_os_error("Could not read", shown);
    return *id;
}

std::wstring joined(const std::wstring& folder, const Path& name) {
    std::wstring path = folder;
    if (path.empty() || path.back() != L'\\') path.push_back(L'\\');
    return path + name.native();
}

// The path of what handle is open on, without its drive, as the system names it; nullopt
// where the file system tells none.
std::optional<std::wstring> name_of(HANDLE handle) {
    std::vector<std::byte> buffer(sizeof(FILE_NAME_INFO) + MAX_PATH * sizeof(wchar_t));
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto* info = reinterpret_cast<FILE_NAME_INFO*>(buffer.data());
        if (GetFileInformationByHandleEx(handle, FileNameInfo, info, static_cast<DWORD>(buffer.size()))) {
            return std::wstring(info->FileName, info->FileNameLength / sizeof(wchar_t));
        }
        if (GetLastError() != ERROR_MORE_DATA) break;
        // A buffer too short for the name is told its length.
        buffer.resize(sizeof(FILE_NAME_INFO) + info->FileNameLength);
    }
    return std::nullopt;
}

// Whether the entry name of the folder open as folder, itself open as entry, is another
// place than that name. Wine shows a Unix symbolic link as what it leads to, to every call
// on an open handle, even one opened as a reparse point: its attributes, identity and
// reparse data (none) are the target's, and deleting it, by name or by handle, deletes the
// target and leaves the link. Only the handle's name tells: the target's path, where Windows
// gives the path the entry was opened by.
bool leads_elsewhere(HANDLE folder, HANDLE entry, const Path& name) {
    const std::optional<std::wstring> here = name_of(folder);
    const std::optional<std::wstring> there = name_of(entry);
    if (!here || !there) return false;
    const std::wstring own = joined(*here, name);
    return CompareStringOrdinal(there->c_str(), static_cast<int>(there->size()), own.c_str(),
                                static_cast<int>(own.size()), TRUE) != CSTR_EQUAL;
}

// What the listing alone tells of an entry that must not be opened.
EntryKind kind_without_opening(const WIN32_FIND_DATAW& data) {
    return (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EntryKind::folder : EntryKind::file;
}

EntryKind kind_of(const std::wstring& path, const WIN32_FIND_DATAW& data) {
    if (is_link_tag(data.dwFileAttributes, data.dwReserved0)) {
        const Handle target(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        BY_HANDLE_FILE_INFORMATION info{};
        if (target.valid() && GetFileInformationByHandle(target.get(), &info) &&
            (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            return EntryKind::link_to_folder;
        }
        return EntryKind::link_to_other;
    }
    return kind_without_opening(data);
}

// Whether another program holds the file at path open without letting it be deleted or
// renamed: the system refuses to replace such a file as access denied.
bool is_held(const std::wstring& path) {
    const Handle probe(CreateFileW(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                                   nullptr));
    return !probe.valid() && GetLastError() == ERROR_SHARING_VIOLATION;
}

// Raises the error of a call on path; a file still held after the tries names who holds it
// where the system can tell (Windows refuses to replace a held file as access denied).
[[noreturn]] void throw_held(DWORD error, std::string_view action, const Path& shown, const std::wstring& path) {
    const std::error_code code = windows_error(error);
    if (is_in_use(code) || is_access_denied(code)) {
        std::string holders = programs_holding(path);
        if (!holders.empty()) throw HeldFileError(code, action, shown, std::move(holders));
    }
    throw_os_error(code, action, shown);
}

template <typename Folder>
void check_plain(const Path& name, const Folder& folder) {
    if (!is_plain_name(name)) {
        throw_os_error(windows_error(ERROR_INVALID_NAME), "Not a plain name", folder / name);
    }
}

}  // namespace

struct FolderChain::Handles {
    struct Level {
        HANDLE handle;
        FileId id;
        std::size_t length;  // of path at this level
    };
    std::vector<Level> levels;
    std::wstring path;  // long form of the current folder
    // Of the volume the chain is on (it never crosses into another: a mounted drive is a
    // link), learnt when a copy first writes there.
    mutable std::once_flag facts_once;
    mutable std::optional<VolumeFacts> facts;

    ~Handles() {
        for (const Level& level : levels) CloseHandle(level.handle);
    }
    std::wstring child(const Path& name) const { return joined(path, name); }
};

namespace {

const VolumeFacts& facts_of(const FolderChain& folder) {
    const FolderChain::Handles& handles = folder.handles();
    std::call_once(handles.facts_once, [&] {
        if (const VolumeFactsSource* given = volume_facts_source()) handles.facts = given->facts_of(folder.path());
        if (!handles.facts) handles.facts = volume_facts_of_handle(handles.levels.back().handle, handles.path);
    });
    return *handles.facts;
}

}  // namespace

std::error_code link_error() { return std::make_error_code(std::errc::too_many_symbolic_link_levels); }

bool is_plain_name(const Path& name) {
    const std::wstring& text = name.native();
    return !text.empty() && text != L"." && text != L".." && text.find_first_of(L"\\/:") == std::wstring::npos &&
           text.find(L'\0') == std::wstring::npos;
}

FolderChain::FolderChain(const Path& top, bool create) : handles_(std::make_unique<Handles>()), path_(top) {
    if (create) ensure_folder(top);
    std::wstring path = long_path(top);
    const HANDLE handle = CreateFileW(path.c_str(), FOLDER_ACCESS, FOLDER_SHARING, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) throw_last_os_error("Could not open folder", top);
    handles_->levels.push_back({handle, FileId{}, path.size()});
    handles_->path = std::move(path);
    handles_->levels.back().id = identity_of(handle, top);
}

FolderChain::FolderChain(std::unique_ptr<Handles> handles, PathText path)
    : handles_(std::move(handles)), path_(std::move(path)) {}

FolderChain::~FolderChain() = default;

std::unique_ptr<FolderChain> FolderChain::open_here() const {
    HANDLE copy = nullptr;
    const HANDLE process = GetCurrentProcess();
    if (!DuplicateHandle(process, handles_->levels.back().handle, process, &copy, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
        throw_last_os_error("Could not open folder", path_.path());
    }
    auto handles = std::make_unique<Handles>();
    handles->levels.push_back({copy, id(), handles_->path.size()});
    handles->path = handles_->path;
    return std::unique_ptr<FolderChain>(new FolderChain(std::move(handles), path_.as_top()));
}

bool FolderChain::enter(const Path& name, bool create) {
    check_plain(name, path_);
    const Path shown = path_ / name;
    const std::wstring child = handles_->child(name);
    const bool made = create && CreateDirectoryW(child.c_str(), nullptr);
    if (create && !made && GetLastError() != ERROR_ALREADY_EXISTS) {
        if (GetLastError() == ERROR_INVALID_NAME)
            throw_os_error(name_not_allowed_error(), "Could not create folder", shown);
        throw_last_os_error("Could not create folder", shown);
    }
    const HANDLE handle = CreateFileW(child.c_str(), FOLDER_ACCESS, FOLDER_SHARING, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) throw_last_os_error("Could not open folder", shown);
    FileId id{};
    try {
        const FILE_ATTRIBUTE_TAG_INFO info = tag_info(handle, shown);
        if (is_link_tag(info.FileAttributes, info.ReparseTag)) throw_os_error(link_error(), "Will not go through the link", shown);
        if ((info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            throw_os_error(windows_error(ERROR_DIRECTORY), "Could not open folder", shown);
        }
        id = identity_of(handle, shown);
    } catch (...) {
        CloseHandle(handle);
        throw;
    }
    handles_->path = child;
    handles_->levels.push_back({handle, id, child.size()});
    path_.push(name);
    ++depth_;
    return made;
}

void FolderChain::leave() {
    auto& levels = handles_->levels;
    if (levels.size() < 2) return;
    CloseHandle(levels.back().handle);
    levels.pop_back();
    handles_->path.resize(levels.back().length);
    path_.pop();
    --depth_;
}

std::optional<std::vector<FolderEntry>> FolderChain::list() const {
    WIN32_FIND_DATAW data{};
    const std::wstring pattern = handles_->child(Path(L"*"));
    const FindHandle find(FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                           FIND_FIRST_EX_LARGE_FETCH));
    std::vector<FolderEntry> entries;
    if (!find.valid()) {
        // A drive root without entries lists nothing at all, not even "." and "..".
        if (GetLastError() == ERROR_FILE_NOT_FOUND) return entries;
        return std::nullopt;
    }
    do {
        const std::wstring_view name = data.cFileName;
        if (name == L"." || name == L"..") continue;
        Path entry_name(name);
        const ListedAddition added = listing_addition(entry_name);
        data.dwFileAttributes |= added.attributes;
        if (added.reparse_tag != 0) data.dwReserved0 = added.reparse_tag;
        const DWORD tag = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? data.dwReserved0 : 0;
        // A placeholder is not followed even when its tag names another place: opening it
        // could download it.
        FolderEntry entry{std::move(entry_name), EntryKind::file, data.dwFileAttributes, tag};
        entry.kind = entry.online_only() ? kind_without_opening(data) : kind_of(handles_->child(entry.name), data);
        entries.push_back(std::move(entry));
    } while (FindNextFileW(find.get(), &data));
    if (GetLastError() != ERROR_NO_MORE_FILES) return std::nullopt;
    return entries;
}

FileId FolderChain::id() const { return handles_->levels.back().id; }

bool FolderChain::above(const FileId& id) const {
    const auto& levels = handles_->levels;
    return std::any_of(levels.begin(), levels.end() - 1, [&](const Handles::Level& level) { return level.id == id; });
}

bool FolderChain::on_top_mount() const {
    return handles_->levels.back().id.volume == handles_->levels.front().id.volume;
}

Entry FolderChain::entry(const Path& name) const {
    const Path shown = path_ / name;
    const std::wstring child = handles_->child(name);
    const Handle handle(CreateFileW(child.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!handle.valid()) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return {};
        throw_os_error(windows_error(error), "Could not read", shown);
    }
    const FILE_ATTRIBUTE_TAG_INFO info = tag_info(handle.get(), shown);
    EntryState state = is_link_tag(info.FileAttributes, info.ReparseTag)       ? EntryState::link
                       : (info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EntryState::folder
                       : (info.FileAttributes & FILE_ATTRIBUTE_DEVICE) != 0    ? EntryState::other
                                                                               : EntryState::file;
    // Under Wine a Unix link to a folder (or a folder another file system is mounted on)
    // carries the reparse-point mark by name only, never on its handle; a link is the one
    // whose handle names another place.
    if (state == EntryState::folder && (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        const DWORD by_name = GetFileAttributesW(child.c_str());
        if (by_name != INVALID_FILE_ATTRIBUTES && (by_name & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
            leads_elsewhere(handles_->levels.back().handle, handle.get(), name)) {
            state = EntryState::link;
        }
    }
    return {state, identity_of(handle.get(), shown)};
}

std::optional<std::uint64_t> FolderChain::size_of(const Path& name) const {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(handles_->child(name).c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
    return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

FolderChain::StoredFile FolderChain::stored_file(const Path& name) const {
    const Path shown = path_ / name;
    const Handle handle(CreateFileW(handles_->child(name).c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!handle.valid() || !GetFileInformationByHandle(handle.get(), &info))
        throw_last_os_error("Could not read", shown);
    return {identity_of(handle.get(), shown),
            (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow, info.nNumberOfLinks};
}

namespace {

// handle, a file opened for reading, when it is neither a link nor a folder; else it is
// closed and OsError raised.
HANDLE checked_source(HANDLE handle, const Path& src) {
    try {
        const FILE_ATTRIBUTE_TAG_INFO info = tag_info(handle, src);
        if (is_link_tag(info.FileAttributes, info.ReparseTag)) {
            throw_os_error(link_error(), "Will not copy through the link", src);
        }
        if ((info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            throw_os_error(windows_error(ERROR_ACCESS_DENIED), "Could not copy file", src);
        }
    } catch (...) {
        CloseHandle(handle);
        throw;
    }
    return handle;
}

// Opens the file name of folder for reading, never through a link. Held without delete
// sharing, so that the file checked here is the one read or copied and cannot be swapped
// for a link meanwhile.
HANDLE open_source(const FolderChain& folder, const Path& name) {
    const Path src = folder.path() / name;
    check_plain(name, folder.path());
    const std::wstring path = folder.handles().child(name);
    HANDLE handle = INVALID_HANDLE_VALUE;
    for (unsigned attempt = 0; handle == INVALID_HANDLE_VALUE; ++attempt) {
        handle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                             FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        const DWORD error = GetLastError();
        if (handle == INVALID_HANDLE_VALUE && !wait_out_brief_lock(attempt, error, false)) {
            throw_held(error, "Could not open file", src, path);
        }
    }
    return checked_source(handle, src);
}

// What changes when a file is written: its size, modification and change times.
struct FileState {
    LONGLONG size;
    LONGLONG written;
    LONGLONG changed;
    friend bool operator==(const FileState&, const FileState&) = default;
};

// The attributes of the open file name, with what the listing's test seam adds to its name.
DWORD source_attributes(HANDLE file, const Path& name, const Path& shown) {
    return tag_info(file, shown).FileAttributes | listing_addition(name).attributes;
}

std::int64_t file_time(const FILETIME& time) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

FileState file_state(HANDLE file, const Path& shown) {
    FILE_BASIC_INFO basic{};
    FILE_STANDARD_INFO standard{};
    if (!GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic) ||
        !GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof standard)) {
        throw_last_os_error("Could not read file", shown);
    }
    return {standard.EndOfFile.QuadPart, basic.LastWriteTime.QuadPart, basic.ChangeTime.QuadPart};
}

}  // namespace

std::intptr_t open_for_reading(const FolderChain& folder, const Path& name) {
    return reinterpret_cast<std::intptr_t>(open_source(folder, name));
}

bool keep_if_identical(const FolderChain& from, const Path& name, const FolderChain& to, const Path& to_name,
                       const CopyControl& control) {
    const Path src = from.path() / name;
    const Path dst = to.path() / to_name;
    const Handle in(open_source(from, name));
    const Handle existing(CreateFileW(to.handles().child(to_name).c_str(), GENERIC_READ | FILE_WRITE_ATTRIBUTES,
                                      FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    // What cannot be opened here is replaced as usual, which says what is wrong.
    if (!existing.valid()) return false;
    BY_HANDLE_FILE_INFORMATION source{};
    BY_HANDLE_FILE_INFORMATION current{};
    if (!GetFileInformationByHandle(in.get(), &source)) throw_last_os_error("Could not read file", src);
    const DWORD not_plain = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
    // A file with other names is replaced, never changed in place: its attributes and times
    // are those of every name.
    if (!GetFileInformationByHandle(existing.get(), &current) || (current.dwFileAttributes & not_plain) != 0 ||
        source.nFileSizeHigh != current.nFileSizeHigh || source.nFileSizeLow != current.nFileSizeLow ||
        current.nNumberOfLinks > 1) {
        return false;
    }
    const std::uint64_t size = (static_cast<std::uint64_t>(source.nFileSizeHigh) << 32) | source.nFileSizeLow;
    // A file restored from a set is checked as it is read: the same bytes may be damaged.
    std::optional<ChecksumMaker> checksum;
    if (control.expected_checksum) checksum.emplace();
    const FileReader first(reinterpret_cast<std::intptr_t>(in.get()), src, checksum ? &*checksum : nullptr);
    // Read to their ends: a source that grew since its size was read differs.
    if (!ByteComparer::for_file_of(size).same_bytes(first,
                                                    FileReader(reinterpret_cast<std::intptr_t>(existing.get()), dst),
                                                    {.unreadable_second_differs = true}, control)) {
        return false;
    }
    if (checksum) check_expected_checksum(control, checksum->finish(), src);
    // A FAT drive keeps times to 2 seconds: a time it rounded is the source's own.
    if (facts_of(to).same_time(file_time(source.ftLastWriteTime), file_time(current.ftLastWriteTime))) {
        current.ftLastWriteTime = source.ftLastWriteTime;
    }
    // Where the time or attributes cannot be set here, the file is replaced instead.
    try {
        give_metadata(reinterpret_cast<std::intptr_t>(existing.get()), source, &current, Target::kept, control, dst);
    } catch (const OsError&) {
        return false;
    }
    control.report(size);
    return true;
}

namespace {

std::int64_t ticks(const LARGE_INTEGER& time) { return time.QuadPart; }

// The facts of the file open as handle; nullopt when it is not a plain file.
std::optional<FileFacts> facts_of_handle(HANDLE handle, const Path& shown) {
    FILE_BASIC_INFO basic{};
    if (!GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic)) {
        throw_last_os_error("Could not read", shown);
    }
    if ((basic.FileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) !=
        0) {
        return std::nullopt;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info)) throw_last_os_error("Could not read", shown);
    // What a copy carries over; the archive mark is the system's own business.
    constexpr DWORD KEPT =
        FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    return FileFacts{
        .id = FileId{info.dwVolumeSerialNumber,
                     (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow},
        .size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow,
        .modified = ticks(basic.LastWriteTime),
        .changed = ticks(basic.ChangeTime),
        .permissions = basic.FileAttributes & KEPT,
    };
}

// The checksum of the new copy at path (shown as shown); its bytes were told to control as
// they were copied, and are not told again.
Checksum checksum_of_copy(const std::wstring& path, const Path& shown, const CopyControl& control) {
    const Handle copy(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!copy.valid()) throw_last_os_error("Could not read file", shown);
    CopyControl unheard = control;
    unheard.observer = nullptr;
    return read_checksum(FileReader(reinterpret_cast<std::intptr_t>(copy.get()), PathOnDemand(shown)), unheard);
}

// The file a copy reads, open and held, and its path for the system's copy; read through a
// snapshot, what the copy learns of its live file (facts_through_snapshot).
struct SourceRead {
    Handle held;
    std::wstring path;
    std::optional<FileFacts> learnt;
};

// The file name of from, or what control's snapshot shows of it. The live file is opened
// first all the same: the snapshot serves only a file this account may read. One that
// another program holds open is in use, not refused: the system checks access before it
// checks sharing.
SourceRead open_for_copy(const FolderChain& from, const Path& name, const CopyControl& control) {
    const Path src = from.path() / name;
    const std::optional<Path> frozen = control.snapshot ? control.snapshot->frozen(src) : std::nullopt;
    if (!frozen) return {Handle(open_source(from, name)), from.handles().child(name), std::nullopt};
    try {
        const Handle live(open_source(from, name));
    } catch (const OsError& error) {
        if (!is_in_use(error.code())) throw;
    }
    // Its facts through a handle that asks for no data, which no program's sharing refuses.
    const Handle live(CreateFileW(from.handles().child(name).c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!live.valid()) throw_last_os_error("Could not read", src);
    const std::optional<FileFacts> live_facts = facts_of_handle(live.get(), src);
    if (!live_facts) throw_os_error(not_an_ordinary_file_error(), "Could not copy file", src);
    std::wstring path = long_path(*frozen);
    HANDLE opened = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (opened == INVALID_HANDLE_VALUE) throw_last_os_error("Could not open the shadow copy of file", src);
    Handle held(checked_source(opened, src));
    const std::optional<FileFacts> frozen_facts = facts_of_handle(held.get(), src);
    if (!frozen_facts) throw_os_error(not_an_ordinary_file_error(), "Could not copy file", src);
    return {std::move(held), std::move(path),
            facts_through_snapshot(*live_facts, *frozen_facts, control.snapshot->keeps_change_times())};
}

}  // namespace

NewFile copy_to_new_file(const FolderChain& from, const Path& name, const FolderChain& to, const Path& temp,
                         const CopyControl& control) {
    const Path src = from.path() / name;
    const SourceRead read = open_for_copy(from, name, control);
    const Handle& held = read.held;
    const std::wstring& source = read.path;
    // Read before the copy, so that the copy can only be newer than what it tells.
    std::optional<FileFacts> facts = read.learnt;
    if (control.learn_source && !facts) facts = facts_of_handle(held.get(), src);
    const FileState before = file_state(held.get(), src);
    // Too large for FAT32: Windows would say the drive is full, which ends the whole copy,
    // where this file alone fails. Encrypted: the system's copy would write it decrypted.
    const bool encrypted = (source_attributes(held.get(), name, src) & FILE_ATTRIBUTE_ENCRYPTED) != 0;
    if (const std::error_code refused =
            why_it_cannot_go(static_cast<std::uint64_t>(before.size), encrypted && !control.decrypt, facts_of(to))) {
        throw_os_error(refused, "Could not copy file", src);
    }
    const std::wstring target = to.handles().child(temp);
    if (!copy_whole_file(source, target, src, to.path() / temp, control)) return {};
    // Written meanwhile (its change time moves with any write, even one that puts the
    // modification time back): the copy may hold part old, part new.
    const auto remove_copy = [&] {
        SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(target.c_str());
    };
    if (file_state(held.get(), src) != before) {
        remove_copy();
        throw_os_error(changed_while_copied_error(), "Could not copy file", src);
    }
    // The system's copy brings no byte into memory, and carries over what a copy through
    // memory would lose (a file's other streams): the checksum is made of the copy, read
    // once more while the system still has it in its cache.
    std::optional<Checksum> checksum;
    if (control.makes_checksum()) {
        try {
            checksum = checksum_of_copy(target, to.path() / temp, control);
            check_expected_checksum(control, *checksum, PathOnDemand(src));
        } catch (...) {
            remove_copy();
            throw;
        }
    }
    // The copy's identity is learnt only once it has its name (the caller renames it).
    return {.written = true, .learnt = {.source = facts, .copy = std::nullopt, .checksum = checksum}};
}

// Windows writes no file without a name.
std::optional<NewFile> copy_to_own_name(const FolderChain&, const Path&, const FolderChain&, const Path&, Unfinished,
                                        const CopyControl&) {
    return std::nullopt;
}

std::string file_system_of(const FolderChain& folder) { return facts_of(folder).file_system; }

Checksum checksum_of_file(const FolderChain& folder, const Path& name, const CopyControl& control) {
    const Handle file(open_source(folder, name));
    return read_checksum(FileReader(reinterpret_cast<std::intptr_t>(file.get()), PathOnDemand(folder.path() / name)),
                         control);
}

void give_folder_metadata(const FolderChain& from, const FolderChain& made, const CopyControl&) {
    FILE_BASIC_INFO source{};
    if (!GetFileInformationByHandleEx(from.handles().levels.back().handle, FileBasicInfo, &source, sizeof source)) {
        throw_last_os_error("Could not read folder", from.path());
    }
    const DWORD kept = source.FileAttributes & COPIED_ATTRIBUTES;
    if (kept == 0) return;
    const Handle folder(CreateFileW(made.handles().path.c_str(), FILE_WRITE_ATTRIBUTES, FOLDER_SHARING, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    // Times of zero stay as they are.
    FILE_BASIC_INFO update{};
    update.FileAttributes = kept;
    if (!folder.valid() || !SetFileInformationByHandle(folder.get(), FileBasicInfo, &update, sizeof update)) {
        throw_last_os_error("Could not set the attributes of folder", made.path());
    }
}

void check_replaceable(const FolderChain& folder, const Path& name) {
    const Path shown = folder.path() / name;
    const DWORD attributes = GetFileAttributesW(folder.handles().child(name).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return;
    // The system's own copy refuses to overwrite such files; so does this program.
    if ((attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0) {
        throw_os_error(windows_error(ERROR_ACCESS_DENIED), "Could not replace file", shown);
    }
}

void replace_file(const FolderChain& folder, const Path& from, const Path& to) {
    const std::wstring target = folder.handles().child(to);
    for (unsigned attempt = 0;; ++attempt) {
        if (MoveFileExW(folder.handles().child(from).c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) return;
        // from is this program's own new file: access denied on it is a scanner's brief hold too.
        const DWORD error = GetLastError();
        if (!wait_out_brief_lock(attempt, error, true)) {
            throw_held(error == ERROR_ACCESS_DENIED && is_held(target) ? ERROR_SHARING_VIOLATION : error,
                       "Could not replace file", folder.path() / to, target);
        }
    }
}

void remove_file_quietly(const FolderChain& folder, const Path& name) {
    const std::wstring path = folder.handles().child(name);
    // A read-only file cannot be deleted until the attribute is gone.
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(path.c_str());
}

namespace {

// Raises OsError when the entry at path (name in folder) must stay: under Wine a Unix link,
// whose removal would remove what it leads to instead, and a folder on another volume than
// folder (under Wine one that another Unix file system is mounted on).
void check_removable(const FolderChain& folder, const Path& name, const std::wstring& path, bool is_folder,
                     const Path& shown) {
    const Handle entry(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    // What cannot be opened is left to the removal, which says why it fails.
    if (!entry.valid()) return;
    if (leads_elsewhere(folder.handles().levels.back().handle, entry.get(), name)) {
        throw_os_error(link_error(), "Will not remove through the link", shown);
    }
    if (!is_folder) return;
    const std::optional<FileId> id = id_of_handle(entry.get());
    if (id && id->volume != folder.id().volume) {
        throw_os_error(another_mount_error(), "Will not remove what is mounted on", shown);
    }
}

}  // namespace

void remove_entry(const FolderChain& folder, const Path& name) {
    const Path shown = folder.path() / name;
    check_plain(name, folder.path());
    const std::wstring path = folder.handles().child(name);
    // The entry's own attributes: a link to a folder (or a junction) is removed as a folder,
    // which removes the link alone.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) throw_last_os_error("Could not remove", shown);
    const bool is_folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    check_removable(folder, name, path, is_folder, shown);
    const bool read_only = !is_folder && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    constexpr DWORD SETTABLE = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED |
                               FILE_ATTRIBUTE_OFFLINE | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM |
                               FILE_ATTRIBUTE_TEMPORARY;
    if (read_only) {
        const DWORD writable = attributes & SETTABLE & ~FILE_ATTRIBUTE_READONLY;
        SetFileAttributesW(path.c_str(), writable != 0 ? writable : FILE_ATTRIBUTE_NORMAL);
    }
    if (is_folder ? RemoveDirectoryW(path.c_str()) : DeleteFileW(path.c_str())) return;
    const DWORD error = GetLastError();
    if (read_only) SetFileAttributesW(path.c_str(), attributes & SETTABLE);
    throw_os_error(windows_error(error), is_folder ? "Could not remove folder" : "Could not remove file", shown);
}

// Windows compares names without letter case unless a folder is set otherwise (for Linux
// tools), which no profile folder is.
bool names_fold_case(const FolderChain&) { return true; }

}  // namespace vellmorn::platform

namespace vellmorn::platform {

std::optional<FileFacts> file_facts(const FolderChain& folder, const Path& name) {
    const Path shown = folder.path() / name;
    const Handle handle(CreateFileW(folder.handles().child(name).c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!handle.valid()) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return std::nullopt;
        throw_os_error(windows_error(error), "Could not read", shown);
    }
    return facts_of_handle(handle.get(), shown);
}

std::error_code link_file(const FolderChain& from, const Path& name, const FolderChain& to, const Path& to_name) {
    check_plain(name, from.path());
    check_plain(to_name, to.path());
    if (CreateHardLinkW(to.handles().child(to_name).c_str(), from.handles().child(name).c_str(), nullptr)) return {};
    return windows_error(GetLastError());
}

bool links_unsupported(std::error_code code) {
    if (code.category() != std::system_category()) return false;
    // FAT and exFAT answer ERROR_INVALID_FUNCTION, some shares ERROR_NOT_SUPPORTED; another
    // volume ERROR_NOT_SAME_DEVICE.
    const auto error = static_cast<DWORD>(code.value());
    return error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED || error == ERROR_NOT_SAME_DEVICE ||
           error == ERROR_INVALID_PARAMETER;
}

std::optional<LinkRefusal> link_refusal(std::error_code code, const FolderChain&, const Path&, const FolderChain&) {
    if (links_unsupported(code)) return LinkRefusal::drive_cannot_link;
    // A drive without links answers otherwise (above): a link is denied for want of the
    // right to write the file's attributes, which a file another account made there need
    // not give this one.
    if (code.category() == std::system_category() && code.value() == ERROR_ACCESS_DENIED) {
        return LinkRefusal::other_account;
    }
    return std::nullopt;
}

}  // namespace vellmorn::platform
