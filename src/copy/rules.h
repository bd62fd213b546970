#pragma once
// The two rule sets that decide which files and folders take part in a copy:
// `general` for profile data, `chrome` for Chrome's user data.

#include "env/path.h"

#include <array>
#include <string_view>

namespace vellmorn {

enum class CopyMode { general, chrome };

// Names a profile copy leaves out at every depth, compared as Windows compares names.
inline constexpr std::array<std::string_view, 9> EXCLUDED_PROFILE_FILE_NAMES{
    "Thumbs.db",       "NTUSER.DAT",      "ntuser.dat",      "ntuser.ini",     "desktop.ini",
    "NTUSER.DAT.LOG1", "NTUSER.DAT.LOG2", "ntuser.dat.log1", "ntuser.dat.log2"};

inline constexpr std::array<std::string_view, 2> EXCLUDED_PROFILE_DIR_NAMES{"OneDrive", "AppData"};

// Sorted by code point, the order in which Chrome-only manifests list them.
inline constexpr std::array<std::string_view, 20> CHROME_EXCLUDED_DIR_NAMES{"BrowserMetrics",
                                                                            "Cache",
                                                                            "CertificateRevocation",
                                                                            "Code Cache",
                                                                            "Crashpad",
                                                                            "Crowd Deny",
                                                                            "DawnCache",
                                                                            "GPUCache",
                                                                            "GrShaderCache",
                                                                            "MEIPreload",
                                                                            "OnDeviceHeadSuggestModel",
                                                                            "OptimizationHints",
                                                                            "PKIMetadata",
                                                                            "Safe Browsing",
                                                                            "ShaderCache",
                                                                            "Subresource Filter",
                                                                            "TpcdMetadata",
                                                                            "WasmTtsEngine",
                                                                            "ZxcvbnData",
                                                                            "hyphen-data"};

inline constexpr std::array<std::string_view, 5> CHROME_EXCLUDED_FILE_NAMES{"LOCK", "SingletonCookie", "SingletonLock",
                                                                            "SingletonSocket", "lockfile"};

inline constexpr std::array<std::string_view, 3> CHROME_EXCLUDED_FILE_EXTENSIONS{".log", ".temp", ".tmp"};

// Each predicate looks only at the last component of the path.
bool should_skip_general_file(const Path& path);
bool should_skip_general_dir(const Path& path);
bool should_skip_chrome_file(const Path& path);
bool should_skip_chrome_dir(const Path& path);

// The same rules on a bare file or folder name (text form), for the walk's hot path. The
// copy's own temporary files (see partial_file.h) are skipped in every mode.
bool should_skip_file_name(std::string_view name, CopyMode mode);
bool should_skip_dir_name(std::string_view name, CopyMode mode);

}  // namespace vellmorn
