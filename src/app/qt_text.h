#pragma once
// Our text (UTF-8 that may hold lone surrogates, see env/text.h) to QString and back.
// QString::fromUtf8 would turn a lone surrogate into U+FFFD and so lose the file name it
// stands for; going through UTF-16 code units keeps it.

#include <QString>

#include <string>
#include <string_view>

namespace vellmorn {

QString to_qstring(std::string_view text);
std::string from_qstring(const QString& text);

// The text as a wrapping label shows it: a line may also break after a path separator
// and inside any run of characters too long to fit a line, so that a long path or name
// is wrapped rather than cut. The breaks are zero-width spaces.
QString wrappable(const QString& text);

// The text as a dialog shows it: a line that is a path (it begins with "/", "\\" or a
// drive such as "D:\") breaks only after a separator or inside a run of characters too long
// to fit, never at a space or a dot inside a name. The breaks kept out are word joiners, and
// the spaces of such a line are no-break spaces.
QString with_whole_names(const QString& text);

}  // namespace vellmorn
