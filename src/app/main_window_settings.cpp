// What the window remembers from one start to the next: the backup location, the profile
// scope, the check box of linked backups and the folders ticked in the "Included" box. Each
// is written as it changes, so that it is kept even when the program has to leave at once (a
// job still running as it closes).

#include "app/main_window.h"

#include "app/qt_text.h"
#include "env/environment.h"
#include "program_identity.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSettings>

namespace vellmorn {

namespace {

constexpr auto LOCATION_KEY = "backup_location";
constexpr auto SCOPE_KEY = "profile_scope";
constexpr auto LINK_UNCHANGED_KEY = "link_unchanged";
constexpr auto FOLDERS_KEY = "folders";
constexpr auto ALL_PROFILES = "all";
constexpr auto CURRENT_PROFILE = "current";

}  // namespace

std::unique_ptr<QSettings> user_settings() {
    const QString name = to_qstring(APP_TITLE);
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, name, name);
}

Path remembered_backup_location() {
    const QString location = user_settings()->value(LOCATION_KEY).toString();
    return location.isEmpty() ? get_default_backup_location() : path_from_text(from_qstring(location));
}

void MainWindow::restore_settings() {
    if (!settings_) return;
    // Shown as it was typed even when the folder is gone now (a USB drive not plugged in):
    // the jobs say what is wrong with it, and the person sees what they chose. An empty one
    // is no choice: the default stays.
    if (const QString location = settings_->value(LOCATION_KEY).toString(); !location.isEmpty()) {
        backup_entry_->setText(location);
    }
    if (settings_->value(SCOPE_KEY).toString() == ALL_PROFILES) all_profiles_button_->setChecked(true);
    link_unchanged_box_->setChecked(settings_->value(LINK_UNCHANGED_KEY, true).toBool());
    // Names this version does not know are no choice: every box stays ticked then.
    if (const auto folders = parse_item_choice(from_qstring(settings_->value(FOLDERS_KEY).toString()))) {
        set_chosen_items(*folders);
    }
}

void MainWindow::remember_changes() {
    if (!settings_) return;
    // The location is written only once the person changes it: until then it follows the
    // program's folder, wherever the program is moved to.
    connect(backup_entry_, &QLineEdit::textChanged, this,
            [this](const QString& text) { settings_->setValue(LOCATION_KEY, text); });
    connect(all_profiles_button_, &QRadioButton::toggled, this, [this](bool all) {
        settings_->setValue(SCOPE_KEY, QString::fromLatin1(all ? ALL_PROFILES : CURRENT_PROFILE));
    });
    connect(link_unchanged_box_, &QCheckBox::toggled, this,
            [this](bool link) { settings_->setValue(LINK_UNCHANGED_KEY, link); });
    for (QCheckBox* box : item_boxes_) {
        connect(box, &QCheckBox::toggled, this,
                [this] { settings_->setValue(FOLDERS_KEY, to_qstring(item_choice_text(chosen_items()))); });
    }
}

}  // namespace vellmorn
