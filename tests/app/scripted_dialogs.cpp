#include "scripted_dialogs.h"

#include "support/timeless.h"

#include <cstring>
#include <utility>

namespace vellmorn::testing {

bool ScriptedDialogs::ask_yes_no(const std::string& title, const std::string& text, DefaultAnswer default_answer) {
    shown.push_back({"question", title, text, "", {}, 0, default_answer});
    bool answer = false;
    if (!yes_no_answers.empty()) {
        answer = yes_no_answers.front();
        yes_no_answers.pop_front();
    }
    if (const std::function<void()> meanwhile = std::exchange(while_asking, nullptr)) {
        asking_ = true;
        withdrawn_now_ = false;
        meanwhile();
        asking_ = false;
        if (withdrawn_now_) return false;
    }
    return answer;
}

void ScriptedDialogs::withdraw_question() {
    if (!asking_ || withdrawn_now_) return;
    withdrawn_now_ = true;
    ++withdrawn;
}

std::optional<std::size_t> ScriptedDialogs::ask_yes_no_choosing(const std::string& title, const std::string& text,
                                                                const std::vector<std::string>& choices,
                                                                std::size_t picked, DefaultAnswer default_answer) {
    shown.push_back({"question", title, text, "", choices, picked, default_answer});
    if (choice_answers.empty()) return std::nullopt;
    const auto answer = choice_answers.front();
    choice_answers.pop_front();
    return answer;
}

void ScriptedDialogs::show_info(const std::string& title, const std::string& text, const std::string& details) {
    shown.push_back({"info", title, timeless(text), details});
}

void ScriptedDialogs::show_warning(const std::string& title, const std::string& text, const std::string& details) {
    shown.push_back({"warning", title, timeless(text), details});
}

void ScriptedDialogs::show_error(const std::string& title, const std::string& text, const std::string& details) {
    shown.push_back({"error", title, text, details});
}

char* toString(const std::vector<ShownDialog>& dialogs) {
    std::string text;
    for (const ShownDialog& dialog : dialogs) {
        text += "\n  " + dialog.kind + " [" + dialog.title + "] " + dialog.text;
        if (!dialog.details.empty()) text += "\n  details: " + dialog.details;
        for (const std::string& choice : dialog.choices) text += "\n  ( ) " + choice;
        if (dialog.default_answer == DefaultAnswer::no) text += "\n  default: No";
    }
    // QtTest frees the message with delete[].
    char* out = new char[text.size() + 1];
    std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

char* toString(const ShownDialog& dialog) { return toString(std::vector<ShownDialog>{dialog}); }

std::optional<std::string> ScriptedDialogs::choose_folder(const std::string& title, const std::string& initial) {
    shown.push_back({"folder", title, initial});
    if (folder_answers.empty()) return std::nullopt;
    auto answer = folder_answers.front();
    folder_answers.pop_front();
    return answer;
}

}  // namespace vellmorn::testing
