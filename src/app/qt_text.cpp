#include "app/qt_text.h"

#include "env/text.h"

namespace vellmorn {

QString to_qstring(std::string_view text) {
    const std::wstring units = text_to_utf16(text);
    QString out(static_cast<qsizetype>(units.size()), Qt::Uninitialized);
    for (std::size_t i = 0; i < units.size(); ++i) {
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
        if (c == u'/' || c == u'\\' || run >= LONGEST_RUN) {
            out += ZERO_WIDTH_SPACE;
            run = 0;
        }
    }
    return out;
}

}  // namespace vellmorn
