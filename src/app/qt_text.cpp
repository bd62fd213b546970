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

}  // namespace vellmorn
