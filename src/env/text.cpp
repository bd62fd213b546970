/*
 * Native names become text and back through one strict UTF-8 decoder and one encoder that accepts
 * surrogates. Because the decoder refuses surrogates, next_code_point looks for them separately
 * once it has failed. The loops that read text step with next_code_point and end because it moves
 * pos by at least one byte. No state is kept between calls; the position travels by reference.
 */
#include "env/text.h"

namespace vellmorn {

namespace {

// Length of the valid UTF-8 sequence at bytes[pos], or 0 when none starts there.
// Encoded surrogates are not valid UTF-8 and are rejected, so that they can only
// come from escaped bytes.
std::size_t valid_utf8_length(std::string_view bytes, std::size_t pos, char32_t& cp) {
    // The cast keeps bytes from 0x80 up positive where char is signed. pos must already lie inside
    // bytes, as the first byte is read without a check.
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[pos + i]); };
    const unsigned char b0 = at(0);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    std::size_t len = 0;
    char32_t min = 0;
    // 0xC0 and 0xC1 could only begin overlong forms of ASCII, and bytes from 0xF5 up would pass
    // U+10FFFF, so neither is accepted as a lead byte.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        cp = b0 & 0x1F;
        min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        cp = b0 & 0x0F;
        min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        cp = b0 & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    // Tested before the continuation bytes are read, so a sequence cut off at the end counts as
    // invalid.
    if (pos + len > bytes.size()) return 0;
    for (std::size_t i = 1; i < len; ++i) {
        const unsigned char b = at(i);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    // Well-shaped sequences can still fail here: E0 80 80 gives 0, below the minimum of 0x800, and
    // F4 90 80 80 gives 0x110000. cp has been overwritten by then, so callers use it only when the
    // length is not 0.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

}  // namespace

void append_code_point(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        // Surrogates take this branch like other three-byte values: U+DC80 becomes ED B2 80.
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

char32_t next_code_point(std::string_view text, std::size_t& pos) {
    char32_t cp = 0;
    if (const std::size_t len = valid_utf8_length(text, pos, cp)) {
        pos += len;
        return cp;
    }
    // A generalised-UTF-8 surrogate (ED A0..BF xx).
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
    // The length test comes first because b(1) and b(2) read without a check of their own.
    if (pos + 3 <= text.size() && b(0) == 0xED && b(1) >= 0xA0 && b(1) <= 0xBF &&
        (b(2) & 0xC0) == 0x80) {
        // For ED B2 80 the second byte gives 0x32 << 6 = 0xC80 and the third adds 0, so the result
        // is U+DC80.
        cp = 0xD000 | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
        pos += 3;
        return cp;
    }
    ++pos;
    return 0xFFFD;
}

std::string bytes_to_text(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        char32_t cp = 0;
        if (const std::size_t len = valid_utf8_length(bytes, pos, cp)) {
            out.append(bytes.substr(pos, len));
            pos += len;
        } else {
            // ASCII always decodes, so the byte is at least 0x80 and the result stays within
            // U+DC80..U+DCFF. Each such byte grows to three, which can take out past its reserved
            // size.
            append_code_point(out, 0xDC00 + static_cast<unsigned char>(bytes[pos]));
            ++pos;
        }
    }
    return out;
}

std::string text_to_bytes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t start = pos;
        const char32_t cp = next_code_point(text, pos);
        if (cp >= 0xDC80 && cp <= 0xDCFF && pos - start == 3) {
            out.push_back(static_cast<char>(cp - 0xDC00));
        } else {
            // The source bytes are copied, not encoded again, so a malformed byte stays itself
            // instead of turning into the three bytes of U+FFFD. Surrogates outside the escape
            // range also pass through unchanged.
            out.append(text.substr(start, pos - start));
        }
    }
    return out;
}

std::string utf16_to_text(std::wstring_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        const char32_t u = static_cast<char16_t>(utf16[i]);
        // A high surrogate at the end, or one without a low surrogate after it, falls through and
        // is written alone.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < utf16.size()) {
            const char32_t low = static_cast<char16_t>(utf16[i + 1]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600; the extra ++i steps over the
                // low half.
                append_code_point(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        append_code_point(out, u);
    }
    return out;
}

std::wstring text_to_utf16(std::string_view text) {
    std::wstring out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char32_t cp = next_code_point(text, pos);
        if (cp >= 0x10000) {
            // The reverse of the pairing in utf16_to_text: U+1F600 leaves 0xF600, whose upper bits
            // give D83D and lower ten bits DE00.
            const char32_t v = cp - 0x10000;
            out.push_back(static_cast<wchar_t>(0xD800 + (v >> 10)));
            out.push_back(static_cast<wchar_t>(0xDC00 + (v & 0x3FF)));
        } else {
            out.push_back(static_cast<wchar_t>(cp));
        }
    }
    return out;
}

namespace {

char32_t lower_code_point(char32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 32;  // Latin-1
    if (c >= 0x100 && c <= 0x17F) {                             // Latin Extended-A
        if (c == 0x130) return 'i';
        if (c == 0x178) return 0xFF;
        // Capitals are odd in these two runs and even in the rest of the block, each with its
        // small letter next: 0x139 goes to 0x13A, but 0x100 to 0x101.
        const bool odd_upper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        // 0x138 is even and has no capital or small partner here; without this test it would
        // become 0x139.
        if (c == 0x138 || c == 0x149 || c == 0x17F) return c;
        if (odd_upper) return (c % 2 == 1) ? c + 1 : c;
        return (c % 2 == 0) ? c + 1 : c;
    }
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;  // Greek
    if (c >= 0x410 && c <= 0x42F) return c + 32;                // Cyrillic
    if (c >= 0x400 && c <= 0x40F) return c + 80;
    return c;
}

}  // namespace

std::string lower_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t start = pos;
        const char32_t cp = next_code_point(text, pos);
        // The length tells a malformed byte from a real U+FFFD, which takes three bytes; the
        // malformed one is kept as it is.
        if (cp == 0xFFFD && pos - start == 1) {
            out.push_back(text[start]);
        } else {
            append_code_point(out, lower_code_point(cp));
        }
    }
    return out;
}

}  // namespace vellmorn
