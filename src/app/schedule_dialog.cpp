/*
 * Builds a modal dialog from the schedule in the question, runs it, and reads the widgets back
 * into the answer. The widgets hold the edits while it is open: they are filled before exec and
 * read after it, while the dialog still stands on the stack. Saving and removing both end in
 * accept, and a flag tells them apart.
 */
#include "app/schedule_dialog.h"

#include "app/alt_keys.h"
#include "app/qt_text.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace vellmorn {

namespace {

// The position is the weekday number in both question and answer: 0 is Monday, 6 is Sunday.
// Another order would make a stored number mean another day.
constexpr const char* WEEKDAYS[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};

// Plain text is forced because QLabel otherwise guesses the format, and a text that looks like
// HTML would be shown as markup.
QLabel* wrapping_label(const std::string& text) {
    auto* label = new QLabel(to_qstring(text));
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

std::optional<ScheduleAnswer> ask_schedule_in_dialog(QWidget* parent, const ScheduleQuestion& question) {
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Schedule"));
    auto* rows = new QVBoxLayout(&dialog);
    rows->addWidget(wrapping_label(question.backup));
    rows->addWidget(wrapping_label(question.now));

    auto* form = new QFormLayout;
    auto* repeat_row = new QHBoxLayout;
    auto* daily = new QRadioButton(QStringLiteral("Every &day"));
    auto* weekly = new QRadioButton(QStringLiteral("Every &week on"));
    auto* group = new QButtonGroup(&dialog);
    group->addButton(daily);
    group->addButton(weekly);
    (question.times.weekly ? weekly : daily)->setChecked(true);
    auto* weekday = new QComboBox;
    weekday->setObjectName(QStringLiteral("schedule_weekday"));
    for (const char* name : WEEKDAYS) weekday->addItem(QString::fromUtf8(name));
    weekday->setCurrentIndex(question.times.weekday);
    weekday->setEnabled(question.times.weekly);
    // The signal tells of changes only, and the starting choice was made before this connection,
    // so the list's first state is set by hand. Choosing daily unchecks weekly through the group
    // and so disables the list.
    QObject::connect(weekly, &QRadioButton::toggled, weekday, &QComboBox::setEnabled);
    repeat_row->addWidget(daily);
    repeat_row->addWidget(weekly);
    repeat_row->addWidget(weekday);
    repeat_row->addStretch(1);
    form->addRow(QStringLiteral("Runs:"), repeat_row);

    auto* time = new QTimeEdit(QTime(question.times.hour, question.times.minute));
    time->setObjectName(QStringLiteral("schedule_time"));
    time->setDisplayFormat(QStringLiteral("HH:mm"));
    auto* at = new QLabel(QStringLiteral("&At:"));
    at->setBuddy(time);
    form->addRow(at, time);

    auto* keep = new QSpinBox;
    keep->setObjectName(QStringLiteral("schedule_keep"));
    // The range comes before the value: a spin box starts with 0 to 99 and would cut a stored 150
    // down to 99.
    keep->setRange(0, 999);
    // 0 shows as "every backup": nothing is deleted.
    keep->setSpecialValueText(QStringLiteral("every backup"));
    keep->setSuffix(QStringLiteral(" backups"));
    keep->setValue(static_cast<int>(question.times.keep));
    auto* keep_label = new QLabel(QStringLiteral("&Keep the newest:"));
    keep_label->setBuddy(keep);
    form->addRow(keep_label, keep);
    rows->addLayout(form);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel);
    QPushButton* save = buttons->addButton(QStringLiteral("&Save Schedule"), QDialogButtonBox::AcceptRole);
    save->setDefault(true);
    bool remove = false;
    if (question.scheduled) {
        QPushButton* removal = buttons->addButton(QStringLiteral("&Remove Schedule"), QDialogButtonBox::DestructiveRole);
        // The destructive role does not emit accepted, so this button closes the dialog itself,
        // after setting the flag that is read once exec returns.
        QObject::connect(removal, &QPushButton::clicked, &dialog, [&dialog, &remove] {
            remove = true;
            dialog.accept();
        });
    }
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    rows->addWidget(buttons);
    // Return saves, whichever button has the focus: neither Cancel nor Remove takes the
    // default when it gets the focus.
    for (QPushButton* button : buttons->findChildren<QPushButton*>()) {
        if (button != save) button->setAutoDefault(false);
    }
    time->setFocus();
    give_alt_keys(dialog);
    dialog.setMinimumWidth(480);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // A removal carries the times as well, and a daily schedule the day left in the disabled list.
    return ScheduleAnswer{.remove = remove,
                          .times = {.weekly = weekly->isChecked(),
                                    .weekday = weekday->currentIndex(),
                                    .hour = time->time().hour(),
                                    .minute = time->time().minute(),
                                    .keep = static_cast<std::size_t>(keep->value())}};
}

}  // namespace vellmorn
