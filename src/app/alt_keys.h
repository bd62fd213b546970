#pragma once
// Alt keys for the buttons of the dialogs: every button and choice gets a letter of its own,
// underlined in its label, so that each dialog can be answered from the keyboard alone.

#include <QChar>
#include <QSet>
#include <QString>

class QWidget;

namespace vellmorn {

// The letter that the "&" of a button's label marks, in lower case; a null QChar when the
// label marks none ("&&" shows an "&" and marks nothing).
QChar alt_key(const QString& label);

// The label that shows text as it is, with its Alt key on the first letter of a word, from
// position from on, that taken does not hold yet; failing that on any such letter of it,
// and on none when all of them are taken. The letter chosen is added to taken.
QString with_alt_key(const QString& text, QSet<QChar>& taken, qsizetype from = 0);

// Gives every button shown in the dialog that has no Alt key one (with_alt_key), around the
// keys of those that have one.
void give_alt_keys(QWidget& dialog);

}  // namespace vellmorn
