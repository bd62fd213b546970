#pragma once
// A real window on real folders for one test: a profile folder and a backup location in
// a temporary folder, scripted dialogs, and a chosen elevation answer.

#include "app/main_window.h"
#include "scripted_dialogs.h"
#include "support/temp_dir.h"

#include <QString>
#include <QWidget>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

class QAbstractButton;
class QScreen;

namespace vellmorn::testing {

// Fixed answers in place of the machine's; the profiles of the machine are those beside
// user_profile.
EnvironmentSources fixed_environment(const Path& backup_location, const Path& user_profile, bool elevated);

// The text a person reads on a button: its label without the "&" that marks its Alt key.
QString shown_text(const QAbstractButton& button);

class TestWindow {
public:
    // On screen when given, else on the primary screen.
    TestWindow(const Path& backup_location, const Path& user_profile, bool elevated = false, QScreen* screen = nullptr);
    // With these answers of the machine's.
    explicit TestWindow(EnvironmentSources environment, QScreen* screen = nullptr);

    MainWindow& main_window() { return *main_window_; }
    ScriptedDialogs& dialogs() { return dialogs_; }
    QWidget& root() { return root_; }

    // The window's button (push or radio) that shows this text; records a failure and
    // gives nullptr when there is none.
    QAbstractButton* button(const QString& text);
    // Clicks it as the user would (a disabled button ignores the click).
    void click(const QString& text);

private:
    ScriptedDialogs dialogs_;
    QWidget root_;
    std::unique_ptr<MainWindow> main_window_;
};

// A folder holding a manifest with the given members, then given a modification time
// this many seconds before now.
void make_backup_set(const Path& folder, std::string_view manifest_json, int seconds_ago);

// The manifest text of a set of the given backup type.
std::string manifest_of_type(std::string_view backup_type);

}  // namespace vellmorn::testing
