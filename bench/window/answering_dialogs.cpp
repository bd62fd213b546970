/*
 * Implements the answers that keep a benchmark run from waiting for a person. Questions return at
 * once, and the three show methods pass through keep, which stores only the first dialog.
 */
#include "answering_dialogs.h"

namespace vellmorn {

bool AnsweringDialogs::ask_yes_no(const std::string&, const std::string&, DefaultAnswer) { return true; }

std::optional<std::size_t> AnsweringDialogs::ask_yes_no_choosing(const std::string&, const std::string&,
                                                                 const std::vector<std::string>&,
                                                                 std::size_t picked, DefaultAnswer) {
    // The choice offered as picked comes back unchanged, so the run follows the preselected
    // option.
    return picked;
}

void AnsweringDialogs::show_info(const std::string& title, const std::string& text, const std::string&) {
    keep(false, title, text);
}

void AnsweringDialogs::show_warning(const std::string& title, const std::string& text, const std::string&) {
    keep(false, title, text);
}

void AnsweringDialogs::show_error(const std::string& title, const std::string& text, const std::string&) {
    keep(true, title, text);
}

std::optional<std::string> AnsweringDialogs::choose_folder(const std::string&, const std::string&) {
    return std::nullopt;
}

void AnsweringDialogs::keep(bool is_error, const std::string& title, const std::string& text) {
    const auto now = std::chrono::steady_clock::now();
    // A later dialog changes nothing, not even the time, so shown_at belongs to the text kept with
    // it.
    if (!final_dialog_) final_dialog_ = FinalDialog{is_error, title, text, now};
}

}  // namespace vellmorn
