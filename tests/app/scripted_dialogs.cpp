#include "scripted_dialogs.h"

#include "support/timeless.h"

#include <cstring>
#include <filesystem>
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

std::optional<TickedAnswer> ScriptedDialogs::ask_yes_no_ticking(const std::string& title, const std::string& text,
                                                                const std::vector<std::string>& choices,
                                                                std::size_t picked,
                                                                const std::vector<std::string>& items,
                                                                const std::vector<bool>& ticked_at_start,
                                                                DefaultAnswer default_answer) {
    std::optional<std::size_t> answer;
    if (choices.empty()) {
        if (ask_yes_no(title, text, default_answer)) answer = 0;
        shown.back().items = items;
    } else {
        answer = ask_yes_no_choosing(title, text, choices, picked, default_answer);
        shown.back().items = items;
    }
    if (!answer) return std::nullopt;
    TickedAnswer ticked{.picked = *answer, .ticked = ticked_at_start};
    if (!tick_answers.empty()) {
        ticked.ticked = tick_answers.front();
        tick_answers.pop_front();
    }
    return ticked;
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
        for (const std::string& item : dialog.items) text += "\n  [x] " + item;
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

std::optional<ScheduleAnswer> ScriptedDialogs::ask_schedule(const ScheduleQuestion& question) {
    shown.push_back({"schedule", "Schedule", question.backup + "\n" + question.now});
    schedule_questions.push_back(question);
    if (schedule_answers.empty()) return std::nullopt;
    auto answer = schedule_answers.front();
    schedule_answers.pop_front();
    return answer;
}

std::optional<std::string> ScriptedDialogs::choose_inside(const std::string& title, const std::string& root) {
    shown.push_back({"inside", title, root});
    if (inside_answers.empty()) return std::nullopt;
    auto answer = inside_answers.front();
    inside_answers.pop_front();
    if (!answer) return std::nullopt;
    return root + std::string(1, std::filesystem::path::preferred_separator) + *answer;
}

}  // namespace vellmorn::testing
