#pragma once
// Every dialog the window shows goes through this interface, so that the handlers can be
// driven with scripted answers.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace vellmorn {

// The answer that Return gives to a question. The restore questions, whose Yes overwrites
// files, have No, so that a key pressed in haste changes nothing.
enum class DefaultAnswer { yes, no };

// The answer Yes gives to a question with items to tick: the choice picked (0 when it
// offered none) and, item by item, whether it was ticked.
struct TickedAnswer {
    std::size_t picked = 0;
    std::vector<bool> ticked;
};

// What "Schedule..." shows: the backup it would run, and the schedule as it is now.
// When a scheduled backup runs, and how many backups it keeps.
struct ScheduleTimes {
    bool weekly = false;
    int weekday = 0;  // 0 Monday to 6 Sunday
    int hour = 18;
    int minute = 0;
    std::size_t keep = 0;  // the newest sets kept; 0 keeps every one
};

struct ScheduleQuestion {
    std::string backup;  // the backup the window's choices make, in words
    std::string now;     // the schedule now and its next run, or that there is none
    bool scheduled = false;  // whether there is one to remove
    // The choices shown at the start: the schedule's own, else the usual.
    ScheduleTimes times = {};
};

// The answer to it: the schedule to save, or to remove the one there is.
struct ScheduleAnswer {
    bool remove = false;
    ScheduleTimes times = {};
};

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // A question with Yes and No; true for Yes.
    virtual bool ask_yes_no(const std::string& title, const std::string& text, DefaultAnswer default_answer) = 0;
    // The same, with Yes as the default answer.
    bool ask_yes_no(const std::string& title, const std::string& text) {
        return ask_yes_no(title, text, DefaultAnswer::yes);
    }
    // The same question with one of the choices to pick below its text, the one at picked
    // picked at the start; the index of the choice picked for Yes, nothing for No.
    virtual std::optional<std::size_t> ask_yes_no_choosing(const std::string& title, const std::string& text,
                                                           const std::vector<std::string>& choices,
                                                           std::size_t picked, DefaultAnswer default_answer) = 0;
    // The same with items to tick below the choices (which may be none), each ticked at the
    // start as ticked says; nothing for No.
    virtual std::optional<TickedAnswer> ask_yes_no_ticking(const std::string& title, const std::string& text,
                                                           const std::vector<std::string>& choices,
                                                           std::size_t picked, const std::vector<std::string>& items,
                                                           const std::vector<bool>& ticked,
                                                           DefaultAnswer default_answer) = 0;
    // The same, every item ticked at the start.
    std::optional<TickedAnswer> ask_yes_no_ticking(const std::string& title, const std::string& text,
                                                   const std::vector<std::string>& choices, std::size_t picked,
                                                   const std::vector<std::string>& items,
                                                   DefaultAnswer default_answer) {
        return ask_yes_no_ticking(title, text, choices, picked, items, std::vector<bool>(items.size(), true),
                                  default_answer);
    }
    // details, when not empty, is the text behind the dialog's "Show Details...".
    virtual void show_info(const std::string& title, const std::string& text, const std::string& details) = 0;
    virtual void show_warning(const std::string& title, const std::string& text, const std::string& details) = 0;
    virtual void show_error(const std::string& title, const std::string& text, const std::string& details) = 0;
    // Takes away the yes/no question being asked, if one is: it answers No.
    virtual void withdraw_question() = 0;
    // The schedule chosen, or nothing when the dialog was cancelled.
    virtual std::optional<ScheduleAnswer> ask_schedule(const ScheduleQuestion& question) = 0;
    // The chosen folder's text, or nothing when the chooser was cancelled.
    virtual std::optional<std::string> choose_folder(const std::string& title, const std::string& initial) = 0;
    // A file or a folder inside the folder root, chosen in a view of what root holds: its
    // path, or nothing when the chooser was cancelled.
    virtual std::optional<std::string> choose_inside(const std::string& title, const std::string& root) = 0;
};

}  // namespace vellmorn
