#include "app/message_box_dialogs.h"

#include "app/choice_question.h"
#include "app/qt_text.h"

#include <QFileDialog>
#include <QMessageBox>

#include <utility>

namespace vellmorn {

bool MessageBoxDialogs::ask_yes_no(const std::string& title, const std::string& text, DefaultAnswer default_answer) {
    QMessageBox box(QMessageBox::Question, to_qstring(title), to_qstring(text), QMessageBox::Yes | QMessageBox::No,
                    parent_);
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
    return ask_choice_question(parent_, title, text, choices, picked, default_answer);
}

namespace {

void show_message(QWidget* parent, QMessageBox::Icon icon, const std::string& title, const std::string& text,
                  const std::string& details) {
    QMessageBox box(icon, to_qstring(title), to_qstring(text), QMessageBox::Ok, parent);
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

}  // namespace vellmorn
