#pragma once
// Dialogs for the window tests: answers come from queues, and every dialog shown is
// recorded with its kind, title and text (for a folder chooser, the initial folder), a
// question with its default answer.

#include "app/dialogs.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vellmorn::testing {

struct ShownDialog {
    // "question", "info", "warning", "error", "folder", "inside" or "schedule" (its text: the
    // backup and the schedule now, a line each)
    std::string kind;
    std::string title;
    std::string text;
    std::string details = {};               // behind "Show Details..." of an information, warning or error dialog
    std::vector<std::string> choices = {};  // offered below a question's text
    std::size_t picked = 0;                             // the choice picked at the start
    DefaultAnswer default_answer = DefaultAnswer::yes;  // of a question: the answer Return gives
    std::vector<std::string> items = {};                // to tick, below a question's choices
    friend bool operator==(const ShownDialog&, const ShownDialog&) = default;
};

// Failure messages of QCOMPARE on recorded dialogs (found by argument-dependent lookup).
char* toString(const std::vector<ShownDialog>& dialogs);
char* toString(const ShownDialog& dialog);

class ScriptedDialogs : public Dialogs {
public:
    // A question or chooser with no answer left is answered No or cancelled. A question
    // with choices takes the index of the choice picked for Yes, nothing for No.
    std::deque<bool> yes_no_answers;
    std::deque<std::optional<std::size_t>> choice_answers;
    std::deque<std::optional<std::string>> folder_answers;
    // For a question with items to tick: which are ticked when Yes is answered (as they were
    // when none is left).
    std::deque<std::vector<bool>> tick_answers;
    // For the chooser of a file or folder inside a folder: the path chosen, as it is kept
    // relative to that folder ("ProfileFolders/Documents/report.txt").
    std::deque<std::optional<std::string>> inside_answers;
    // For Schedule...: the answers, and every question it was asked (cancelled when none is left).
    std::deque<std::optional<ScheduleAnswer>> schedule_answers;
    std::vector<ScheduleQuestion> schedule_questions;
    std::vector<ShownDialog> shown;
    // Runs while the next yes/no question is open, as the window's events would meanwhile.
    std::function<void()> while_asking;
    // Questions taken away while open; such a question answers No.
    int withdrawn = 0;

    using Dialogs::ask_yes_no;
    using Dialogs::ask_yes_no_ticking;
    bool ask_yes_no(const std::string& title, const std::string& text, DefaultAnswer default_answer) override;
    std::optional<std::size_t> ask_yes_no_choosing(const std::string& title, const std::string& text,
                                                   const std::vector<std::string>& choices,
                                                   std::size_t picked, DefaultAnswer default_answer) override;
    std::optional<TickedAnswer> ask_yes_no_ticking(const std::string& title, const std::string& text,
                                                   const std::vector<std::string>& choices, std::size_t picked,
                                                   const std::vector<std::string>& items,
                                                   const std::vector<bool>& ticked,
                                                   DefaultAnswer default_answer) override;
    void show_info(const std::string& title, const std::string& text, const std::string& details) override;
    void show_warning(const std::string& title, const std::string& text, const std::string& details) override;
    void show_error(const std::string& title, const std::string& text, const std::string& details) override;
    void withdraw_question() override;
    std::optional<std::string> choose_folder(const std::string& title, const std::string& initial) override;
    std::optional<std::string> choose_inside(const std::string& title, const std::string& root) override;
    std::optional<ScheduleAnswer> ask_schedule(const ScheduleQuestion& question) override;

private:
    bool asking_ = false;
    bool withdrawn_now_ = false;
};

}  // namespace vellmorn::testing
