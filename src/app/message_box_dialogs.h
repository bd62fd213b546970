/*
 * Puts questions and messages to the user in modal boxes and hands back plain values, with nullopt
 * where a question that returns an optional got no yes. ask_yes_no blocks in a nested event loop,
 * so code run from that loop can open a second question or call withdraw_question.
 */
#pragma once
// The real dialogs: message boxes and the folder chooser, modal to the window.

#include "app/dialogs.h"

class QMessageBox;
class QWidget;

namespace vellmorn {

class MessageBoxDialogs : public Dialogs {
public:
    explicit MessageBoxDialogs(QWidget* parent) : parent_(parent) {}

    using Dialogs::ask_yes_no;
    using Dialogs::ask_yes_no_ticking;
    bool ask_yes_no(const std::string& title, const std::string& text, DefaultAnswer default_answer) override;
    std::optional<std::size_t> ask_yes_no_choosing(const std::string& title, const std::string& text,
                                                   const std::vector<std::string>& choices, std::size_t picked,
                                                   DefaultAnswer default_answer) override;
    // With neither choices nor items this falls back to ask_yes_no, and a yes returns an empty
    // TickedAnswer.
    std::optional<TickedAnswer> ask_yes_no_ticking(const std::string& title, const std::string& text,
                                                   const std::vector<std::string>& choices, std::size_t picked,
                                                   const std::vector<std::string>& items,
                                                   const std::vector<bool>& ticked,
                                                   DefaultAnswer default_answer) override;
    void show_info(const std::string& title, const std::string& text, const std::string& details) override;
    void show_warning(const std::string& title, const std::string& text, const std::string& details) override;
    void show_error(const std::string& title, const std::string& text, const std::string& details) override;
    // Closes the open yes/no box as if No was pressed, or does nothing when none is open. Of
    // nested questions only the innermost closes.
    void withdraw_question() override;
    std::optional<ScheduleAnswer> ask_schedule(const ScheduleQuestion& question) override;
    // An empty result from the chooser, as on cancel, becomes nullopt.
    std::optional<std::string> choose_folder(const std::string& title, const std::string& initial) override;
    std::optional<std::string> choose_inside(const std::string& title, const std::string& root) override;

private:
    QWidget* parent_;
    // Points at a local of ask_yes_no, which restores the outer question's pointer once exec
    // returns.
    QMessageBox* asking_ = nullptr;  // the yes/no question open now
};

}  // namespace vellmorn
