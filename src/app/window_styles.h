#pragma once
// The window's look: the named styles (frames, labels, header, buttons, entries, radio
// buttons, progress bar, labelled frames) as one Qt style sheet.

#include <QString>

namespace vellmorn {

// Values of the "vm_style" property that pick a label's named style.
inline constexpr const char* STYLE_PROPERTY = "vm_style";
inline constexpr const char* HEADER_STYLE = "Header";
inline constexpr const char* SUBHEADER_STYLE = "SubHeader";
inline constexpr const char* STATUS_STYLE = "Status";
// A line that tells of something gone wrong that the person should act on.
inline constexpr const char* WARNING_STYLE = "Warning";

// "Segoe UI" where the system has it, else the system's default sans-serif family.
QString ui_font_family();

// The style sheet for the window. It names the main frame (object name "main_frame") in
// every rule, so that dialogs opened over the window keep their own look.
QString window_style_sheet(const QString& font_family);

}  // namespace vellmorn
