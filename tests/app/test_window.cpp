/*
 * Builds a MainWindow inside a plain root widget with scripted dialogs and fixed environment
 * answers, and presses its buttons by their visible text. The constructor that takes paths wraps
 * them in an EnvironmentSources and delegates to the other, which places the root, builds the
 * window in it and shows it. The remaining helpers write a backup set of a chosen age.
 */
#include "test_window.h"

#include "support/folder_time.h"

#include <QAbstractButton>
#include <QScreen>
#include <QTest>

#include <chrono>

namespace vellmorn::testing {

EnvironmentSources fixed_environment(const Path& backup_location, const Path& user_profile, bool elevated) {
    // The machine's profiles are the profile's neighbours, never the machine's own.
    return {.current_user_profile = [user_profile] { return user_profile; },
            .default_backup_location = [backup_location] { return backup_location; },
            .is_admin = [elevated] { return elevated; },
            .users_root = user_profile.parent_path()};
}

QString shown_text(const QAbstractButton& button) {
    QString text = button.text();
    const qsizetype mark = text.indexOf(QLatin1Char('&'));
    // Only the first "&" is removed: "&Browse" reads "Browse", and a label without one comes back
    // unchanged.
    if (mark >= 0) text.remove(mark, 1);
    return text;
}

TestWindow::TestWindow(const Path& backup_location, const Path& user_profile, bool elevated, QScreen* screen)
    : TestWindow(fixed_environment(backup_location, user_profile, elevated), screen) {}

TestWindow::TestWindow(EnvironmentSources environment, QScreen* screen) {
    // Placed there before the window takes its size from its screen, as the system places a
    // window it opens on a screen.
    if (screen) {
        root_.setScreen(screen);
        root_.setGeometry(screen->availableGeometry());
    }
    // root_ and dialogs_ are declared before main_window_, so they are destroyed after it and
    // outlive the references passed here.
    main_window_ = std::make_unique<MainWindow>(root_, dialogs_, std::move(environment));
    root_.show();
}

QAbstractButton* TestWindow::button(const QString& text) {
    for (QAbstractButton* candidate : root_.findChildren<QAbstractButton*>()) {
        if (shown_text(*candidate) == text) return candidate;
    }
    // qFail records the failure but does not leave the function, so callers still have to handle
    // nullptr.
    QTest::qFail(qPrintable("no button \"" + text + "\""), __FILE__, __LINE__);
    return nullptr;
}

void TestWindow::click(const QString& text) {
    if (QAbstractButton* target = button(text)) QTest::mouseClick(target, Qt::LeftButton);
}

void make_backup_set(const Path& folder, std::string_view manifest_json, int seconds_ago) {
    write_file(folder / "backup_manifest.json", manifest_json);
    // Set after the manifest is written, because creating a file in the folder renews the folder's
    // modification time.
    set_folder_time(folder, std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()) -
                                std::chrono::seconds(seconds_ago));
}

std::string manifest_of_type(std::string_view backup_type) {
    return "{\n  \"backup_type\": \"" + std::string(backup_type) + "\"\n}";
}

}  // namespace vellmorn::testing
