#include "env/volume_snapshot.h"

#include "env/com_pointer_win32.h"
#include "env/com_security_win32.h"
#include "env/errors.h"
#include "env/platform.h"
#include "env/text.h"
#include "env/win32_files.h"

#include <windows.h>
#include <objbase.h>
#include <vsbackup.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string_view>
#include <thread>

// The requester's side of the Volume Shadow Copy Service. vssapi.dll is loaded only when a
// snapshot is asked for, so that the program starts on a system without it.
//
// A snapshot joins the taking thread to COM's multithreaded apartment and leaves it when it
// goes: it is to be destroyed on the thread that took it.

namespace vellmorn {

namespace {

using namespace std::chrono_literals;

// How long one wait on the service lasts before a stop is looked at again.
constexpr DWORD WAIT_STEP_MS = 250;
// While another program's shadow copies are being made, the service makes none: it is asked
// again after a pause, for a minute at most.
constexpr auto BUSY_PAUSE = 2s;
constexpr auto BUSY_LIMIT = 60s;
constexpr auto STOP_LOOK = 100ms;

using CreateBackupComponents = HRESULT(STDAPICALLTYPE*)(IVssBackupComponents**);
using FreeSnapshotProperties = void(APIENTRY*)(VSS_SNAPSHOT_PROP*);

template <class Interface>
using Com = platform::ComPointer<Interface>;

bool equal_ignoring_case(std::wstring_view a, std::wstring_view b) {
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

// The system's words for an HRESULT on one line without the final full stop; nullopt when it
// has none, as for most of the shadow copy service's own codes.
std::optional<std::string> system_words(HRESULT result) {
    if (HRESULT_FACILITY(result) == FACILITY_WIN32) return os_message(platform::windows_error(HRESULT_CODE(result)));
    wchar_t* buffer = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, static_cast<DWORD>(result), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    if (length == 0) return std::nullopt;
    std::wstring text(buffer, length);
    LocalFree(buffer);
    std::replace_if(text.begin(), text.end(), [](wchar_t c) { return c == L'\r' || c == L'\n'; }, L' ');
    while (!text.empty() && (text.back() == L' ' || text.back() == L'.')) text.pop_back();
    if (text.empty()) return std::nullopt;
    return utf16_to_text(text);
}

// lead, the system's words for result when it has any, and result in hex, which is what
// a person can look up when the words are missing.
std::string described(const std::string& lead, HRESULT result) {
    std::string text = lead;
    if (const std::optional<std::string> words = system_words(result)) text += ": " + *words;
    char number[16];
    std::snprintf(number, sizeof number, "0x%08lX", static_cast<unsigned long>(result));
    return text + " (" + number + ")";
}

SnapshotRefusal refusal_of(HRESULT result) {
    // Wine's service is not implemented; a service switched off cannot be started.
    if (result == E_NOTIMPL || result == HRESULT_FROM_WIN32(ERROR_SERVICE_DISABLED)) {
        return SnapshotRefusal::no_service;
    }
    if (result == VSS_E_VOLUME_NOT_SUPPORTED || result == VSS_E_VOLUME_NOT_SUPPORTED_BY_PROVIDER) {
        return SnapshotRefusal::volume_not_supported;
    }
    return SnapshotRefusal::failed;
}

// Raises SnapshotUnavailable when the call named step failed.
void check(std::string_view step, HRESULT result) {
    if (FAILED(result)) {
        throw SnapshotUnavailable(refusal_of(result),
                                  described("The shadow copy service failed at " + std::string(step), result));
    }
}

bool stop_requested(const CancelFlag* stop) { return stop != nullptr && stop->requested(); }

// Sleeps for length, raising CopyCancelled as soon as a stop is asked for.
void pause(std::chrono::milliseconds length, const CancelFlag* stop) {
    for (auto slept = 0ms; slept < length; slept += STOP_LOOK) {
        if (stop_requested(stop)) throw CopyCancelled();
        std::this_thread::sleep_for(STOP_LOOK);
    }
}

// The final result of an asynchronous call of the service. It is waited for in short steps
// so that a stop is heard; a stop cancels the call and raises CopyCancelled.
HRESULT finish(IVssAsync& async, const CancelFlag* stop) {
    for (;;) {
        if (stop_requested(stop)) {
            async.Cancel();
            throw CopyCancelled();
        }
        const HRESULT waited = async.Wait(WAIT_STEP_MS);
        HRESULT status = S_OK;
        const HRESULT queried = async.QueryStatus(&status, nullptr);
        if (FAILED(queried)) return FAILED(waited) ? waited : queried;
        // Cancelled by someone else: a success code, though nothing was done.
        if (status == VSS_S_ASYNC_CANCELLED) return E_ABORT;
        if (status != VSS_S_ASYNC_PENDING) return status;
    }
}

// Starts an asynchronous call of the service and waits for its final result.
template <class Start>
HRESULT run(Start start, const CancelFlag* stop) {
    Com<IVssAsync> async;
    const HRESULT started = start(async.receive());
    if (FAILED(started)) return started;
    return finish(*async, stop);
}

// attempt's result once the service no longer says that another set of shadow copies is
// being made, or the last one when it still says so after BUSY_LIMIT.
template <class Attempt>
HRESULT when_not_busy(Attempt attempt, const CancelFlag* stop) {
    HRESULT result = attempt();
    for (auto waited = 0s; result == VSS_E_SNAPSHOT_SET_IN_PROGRESS && waited < BUSY_LIMIT; waited += BUSY_PAUSE) {
        pause(BUSY_PAUSE, stop);
        result = attempt();
    }
    return result;
}

// The two functions of vssapi.dll that a requester needs. The library stays loaded for the
// life of the process: the objects it makes run its code.
struct VssApi {
    CreateBackupComponents create = nullptr;
    FreeSnapshotProperties free_properties = nullptr;
    // Why there are none, in plain words; empty when both were found.
    std::string missing;
};

// GetProcAddress gives every function one type; void (*)() stands between it and the
// function's real type, as a pointer of that type claims nothing of its target.
template <class Function>
Function function_of(HMODULE library, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
}

VssApi load_vss_api() {
    VssApi api;
    // Only the system's own copy, never one beside the program or in the current folder.
    const HMODULE library = LoadLibraryExW(L"vssapi.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (library == nullptr) {
        api.missing = "This system has no shadow copy service: vssapi.dll could not be loaded: " +
                      os_message(last_os_error());
        return api;
    }
    api.create = function_of<CreateBackupComponents>(library, "CreateVssBackupComponentsInternal");
    api.free_properties = function_of<FreeSnapshotProperties>(library, "VssFreeSnapshotPropertiesInternal");
    if (api.create == nullptr || api.free_properties == nullptr) {
        api.missing = "This system has no shadow copy service: vssapi.dll lacks the functions of a backup program";
    }
    return api;
}

const VssApi& vss_api() {
    static const VssApi api = load_vss_api();
    return api;
}

// This thread's membership of COM's multithreaded apartment, from which the service is
// called; left when it goes, on the same thread. A thread in it already joins once more.
class MultithreadedApartment {
public:
    MultithreadedApartment() {
        const HRESULT result = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        if (result == RPC_E_CHANGED_MODE) {
            throw SnapshotUnavailable(SnapshotRefusal::failed,
                                      described("The shadow copy service is called from COM's multithreaded "
                                                "apartment, and this thread belongs to a single-threaded one",
                                                result));
        }
        check("CoInitializeEx", result);
    }
    ~MultithreadedApartment() { CoUninitialize(); }
    MultithreadedApartment(const MultithreadedApartment&) = delete;
    MultithreadedApartment& operator=(const MultithreadedApartment&) = delete;
};

bool is_separator(wchar_t c) { return c == L'\\' || c == L'/'; }

// "\\server\share\..." and "\\?\UNC\server\share\..."; "\\?\C:\..." and the devices of
// "\\.\" are no network paths.
bool is_network_path(std::wstring_view text) {
    if (text.size() < 2 || !is_separator(text[0]) || !is_separator(text[1])) return false;
    if (text.size() >= 8 && equal_ignoring_case(text.substr(0, 8), L"\\\\?\\UNC\\")) return true;
    return text.size() < 3 || (text[2] != L'?' && text[2] != L'.');
}

// Where the local volume that path lies on is mounted, with its final backslash ("C:\",
// "D:\Mounted\"); nullopt for a network share and a path on no volume.
std::optional<std::wstring> local_mount_point(const Path& path) {
    const std::wstring& text = path.native();
    if (is_network_path(text)) return std::nullopt;
    // The mount point of a full path is never longer than the path with a final backslash.
    std::vector<wchar_t> mount(std::max<std::size_t>(text.size(), MAX_PATH) + 2, L'\0');
    if (!GetVolumePathNameW(text.c_str(), mount.data(), static_cast<DWORD>(mount.size()))) return std::nullopt;
    std::wstring point(mount.data());
    if (point.empty()) return std::nullopt;
    if (point.back() != L'\\') point.push_back(L'\\');
    // A mapped drive letter stands for a share.
    const UINT type = GetDriveTypeW(point.c_str());
    if (type == DRIVE_REMOTE || type == DRIVE_NO_ROOT_DIR) return std::nullopt;
    return point;
}

// A volume to take a shadow copy of, known by its name ("\\?\Volume{GUID}\"), and the places
// it is mounted at that the live paths lie under.
struct LocalVolume {
    std::wstring name;
    std::vector<std::wstring> mounts;
};

// The distinct local volumes the live paths lie on; a volume mounted at two places is one.
std::vector<LocalVolume> local_volumes(const std::vector<Path>& live) {
    std::vector<LocalVolume> volumes;
    for (const Path& path : live) {
        const std::optional<std::wstring> mount = local_mount_point(path);
        if (!mount) continue;
        // "\\?\Volume{GUID}\" is 49 characters with its end. A volume without a name of its
        // own is known by where it is mounted.
        wchar_t name[MAX_PATH];
        const std::wstring volume_name =
            GetVolumeNameForVolumeMountPointW(mount->c_str(), name, MAX_PATH) ? std::wstring(name) : *mount;
        const auto same = std::find_if(volumes.begin(), volumes.end(), [&](const LocalVolume& volume) {
            return equal_ignoring_case(volume.name, volume_name);
        });
        if (same == volumes.end()) {
            volumes.push_back({volume_name, {*mount}});
        } else if (std::none_of(same->mounts.begin(), same->mounts.end(),
                                [&](const std::wstring& known) { return equal_ignoring_case(known, *mount); })) {
            same->mounts.push_back(*mount);
        }
    }
    return volumes;
}

// One volume's shadow copy: the places the volume is mounted at, and the device through
// which the copy is read ("\\?\GLOBALROOT\Device\HarddiskVolumeShadowCopy3").
struct ShadowCopy {
    std::vector<std::wstring> mounts;
    VSS_ID id = GUID_NULL;
    std::wstring device;
};

class ShadowCopies final : public VolumeSnapshot {
public:
    explicit ShadowCopies(const VssApi& api) : api_(api) {}
    ~ShadowCopies() override;
    ShadowCopies(const ShadowCopies&) = delete;
    ShadowCopies& operator=(const ShadowCopies&) = delete;

    // Asks the service for a shadow copy of each volume. Raises SnapshotUnavailable, or
    // CopyCancelled on a stop; what was begun is undone when the object goes.
    void make(const std::vector<LocalVolume>& volumes, const CancelFlag* stop);

    std::optional<Path> frozen(const Path& live) const override;

private:
    const VssApi& api_;
    // Declared before the components object, so that COM is left only after its release.
    MultithreadedApartment apartment_;
    Com<IVssBackupComponents> components_;
    VSS_ID set_ = GUID_NULL;
    bool set_started_ = false;
    bool prepared_ = false;
    bool made_ = false;
    std::vector<ShadowCopy> copies_;
};

ShadowCopies::~ShadowCopies() {
    // Nothing here can fail in a way that matters: the shadow copies of a backup go with the
    // components object in any case; the calls make them go now and tell the writers.
    if (made_) {
        Com<IVssAsync> async;
        if (SUCCEEDED(components_->BackupComplete(async.receive()))) async->Wait();
    } else if (prepared_) {
        // Writers that prepared for a backup that will not come hear that it ended.
        components_->AbortBackup();
    }
    if (set_started_) {
        LONG deleted = 0;
        VSS_ID not_deleted = GUID_NULL;
        components_->DeleteSnapshots(set_, VSS_OBJECT_SNAPSHOT_SET, TRUE, &deleted, &not_deleted);
    }
}

void ShadowCopies::make(const std::vector<LocalVolume>& volumes, const CancelFlag* stop) {
    check("CoInitializeSecurity", platform::secure_com_calls());
    check("CreateVssBackupComponents", api_.create(components_.receive()));
    check("InitializeForBackup", components_->InitializeForBackup(nullptr));
    check("SetContext", components_->SetContext(VSS_CTX_BACKUP));
    // A copy backup leaves alone what other backup programs have recorded as backed up.
    check("SetBackupState", components_->SetBackupState(false, false, VSS_BT_COPY, false));
    check("GatherWriterMetadata",
          run([this](IVssAsync** async) { return components_->GatherWriterMetadata(async); }, stop));

    check("StartSnapshotSet", when_not_busy([this] { return components_->StartSnapshotSet(&set_); }, stop));
    set_started_ = true;
    for (const LocalVolume& volume : volumes) {
        std::wstring mount = volume.mounts.front();
        ShadowCopy copy{volume.mounts, GUID_NULL, {}};
        const HRESULT added = components_->AddToSnapshotSet(mount.data(), GUID_NULL, &copy.id);
        if (refusal_of(added) == SnapshotRefusal::volume_not_supported) {
            throw SnapshotUnavailable(SnapshotRefusal::volume_not_supported,
                                      described("The volume " + utf16_to_text(mount) + " takes no shadow copies",
                                                added));
        }
        check("AddToSnapshotSet", added);
        copies_.push_back(std::move(copy));
    }

    prepared_ = true;
    check("PrepareForBackup", run([this](IVssAsync** async) { return components_->PrepareForBackup(async); }, stop));
    const auto make_copies = [this, stop] {
        return run([this](IVssAsync** async) { return components_->DoSnapshotSet(async); }, stop);
    };
    check("DoSnapshotSet", when_not_busy(make_copies, stop));

    for (ShadowCopy& copy : copies_) {
        VSS_SNAPSHOT_PROP properties{};
        check("GetSnapshotProperties", components_->GetSnapshotProperties(copy.id, &properties));
        if (properties.m_pwszSnapshotDeviceObject != nullptr) copy.device = properties.m_pwszSnapshotDeviceObject;
        api_.free_properties(&properties);
        if (copy.device.empty()) check("GetSnapshotProperties", VSS_E_OBJECT_NOT_FOUND);
    }
    made_ = true;
}

std::optional<Path> ShadowCopies::frozen(const Path& live) const {
    std::wstring text = live.native();
    std::replace(text.begin(), text.end(), L'/', L'\\');
    // The longest mount point wins: a volume mounted in a folder of another is its own.
    const ShadowCopy* holder = nullptr;
    std::size_t matched = 0;
    for (const ShadowCopy& copy : copies_) {
        for (const std::wstring& mount : copy.mounts) {
            const std::wstring_view root = std::wstring_view(mount).substr(0, mount.size() - 1);
            if (root.size() <= matched || text.size() < root.size()) continue;
            if (text.size() > root.size() && text[root.size()] != L'\\') continue;
            if (!equal_ignoring_case(std::wstring_view(text).substr(0, root.size()), root)) continue;
            holder = &copy;
            matched = root.size();
        }
    }
    if (holder == nullptr) return std::nullopt;
    std::wstring_view rest = std::wstring_view(text).substr(matched);
    while (!rest.empty() && rest.front() == L'\\') rest.remove_prefix(1);
    // The device is the copy's volume; its root needs the backslash after it.
    return Path(holder->device + L"\\" + std::wstring(rest));
}

// The Volume Shadow Copy Service, for an elevated program only.
class ShadowCopyService final : public SnapshotProvider {
public:
    std::unique_ptr<VolumeSnapshot> take(const std::vector<Path>& live, const CancelFlag* stop) const override {
        if (!platform::is_elevated()) {
            throw SnapshotUnavailable(SnapshotRefusal::not_elevated,
                                      "Shadow copies are made only for a program run as administrator.");
        }
        const VssApi& api = vss_api();
        if (!api.missing.empty()) throw SnapshotUnavailable(SnapshotRefusal::no_service, api.missing);
        const std::vector<LocalVolume> volumes = local_volumes(live);
        if (volumes.empty()) {
            throw SnapshotUnavailable(SnapshotRefusal::volume_not_supported,
                                      "None of the folders lies on a local volume; network shares take no shadow "
                                      "copies.");
        }
        auto snapshot = std::make_unique<ShadowCopies>(api);
        snapshot->make(volumes, stop);
        return snapshot;
    }
};

}  // namespace

std::unique_ptr<SnapshotProvider> system_snapshot_provider() { return std::make_unique<ShadowCopyService>(); }

}  // namespace vellmorn
