#pragma once
// Reads a set's manifest into the records the backups write (manifest.h). Sets come from
// this version, from earlier ones and from hand edits, so a member is read on its own: an
// absent member takes its default, and a member of another type takes its default too and
// keeps the failure for the reader that needs it. A confirmation shows what it can read;
// a restore fails only when it reaches the member it cannot use.

#include "backupset/manifest.h"
#include "backupset/profile_scope.h"
#include "env/path.h"

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vellmorn {

// Raised for a manifest that cannot be opened, read or parsed, or whose top level is not
// an object; its message is "Could not read backup manifest.", and its reason says why:
// the system's words, or where the text stops being JSON.
class ManifestError : public std::runtime_error {
public:
    explicit ManifestError(std::string reason);
    const std::string& reason() const { return reason_; }

private:
    std::string reason_;
};

// Raised by ManifestField::checked for a member the manifest holds with another type; its
// message names the member.
class ManifestFieldError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A member as read: its value, or its default when the manifest lacks it or holds it with
// another type. Readers that act on the member take checked(); readers that only show it
// take value.
template <typename T>
struct ManifestField {
    T value{};
    std::string error = {};  // what checked() raises; empty when the member is usable

    const T& checked() const {
        if (!error.empty()) throw ManifestFieldError(error);
        return value;
    }
};

// The members any reader takes from a manifest, of whichever kind of set it records.
struct ReadManifest {
    ManifestField<std::string> backup_type;     // "" when absent
    ManifestField<std::string> created;         // the text as recorded, "" when absent
    ManifestField<ProfileScope> profile_scope;  // current when absent; any text but "all" is current
    ManifestField<std::string> user_profile;    // a Chrome-only set's profile; "" when absent
    // A profile set's records, in the manifest's order; none when absent or an empty object
    // or text. Each entry is read on its own: a profile_name "UnknownProfile" and a
    // profile_path "" when absent, and its error, the first of: not an object, a member of
    // another type, a data_folder that is not a plain folder name. Of the included folders
    // only the six standard names are read (what the set must hold of them); the loose
    // files stay empty: what a set holds is read from its folders and its record.
    ManifestField<std::vector<ManifestField<ProfileRecord>>> source_profiles;
    // The files the backup could not copy, as the backup listed them (their paths where they
    // were read); the texts of "locked_files", anything else there passed over.
    std::vector<std::string> not_copied = {};
};

// Reads a manifest's text; raises ManifestError when it is not JSON or its top level is not
// an object.
ReadManifest parse_manifest(std::string_view text);

// Reads set_folder / MANIFEST_NAME; raises ManifestError as parse_manifest does, and when
// it cannot be opened or read.
ReadManifest read_manifest(const Path& set_folder);

}  // namespace vellmorn
