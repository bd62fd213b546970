/*
 * Converts text between std::string and QString by way of UTF-16 units, and adds invisible
 * characters that steer where a label may break its lines. Those additions are for display only: a
 * path that went through them no longer names the same file.
 */
#include "app/qt_text.h"

#include "env/text.h"

#include <QStringList>

namespace vellmorn {

QString to_qstring(std::string_view text) {
    const std::wstring units = text_to_utf16(text);
    QString out(static_cast<qsizetype>(units.size()), Qt::Uninitialized);
    for (std::size_t i = 0; i < units.size(); ++i) {
        // Copied unit by unit because wchar_t is 32 bits wide on Linux, so the buffer cannot be
        // taken over whole.
        out[static_cast<qsizetype>(i)] = QChar(static_cast<char16_t>(units[i]));
    }
    return out;
}

std::string from_qstring(const QString& text) {
    std::wstring units;
    units.reserve(static_cast<std::size_t>(text.size()));
    for (const QChar c : text) units.push_back(static_cast<wchar_t>(c.unicode()));
    return utf16_to_text(units);
}

QString wrappable(const QString& text) {
    // About a third of a line: long enough to keep words whole, short enough to fit.
    constexpr int LONGEST_RUN = 30;
    constexpr QChar ZERO_WIDTH_SPACE(0x200B);
    QString out;
    out.reserve(text.size() + text.size() / 8);
    int run = 0;
    for (const QChar c : text) {
        out += c;
        if (c.isSpace()) {
            run = 0;
            continue;
        }
        ++run;
        // Never between the two halves of a surrogate pair.
        if (c.isHighSurrogate()) continue;
        // A run of 70 letters gets breaks after 30 and 60. The test is >= because a high surrogate
        // can be the 30th unit; the break then follows its low half, at 31.
        if (c == u'/' || c == u'\\' || run >= LONGEST_RUN) {
            out += ZERO_WIDTH_SPACE;
            run = 0;
        }
    }
    return out;
}

namespace {

// Takes "/home", "\\server" and "C:\x" as paths, but not "C:/x" or a relative path.
bool is_path_line(QStringView line) {
    if (line.startsWith(u'/') || line.startsWith(u"\\\\")) return true;
    return line.size() >= 3 && line[0].isLetter() && line[1] == u':' && line[2] == u'\\';
}

}  // namespace

QString with_whole_names(const QString& text) {
    constexpr int LONGEST_RUN = 30;
    constexpr QChar ZERO_WIDTH_SPACE(0x200B);
    constexpr QChar WORD_JOINER(0x2060);
    constexpr QChar NO_BREAK_SPACE(0x00A0);
    QString out;
    // Each character gains at most one invisible one, so twice the size is enough.
    out.reserve(text.size() * 2);
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0) out += u'\n';
        const QString& line = lines[i];
        if (!is_path_line(line)) {
            out += line;
            continue;
        }
        int run = 0;
        for (qsizetype at = 0; at < line.size(); ++at) {
            const QChar c = line[at];
            // A layout breaks at any space but a no-break one, word joiner or not.
            out += c == u' ' ? NO_BREAK_SPACE : c;
            // Nothing is added after the last character or inside a surrogate pair.
            if (at + 1 == line.size() || c.isHighSurrogate()) continue;
            ++run;
            if (c == u'/' || c == u'\\' || run >= LONGEST_RUN) {
                out += ZERO_WIDTH_SPACE;
                run = 0;
            } else {
                // Joiners leave the zero-width spaces as the only break points: "/a b" may break
                // just after the slash.
                out += WORD_JOINER;
            }
        }
    }
    return out;
}

}  // namespace vellmorn
