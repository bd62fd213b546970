#pragma once
// Text in this program is UTF-8. File names that are not valid Unicode keep their
// undecodable parts as lone surrogates, encoded the generalised-UTF-8 way (three bytes,
// as UTF-8 would encode the code point): on POSIX each undecodable byte b becomes
// U+DC00 + b (U+DC80..U+DCFF); on Windows an unpaired UTF-16 surrogate stays itself.
// These helpers convert between that text and the platforms' native names.

#include <cstddef>
#include <string>
#include <string_view>

namespace vellmorn {

// POSIX names: bytes to text and back; bytes_to_text(text_to_bytes(t)) == t for every
// text produced by bytes_to_text.
std::string bytes_to_text(std::string_view bytes);
std::string text_to_bytes(std::string_view text);

// Windows names: UTF-16 (possibly with unpaired surrogates) to text and back.
std::string utf16_to_text(std::wstring_view utf16);
std::wstring text_to_utf16(std::string_view text);

// Reads the code point that starts at text[pos] and advances pos past it. Lone
// surrogates come back as themselves; a byte that starts no valid sequence comes back
// as U+FFFD and pos moves by one.
char32_t next_code_point(std::string_view text, std::size_t& pos);

// Appends a code point (surrogates included) in generalised UTF-8.
void append_code_point(std::string& out, char32_t cp);

// Lower-cases a text code point by code point (ASCII, Latin-1, Latin Extended-A,
// Greek and Cyrillic); other characters stay as they are.
std::string lower_text(std::string_view text);

}  // namespace vellmorn
