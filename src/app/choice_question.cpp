#include "app/choice_question.h"

#include "app/alt_keys.h"
#include "app/qt_text.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace vellmorn {

namespace {

// Where the choices begin to differ, at the start of that word: their Alt keys are looked
// for from there, so that they fall on the words that tell the choices apart ("leave", "copy"
// rather than the "Encrypted files:" they all begin with).
qsizetype first_distinct_word(const QStringList& choices) {
    if (choices.size() < 2) return 0;
    qsizetype shared = 0;
    while (std::all_of(choices.begin(), choices.end(), [&](const QString& choice) {
        return shared < choice.size() && choice[shared] == choices.front()[shared];
    })) {
        ++shared;
    }
    while (shared > 0 && choices.front()[shared - 1].isLetterOrNumber()) --shared;
    return shared;
}

}  // namespace

std::optional<TickedAnswer> ask_choice_question(QWidget* parent, const std::string& title, const std::string& text,
                                                const std::vector<std::string>& choices, std::size_t picked,
                                                const std::vector<std::string>& items, const std::vector<bool>& ticked,
                                                DefaultAnswer default_answer) {
    QDialog dialog(parent);
    dialog.setWindowTitle(to_qstring(title));
    auto* rows = new QVBoxLayout(&dialog);

    // The icon and the text as a question box shows them.
    auto* question_row = new QHBoxLayout;
    auto* icon = new QLabel;
    const int icon_size = dialog.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &dialog);
    icon->setPixmap(dialog.style()->standardIcon(QStyle::SP_MessageBoxQuestion, nullptr, &dialog).pixmap(icon_size));
    icon->setAlignment(Qt::AlignTop);
    question_row->addWidget(icon);
    // Unwrapped, as a message box keeps the lines it is given; the paths in them stay whole.
    auto* label = new QLabel(with_whole_names(to_qstring(text)));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    question_row->addWidget(label, 1);
    rows->addLayout(question_row);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Yes | QDialogButtonBox::No);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Each choice gets an Alt key beside those of Yes and No.
    QSet<QChar> taken;
    for (const QAbstractButton* button : buttons->buttons()) {
        if (const QChar key = alt_key(button->text()); !key.isNull()) taken.insert(key);
    }
    QStringList texts;
    for (const std::string& choice : choices) texts << to_qstring(choice);
    const qsizetype keys_from = first_distinct_word(texts);

    auto* group = new QButtonGroup(&dialog);
    for (std::size_t i = 0; i < choices.size(); ++i) {
        auto* choice = new QRadioButton(with_alt_key(texts[static_cast<qsizetype>(i)], taken, keys_from));
        choice->setChecked(i == picked);
        group->addButton(choice, static_cast<int>(i));
        rows->addWidget(choice);
    }
    // What to restore: a box an item, in two columns where there are many.
    std::vector<QCheckBox*> boxes;
    if (!items.empty()) {
        auto* grid = new QGridLayout;
        grid->setContentsMargins(0, 6, 0, 6);
        const int columns = items.size() > 7 ? 2 : 1;
        for (std::size_t i = 0; i < items.size(); ++i) {
            auto* box = new QCheckBox(with_alt_key(to_qstring(items[i]), taken, 0));
            box->setChecked(i >= ticked.size() || ticked[i]);
            boxes.push_back(box);
            grid->addWidget(box, static_cast<int>(i) / columns, static_cast<int>(i) % columns);
        }
        rows->addLayout(grid);
    }
    rows->addWidget(buttons);
    // Yes and No where the system's labels give them none.
    give_alt_keys(dialog);
    // Once in the dialog, so that the dialog knows it for its default and makes no other
    // button one when it shows.
    buttons->button(default_answer == DefaultAnswer::yes ? QDialogButtonBox::Yes : QDialogButtonBox::No)
        ->setDefault(true);

    if (dialog.exec() != QDialog::Accepted || (!choices.empty() && group->checkedId() < 0)) return std::nullopt;
    TickedAnswer answer{.picked = choices.empty() ? 0 : static_cast<std::size_t>(group->checkedId()), .ticked = {}};
    for (const QCheckBox* box : boxes) answer.ticked.push_back(box->isChecked());
    return answer;
}

}  // namespace vellmorn
