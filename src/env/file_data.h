#pragma once
// The file-data layer: what is done with the bytes and the metadata of files that are
// already open. The folder chain (folder_chain.h) opens files by name in its open folders
// and hands them here, to copy one file's bytes into a new file, to compare the bytes of
// two files, and to give a written file the times, permissions or attributes and owner of
// the file it copies. Implemented per system (file_data_posix.cpp, file_data_win32.cpp);
// the comparison is the same on every system (file_data.cpp).
//
// A comparison reads its files through FileReader, and so does a copy through memory: the
// bytes of such a read pass through FileReader::read once each and in order, where the
// checksum a backup set keeps of each file is made without reading the file again. A copy
// in the kernel or by the system's file copy brings no byte into memory: on Windows the
// copy is read once more for its checksum, while it is still in the system's cache.

#include "env/checksum.h"
#include "env/copy_control.h"
#include "env/path.h"
#include "env/path_on_demand.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#ifdef _WIN32
struct _BY_HANDLE_FILE_INFORMATION;
#else
struct stat;
#endif

namespace vellmorn::platform {

// What the system tells of an open file in one call, kept as it gives it, so that no file
// is asked twice for the same and no time is converted on the way: fstat's record on POSIX,
// GetFileInformationByHandle's on Windows.
#ifdef _WIN32
using FileInfo = ::_BY_HANDLE_FILE_INFORMATION;
#else
using FileInfo = struct ::stat;
#endif

// Reads an open file (a file descriptor, on Windows a HANDLE) from where it stands. It
// neither owns nor closes the file, and it refers to the path it names the file by, and to
// the checksum it adds what it reads to when given one, which all outlive it.
class FileReader {
public:
    FileReader(std::intptr_t file, const PathOnDemand& shown, ChecksumMaker* checksum = nullptr)
        : file_(file), shown_(shown), checksum_(checksum) {}

    // Reads into buffer as much as one call of the system gives; 0 at the end of the file.
    // Raises OsError ("Could not read file") when the read fails.
    std::size_t read(std::span<std::byte> buffer) const;

    // Reads until buffer is full or the file ends; gives the number of bytes read.
    std::size_t fill(std::span<std::byte> buffer) const;

    // A reader of the same file that adds what it reads to checksum.
    FileReader adding_to(ChecksumMaker& checksum) const { return {file_, shown_, &checksum}; }

private:
    // One call of the system (file_data_posix.cpp, file_data_win32.cpp).
    std::size_t read_once(std::span<std::byte> buffer) const;

    std::intptr_t file_;
    PathOnDemand shown_;
    ChecksumMaker* checksum_;
};

// The checksum of what is left of file from where it stands, read to its end; control
// hears the bytes and may stop it. Raises OsError when it cannot be read.
Checksum read_checksum(const FileReader& file, const CopyControl& control = {});

// Raises OsError with damaged_in_backup_error() for src when control expects a checksum
// and made is another.
void check_expected_checksum(const CopyControl& control, const Checksum& made, const PathOnDemand& src);

// What a comparison knows before it starts, and what a failure to read means to it.
struct Comparing {
    // Both files' size, when it was read from each and is the same: exactly that many bytes
    // of each are read, with no read more to hear where they end, and a file that ends
    // sooner differs. Without it both files are read to their end.
    std::optional<std::uint64_t> size = std::nullopt;
    // A second file that cannot be read only differs, as a destination about to be replaced
    // does: replacing it says what is wrong with it. Otherwise its failure raises OsError,
    // as the first file's always does.
    bool unreadable_second_differs = false;
};

// Compares files through two buffers that it keeps from one file to the next, read into
// without being filled first: filling two buffers for each small file cost more time than
// comparing it.
class ByteComparer {
public:
    explicit ByteComparer(std::size_t buffer_size);

    // For one file of size bytes: buffers as large as the file, up to a read of 128 KiB.
    static ByteComparer for_file_of(std::uint64_t size);

    // Whether first and second hold the same bytes: read side by side, a buffer of the first
    // and then one of the second, up to the first difference. Before each buffer, control
    // hears whether to stop and raises CopyCancelled then. Raises OsError when the first
    // file cannot be read, and when the second cannot unless comparing lets it only differ.
    bool same_bytes(const FileReader& first, const FileReader& second, const Comparing& comparing,
                    const CopyControl& control = {});

    // Reads file to its end. Raises OsError when it cannot be read.
    void read_to_end(const FileReader& file);

private:
    std::size_t size_;
    std::unique_ptr<std::byte[]> first_;
    std::unique_ptr<std::byte[]> second_;
};

// Copies the bytes of the file open as in, which source tells of as it was opened, from
// its start into the new, empty file open as out; src and dst name them in errors. On
// POSIX a file's holes stay holes, and the kernel copies the bytes where it can
// (copy_file_range) unless control asks for their checksum; elsewhere, and for a
// checksum, the bytes pass through memory, each read once for the copy and the checksum
// (a hole reads as zeros). Gives the checksum when control asks for it. Tells control the
// bytes as they are written (a hole passed over counts as written). Raises OsError when a
// read or a write fails, and CopyCancelled when control asks to stop.
std::optional<Checksum> copy_bytes(std::intptr_t in, const FileInfo& source, std::intptr_t out,
                                   const PathOnDemand& src, const PathOnDemand& dst, const CopyControl& control);

// Whether the file or folder that is given metadata was made by the copy, or stood there
// already and keeps its bytes: one made gets all that differs; one kept is changed only
// where that makes it what a copy would have made.
enum class Target { made, kept };

// Gives the file open as target, a copy of the one source tells of, the metadata a copy
// carries over, setting only what differs from current where that is known. On POSIX the
// owner and permission bits that control's ownership rule gives (without one, source's
// own) and the access and modification times; a folder gets the same but the times. A
// kept file's permission bits change only where the rule's are the source's own, and a
// destination that refuses owners is written without them, the rule hearing of it. On
// Windows a file made gets source's access and modification times and read-only mark (in
// copy_whole_file, where the system's copy was refused); a file kept gets source's
// modification time and the attributes a copy keeps (COPIED_ATTRIBUTES, win32_files.h).
// Raises OsError on any other failure.
void give_metadata(std::intptr_t target, const FileInfo& source, const FileInfo* current, Target target_is,
                   const CopyControl& control, const PathOnDemand& shown);

#ifdef _WIN32

// Copies the file src into the new file temp (both in long form) with the system's file
// copy, which carries over what Windows keeps with a file, telling control its progress;
// where the system's copy is refused access, by the bytes (copy_bytes, give_metadata).
// shown_src and shown_temp name them in errors. Returns false without touching anything
// when temp exists; raises OsError on any other failure, and CopyCancelled when control
// asks to stop, after removing what it wrote.
bool copy_whole_file(const std::wstring& src, const std::wstring& temp, const Path& shown_src, const Path& shown_temp,
                     const CopyControl& control);

#else

// The permission bits to make a copy of source with: those it ends with (but for the
// set-ID bits, which a change of owner would clear) where no one can open it until it is
// complete (an unnamed file) or where it keeps the owner it is made with; else the owner's
// alone until give_metadata gives it its owner.
std::uint32_t creation_mode(const FileInfo& source, bool unnamed, const CopyControl& control);

#endif

}  // namespace vellmorn::platform
