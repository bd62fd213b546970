/*
 * Asks Windows for its own message on an error code, cuts line ends and full stops off its end and
 * returns it as converted text.
 */
#include "support/system_words.h"

#include "env/text.h"

#include <windows.h>

#include <stdexcept>

namespace vellmorn::testing {

std::string failure_words(int code) {
    wchar_t* buffer = nullptr;
    // With ALLOCATE_BUFFER the system reserves the buffer and stores its address in the pointer,
    // hence the cast; LocalFree releases it after the copy.
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    if (length == 0) throw std::runtime_error("the system has no message for " + std::to_string(code));
    std::wstring text(buffer, length);
    LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L'.')) text.pop_back();
    return utf16_to_text(text);
}

}  // namespace vellmorn::testing
