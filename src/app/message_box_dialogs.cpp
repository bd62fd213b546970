#include "app/message_box_dialogs.h"

#include "app/alt_keys.h"
#include "app/choice_question.h"
#include "app/inside_chooser.h"
#include "app/schedule_dialog.h"
#include "app/qt_text.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include <utility>

namespace vellmorn {

namespace {

// A message box whose buttons all have Alt keys, "Show Details..." among them.
class KeyedMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override {
        // The box adds its "Show Details..." button as it shows.
        QMessageBox::showEvent(event);
        give_alt_keys(*this);
        for (QAbstractButton* button : buttons()) {
            // The one button that is no standard button is the box's own for the details.
            auto* details = qobject_cast<QPushButton*>(button);
            if (details == nullptr || standardButton(button) != QMessageBox::NoButton || details_keyed_) continue;
            details_keyed_ = true;
            // Pressed, it would take Return for itself as the focused button of a dialog does:
            // Return then hid the details again instead of pressing OK.
            details->setAutoDefault(false);
            // The box names it anew on each press ("Hide Details..."), without a key; queued,
            // so that this comes after that.
            connect(details, &QPushButton::clicked, this, [this] { give_alt_keys(*this); }, Qt::QueuedConnection);
        }
    }

private:
    bool details_keyed_ = false;
};

}  // namespace

bool MessageBoxDialogs::ask_yes_no(const std::string& title, const std::string& text, DefaultAnswer default_answer) {
    KeyedMessageBox box(QMessageBox::Question, to_qstring(title), with_whole_names(to_qstring(text)),
                        QMessageBox::Yes | QMessageBox::No, parent_);
    box.setDefaultButton(default_answer == DefaultAnswer::yes ? QMessageBox::Yes : QMessageBox::No);
    // A question asked while another is open (from a nested event loop) is the one to take away.
    QMessageBox* const outer = std::exchange(asking_, &box);
    const int answer = box.exec();
    asking_ = outer;
    return answer == QMessageBox::Yes;
}

void MessageBoxDialogs::withdraw_question() {
    if (asking_ != nullptr) asking_->done(QMessageBox::No);
}

std::optional<std::size_t> MessageBoxDialogs::ask_yes_no_choosing(const std::string& title, const std::string& text,
                                                                  const std::vector<std::string>& choices,
                                                                  std::size_t picked,
                                                                  DefaultAnswer default_answer) {
    const auto answer = ask_choice_question(parent_, title, text, choices, picked, {}, {}, default_answer);
    if (!answer) return std::nullopt;
    return answer->picked;
}

std::optional<TickedAnswer> MessageBoxDialogs::ask_yes_no_ticking(const std::string& title, const std::string& text,
                                                                  const std::vector<std::string>& choices,
                                                                  std::size_t picked,
                                                                  const std::vector<std::string>& items,
                                                                  const std::vector<bool>& ticked,
                                                                  DefaultAnswer default_answer) {
    // Nothing to pick or tick: the question a message box asks.
    if (choices.empty() && items.empty()) {
        if (!ask_yes_no(title, text, default_answer)) return std::nullopt;
        return TickedAnswer{};
    }
    return ask_choice_question(parent_, title, text, choices, picked, items, ticked, default_answer);
}

namespace {

void show_message(QWidget* parent, QMessageBox::Icon icon, const std::string& title, const std::string& text,
                  const std::string& details) {
    KeyedMessageBox box(icon, to_qstring(title), with_whole_names(to_qstring(text)), QMessageBox::Ok, parent);
    if (!details.empty()) box.setDetailedText(to_qstring(details));
    box.exec();
}

}  // namespace

void MessageBoxDialogs::show_info(const std::string& title, const std::string& text, const std::string& details) {
    show_message(parent_, QMessageBox::Information, title, text, details);
}

void MessageBoxDialogs::show_warning(const std::string& title, const std::string& text, const std::string& details) {
    show_message(parent_, QMessageBox::Warning, title, text, details);
}

void MessageBoxDialogs::show_error(const std::string& title, const std::string& text, const std::string& details) {
    show_message(parent_, QMessageBox::Critical, title, text, details);
}

std::optional<std::string> MessageBoxDialogs::choose_folder(const std::string& title, const std::string& initial) {
    const QString chosen = QFileDialog::getExistingDirectory(parent_, to_qstring(title), to_qstring(initial));
    if (chosen.isEmpty()) return std::nullopt;
    return from_qstring(chosen);
}

std::optional<ScheduleAnswer> MessageBoxDialogs::ask_schedule(const ScheduleQuestion& question) {
    return ask_schedule_in_dialog(parent_, question);
}

std::optional<std::string> MessageBoxDialogs::choose_inside(const std::string& title, const std::string& root) {
    return choose_inside_folder(parent_, title, root);
}

}  // namespace vellmorn
