/*
 * Picks the window's font family and puts it into one style sheet string, assembled from rule
 * fragments. The base rules set font and colours for each kind of widget; label rules that match
 * on a dynamic property then override parts of them. Font lookup goes through QFontDatabase, so
 * the application object must exist first.
 */
#include "app/window_styles.h"

#include <QFontDatabase>
#include <QStringList>

namespace vellmorn {

QString ui_font_family() {
    const QString preferred = QStringLiteral("Segoe UI");
    if (QFontDatabase::families().contains(preferred)) return preferred;
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

QString window_style_sheet(const QString& font_family) {
    // Weight and slant are given everywhere, so that the bold caption of a labelled frame
    // does not pass on to what the frame holds.
    const QString font = QStringLiteral("font-family: \"%1\"; font-size: 9pt;").arg(font_family);
    // The labelled frame takes the font without this addition, as it sets bold itself.
    const QString plain = font + QStringLiteral(" font-weight: normal; font-style: normal;");
    // Only %1 is filled here; each use below fills the remaining %2, giving for instance
    // #main_frame QLabel[vm_style="Header"]. The property test makes such a rule more specific
    // than the plain QLabel rule, so a header gets 13pt bold over the 9pt normal, and keeps the
    // family and background it does not name.
    const QString label = QStringLiteral("#main_frame QLabel[%1=\"%2\"]").arg(QLatin1String(STYLE_PROPERTY));
    return QStringLiteral("#main_frame, #included_content { background: #f4f4f4; }") +
           QStringLiteral("#main_frame QLabel { background: #f4f4f4; color: #111111; %1 }").arg(plain) +
           label.arg(QLatin1String(HEADER_STYLE)) + QStringLiteral(" { font-size: 13pt; font-weight: bold; }") +
           label.arg(QLatin1String(SUBHEADER_STYLE)) + QStringLiteral(" { color: #555555; }") +
           label.arg(QLatin1String(STATUS_STYLE)) + QStringLiteral(" { color: #444444; font-style: italic; }") +
           label.arg(QLatin1String(WARNING_STYLE)) + QStringLiteral(" { color: #a01010; }") +
           QStringLiteral("#main_frame QPushButton { %1 padding: 4px 6px; }").arg(plain) +
           QStringLiteral("#main_frame QLineEdit { padding: 4px; }") +
           QStringLiteral("#main_frame QRadioButton { background: #f4f4f4; color: #111111; %1 }").arg(plain) +
           QStringLiteral("#main_frame QCheckBox { background: #f4f4f4; color: #111111; %1 }").arg(plain) +
           QStringLiteral("#main_frame QProgressBar { min-height: 16px; max-height: 16px; }") +
           // A labelled frame: a thin border with its caption set into the top edge.
           QStringLiteral("#main_frame QGroupBox { background: #f4f4f4; %1 font-weight: bold;"
                          " border: 1px solid #c9c9c9; border-radius: 2px; margin-top: 0.7em; }")
               .arg(font) +
           QStringLiteral("#main_frame QGroupBox::title { color: #111111; background: #f4f4f4;"
                          " subcontrol-origin: margin; left: 8px; padding: 0 2px; }");
}

}  // namespace vellmorn
