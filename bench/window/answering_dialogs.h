/*
 * Lets the benchmarks drive the real window unattended: questions return an answer without opening
 * anything, and the pickers report that nothing was chosen. What the window shows ends up in one
 * optional record, which the benchmarks read after the event loop has ended. The record has no
 * lock, so writing and reading it must not overlap.
 */
#pragma once
// Dialogs for the window benchmark: every question is answered Yes, and the first
// information, warning or error dialog is kept with the moment it was shown.

#include "app/dialogs.h"

#include <chrono>
#include <optional>
#include <string>

namespace vellmorn {

// shown_at uses the steady clock because the window benchmark subtracts the worker's end, taken
// from the same clock, from it.
struct FinalDialog {
    bool is_error = false;
    std::string title;
    std::string text;
    std::chrono::steady_clock::time_point shown_at;
};

class AnsweringDialogs : public Dialogs {
public:
    using Dialogs::ask_yes_no;
    using Dialogs::ask_yes_no_ticking;
    bool ask_yes_no(const std::string& title, const std::string& text, DefaultAnswer default_answer) override;
    std::optional<std::size_t> ask_yes_no_choosing(const std::string& title, const std::string& text,
                                                   const std::vector<std::string>& choices,
                                                   std::size_t picked, DefaultAnswer default_answer) override;
    // Yes, with the items ticked as they are at the start.
    std::optional<TickedAnswer> ask_yes_no_ticking(const std::string&, const std::string&,
                                                   const std::vector<std::string>&, std::size_t picked,
                                                   const std::vector<std::string>&, const std::vector<bool>& ticked,
                                                   DefaultAnswer) override {
        return TickedAnswer{.picked = picked, .ticked = ticked};
    }
    void show_info(const std::string& title, const std::string& text, const std::string& details) override;
    // Nothing to do: each question has returned its answer before anything could withdraw it.
    void withdraw_question() override {}
    void show_warning(const std::string& title, const std::string& text, const std::string& details) override;
    void show_error(const std::string& title, const std::string& text, const std::string& details) override;
    std::optional<std::string> choose_folder(const std::string& title, const std::string& initial) override;
    std::optional<std::string> choose_inside(const std::string&, const std::string&) override { return std::nullopt; }
    std::optional<ScheduleAnswer> ask_schedule(const ScheduleQuestion&) override { return std::nullopt; }

    // Empty until a dialog is shown. The window benchmark treats empty as a failed job, while the
    // backups benchmark treats any dialog as a failure.
    const std::optional<FinalDialog>& final_dialog() const { return final_dialog_; }

private:
    void keep(bool is_error, const std::string& title, const std::string& text);

    std::optional<FinalDialog> final_dialog_;
};

}  // namespace vellmorn
