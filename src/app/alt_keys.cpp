/*
 * Reads and assigns the letters that "&" marks in button labels. give_alt_keys first gathers the
 * letters already in use, then has with_alt_key pick a free one for each remaining button, with
 * the taken set carrying the choices from one button to the next.
 */
#include "app/alt_keys.h"

#include <QAbstractButton>
#include <QWidget>

namespace vellmorn {

namespace {

// As a label shows it, with no letter marked.
QString escaped(const QString& text) {
    return QString(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

bool starts_word(const QString& text, qsizetype at) { return at == 0 || !text[at - 1].isLetterOrNumber(); }

}  // namespace

QChar alt_key(const QString& label) {
    // Stops one short of the end, so a lone "&" in last place marks nothing.
    for (qsizetype at = 0; at + 1 < label.size(); ++at) {
        if (label[at] != QLatin1Char('&')) continue;
        if (label[at + 1] != QLatin1Char('&')) return label[at + 1].toLower();
        ++at;  // "&&": an "&" shown
    }
    return {};
}

QString with_alt_key(const QString& text, QSet<QChar>& taken, qsizetype from) {
    const auto free_letter = [&](qsizetype at) {
        return text[at].isLetterOrNumber() && !taken.contains(text[at].toLower());
    };
    qsizetype key = -1;
    for (qsizetype at = from; at < text.size() && key < 0; ++at) {
        if (starts_word(text, at) && free_letter(at)) key = at;
    }
    for (qsizetype at = from; at < text.size() && key < 0; ++at) {
        if (free_letter(at)) key = at;
    }
    if (key < 0) return escaped(text);
    taken.insert(text[key].toLower());
    // With "s" taken, "Save & Exit" gets key 7 and becomes "Save && &Exit". The mark goes in after
    // escaping, or it would be doubled too.
    return escaped(text.left(key)) + QLatin1Char('&') + escaped(text.mid(key));
}

void give_alt_keys(QWidget& dialog) {
    QList<QAbstractButton*> buttons;
    QSet<QChar> taken;
    for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
        // isHidden is false for buttons of a dialog not shown yet, so this works from a
        // constructor.
        if (button->isHidden()) continue;
        if (const QChar key = alt_key(button->text()); !key.isNull()) {
            taken.insert(key);
        } else {
            buttons << button;
        }
    }
    for (QAbstractButton* button : buttons) {
        // Its label marks no letter, so each "&&" in it is an "&" it shows.
        const QString text = QString(button->text()).replace(QStringLiteral("&&"), QStringLiteral("&"));
        button->setText(with_alt_key(text, taken));
    }
}

}  // namespace vellmorn
