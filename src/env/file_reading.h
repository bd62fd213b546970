#pragma once
// Reading a file's bytes without writing anything: the file is opened for reading only
// and shared with other readers, as a copy opens its source, and read through the
// file-data layer's FileReader.

#include "env/file_data.h"
#include "env/folder_chain.h"
#include "env/path.h"
#include "env/path_text.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace vellmorn {

class ReadOnlyFile {
public:
    // The file name of folder, reached from the open folder (so at any depth). Raises
    // OsError when it cannot be opened (missing, denied, in use) or is no regular file: a
    // link is not followed, and a named pipe is not waited on.
    ReadOnlyFile(const platform::FolderChain& folder, const Path& name);
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    // Fills buffer from the current position; gives the number of bytes read, 0 at the
    // end. Raises OsError when the read fails.
    std::size_t read(std::span<std::byte> buffer) { return reader().read(buffer); }

    // The same reads, for a comparison (ByteComparer): a reader that refers to this file
    // and must not outlive it.
    platform::FileReader reader() const { return {handle_, PathOnDemand(folder_, name_)}; }

private:
    // Takes the open handle, checked to be a regular file.
    void adopt(std::intptr_t handle);

    // Its path, for messages only.
    PathText folder_;
    Path name_;
    std::intptr_t handle_ = -1;  // a file descriptor, or on Windows a HANDLE
};

}  // namespace vellmorn
