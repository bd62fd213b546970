// The window's styles and widgets: its rows stacked in the main frame, top to bottom.

#include "app/main_window.h"

#include "app/qt_platform.h"
#include "app/qt_text.h"
#include "app/window_styles.h"
#include "app/window_texts.h"
#include "env/known_folders.h"
#include "program_identity.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QCheckBox>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <string>
#include <string_view>

namespace vellmorn {

namespace {

constexpr int WRAP_WIDTH = 635;
constexpr int ROW_SPACING = 6;
// What the window needs at least to show its rows without scrolling, on a screen with room
// for it.
constexpr QSize MINIMUM_SIZE(670, 560);

constexpr const char* INCLUDED_HEAD = "Profile Backup (the folders ticked):";
constexpr const char* INCLUDED_TEXT =
    "• Current profile or all profiles on the machine\n"
    "• Skips OneDrive folder\n"
    "• Does NOT include Chrome\n"
    "\n"
    "Chrome Only:\n"
    "• Current logged-in user's Chrome only\n"
    "• Skips common cache/temp/lock items\n"
    "\n"
    "Default backup location:\n"
    "• Same folder the app/script is running from";

QLabel* make_label(const std::string& text, const char* style = nullptr) {
    auto* label = new QLabel(to_qstring(text));
    if (style) label->setProperty(STYLE_PROPERTY, style);
    return label;
}

// A label that wraps its text at width pixels.
QLabel* make_wrapping_label(const std::string& text, int width = WRAP_WIDTH, const char* style = nullptr) {
    QLabel* label = make_label(text, style);
    label->setWordWrap(true);
    label->setMaximumWidth(width);
    return label;
}

// The text a person reads on a control whose label marks the letter of its Alt key with "&".
std::string shown_text(std::string_view label) {
    std::string text(label);
    if (const std::size_t mark = text.find('&'); mark != std::string::npos) text.erase(mark, 1);
    return text;
}

QPushButton* make_button(const char* label, MainWindow& window, void (MainWindow::*handler)()) {
    auto* button = new QPushButton(QString::fromUtf8(label));
    QObject::connect(button, &QPushButton::clicked, &window, [&window, handler, button, name = shown_text(label)] {
        window.run_button(button, name, [&] { (window.*handler)(); });
    });
    return button;
}

// A scroll area that asks for no more height than its minimum, so that the window's
// height, not its content, decides how much of the content shows.
class ShrinkingScrollArea : public QScrollArea {
public:
    QSize sizeHint() const override { return {QScrollArea::sizeHint().width(), minimumSizeHint().height()}; }
};

// A frameless area that scrolls content vertically when it is higher than the area. It
// takes no keyboard focus, so the controls keep their order in the focus chain.
QScrollArea* make_scroll_area(QWidget* content, QScrollArea* area = new QScrollArea) {
    area->setFrameShape(QFrame::NoFrame);
    area->setFocusPolicy(Qt::NoFocus);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidgetResizable(true);
    area->setWidget(content);
    // What the content leaves free shows the frame's background behind it.
    area->viewport()->setAutoFillBackground(false);
    return area;
}

// A row of buttons in columns of equal weight, each filling its cell.
QGridLayout* equal_columns(std::initializer_list<QPushButton*> buttons) {
    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(ROW_SPACING);
    int column = 0;
    for (QPushButton* button : buttons) {
        grid->addWidget(button, 0, column);
        grid->setColumnStretch(column, 1);
        ++column;
    }
    return grid;
}

}  // namespace

void MainWindow::setup_styles() {
    // When the style is not available the current one stays.
    QApplication::setStyle(QStringLiteral("Fusion"));
    root_.setStyleSheet(window_style_sheet(ui_font_family()));
}

void MainWindow::build_ui() {
    auto* root_layout = new QVBoxLayout(&root_);
    root_layout->setContentsMargins(0, 0, 0, 0);
    auto* main_frame = new QWidget;
    main_frame->setObjectName(QStringLiteral("main_frame"));
    main_frame->setAttribute(Qt::WA_StyledBackground);
    // A window smaller than its rows need (a long summary at the minimum size, a small
    // screen) scrolls rather than squeezing the rows, so no text is cut.
    QScrollArea* rows_area = make_scroll_area(main_frame);
    rows_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    root_layout->addWidget(rows_area);

    // The rows have no spacing of their own: each gap is the space below one row plus the
    // space above the next.
    auto* rows = new QVBoxLayout(main_frame);
    rows->setContentsMargins(12, 12, 12, 12);
    rows->setSpacing(0);

    add_header(*rows);
    rows->addSpacing(10);
    add_information(*rows);
    rows->addSpacing(8 + 8);
    add_scope_box(*rows);
    rows->addSpacing(6 + 6);
    add_location_row(*rows);
    rows->addSpacing(6);
    add_restore_row(*rows);
    rows->addSpacing(6);
    rows->addWidget(
        make_wrapping_label("Close Chrome and pause OneDrive sync before backup or restore for best results."));
    rows->addSpacing(8);
    add_job_buttons(*rows);
    rows->addSpacing(8 + 6);
    add_progress(*rows);
    rows->addSpacing(6 + 6);
    add_included_box(*rows);
}

void MainWindow::add_header(QVBoxLayout& rows) {
    rows.addWidget(make_label(std::string(APP_TITLE), HEADER_STYLE), 0, Qt::AlignHCenter);
    rows.addWidget(make_label(std::string(APP_AUTHOR), SUBHEADER_STYLE), 0, Qt::AlignHCenter);
}

void MainWindow::add_information(QVBoxLayout& rows) {
    rows.addWidget(make_wrapping_label("Current logged-in profile: " + path_text(current_user_profile_)));
    // The user's folders that are not in the profile folder under their usual names.
    if (const std::vector<std::string> moved = moved_folder_lines(find_known_folders(current_user_profile_));
        !moved.empty()) {
        std::string lines;
        for (const std::string& line : moved) lines.append(lines.empty() ? "" : "\n").append(line);
        rows.addWidget(make_wrapping_label(lines));
    }
    rows.addSpacing(3);
    rows.addWidget(
        make_wrapping_label("Profile backup skips OneDrive and does not include Chrome. Chrome uses separate buttons."));
    rows.addSpacing(4);
    // Its text follows the scope (update_admin_status_label).
    admin_status_label_ = make_wrapping_label("", WRAP_WIDTH, STATUS_STYLE);
    rows.addWidget(admin_status_label_);
}

void MainWindow::add_scope_box(QVBoxLayout& rows) {
    auto* scope_frame = new QGroupBox(QStringLiteral("Profile Backup Scope"));
    auto* scope_rows = new QVBoxLayout(scope_frame);
    scope_rows->setContentsMargins(8, 8, 8, 8);
    scope_rows->setSpacing(6);
    auto* scope_row = new QHBoxLayout;
    scope_row->setSpacing(15);
    scope_rows->addLayout(scope_row);
    auto* scope_group = new QButtonGroup(scope_frame);
    for (const auto& [label, scope] : {std::pair{"C&urrent Profile Only", ProfileScope::current},
                                       std::pair{"&Every Profile on This Machine", ProfileScope::all}}) {
        auto* radio = new QRadioButton(QString::fromUtf8(label));
        // The logged-in profile only, unless the settings remember the other (restore_settings).
        radio->setChecked(scope == ProfileScope::current);
        if (scope == ProfileScope::all) all_profiles_button_ = radio;
        scope_group->addButton(radio);
        scope_row->addWidget(radio);
        connect(radio, &QRadioButton::clicked, this, [this] {
            update_admin_status_label();
            count_item_sizes();
        });
    }
    scope_row->addStretch(1);
    // For Chrome backups as well; the choice is remembered with the location (restore_settings).
    link_unchanged_box_ = new QCheckBox(QStringLiteral("Store unchan&ged files once (link to the previous backup)"));
    link_unchanged_box_->setChecked(true);
    scope_rows->addWidget(link_unchanged_box_);
    rows.addWidget(scope_frame);
}

void MainWindow::add_location_row(QVBoxLayout& rows) {
    auto* location_row = new QHBoxLayout;
    location_row->setSpacing(ROW_SPACING);
    location_row->addWidget(make_label("Backup Location:"));
    backup_entry_ = new QLineEdit(to_qstring(path_text(default_backup_location_)));
    location_row->addWidget(backup_entry_, 1);
    location_row->addWidget(make_button("Bro&wse", *this, &MainWindow::browse_backup_location));
    location_row->addWidget(make_button("&Open Backup", *this, &MainWindow::open_backup_folder));
    backups_button_ = make_button("Bac&kups...", *this, &MainWindow::show_backups);
    location_row->addWidget(backups_button_);
    schedule_button_ = make_button("Schedu&le...", *this, &MainWindow::schedule_backup);
    location_row->addWidget(schedule_button_);
    rows.addLayout(location_row);
    rows.addSpacing(3);
    // Their texts come from the location and the schedule (refresh_latest_backup_label,
    // update_schedule_label).
    last_backup_label_ = make_wrapping_label("", WRAP_WIDTH, STATUS_STYLE);
    rows.addWidget(last_backup_label_);
    schedule_label_ = make_wrapping_label("", WRAP_WIDTH, STATUS_STYLE);
    rows.addWidget(schedule_label_);
}

void MainWindow::add_restore_row(QVBoxLayout& rows) {
    auto* restore_row = new QHBoxLayout;
    restore_row->setSpacing(ROW_SPACING);
    restore_row->addWidget(make_label("Restore Source:"));
    restore_entry_ = new QLineEdit(to_qstring(NO_BACKUP_SELECTED));
    restore_entry_->setReadOnly(true);
    restore_row->addWidget(restore_entry_, 1);
    restore_row->addWidget(make_button("&Select Backup", *this, &MainWindow::select_restore_backup));
    verify_button_ = make_button("Verif&y Backup", *this, &MainWindow::start_verify_backup);
    restore_row->addWidget(verify_button_);
    rows.addLayout(restore_row);
}

void MainWindow::add_job_buttons(QVBoxLayout& rows) {
    backup_profile_button_ = make_button("&Backup Profile", *this, &MainWindow::start_backup_profile);
    restore_profile_button_ = make_button("&Restore Profile", *this, &MainWindow::start_restore_profile);
    rows.addLayout(equal_columns({backup_profile_button_, restore_profile_button_}));
    rows.addSpacing(6);
    backup_chrome_button_ = make_button("Backup C&hrome Only", *this, &MainWindow::start_backup_chrome_only);
    restore_chrome_button_ = make_button("Restore Chro&me Only", *this, &MainWindow::start_restore_chrome_only);
    refresh_button_ = make_button("Re&fresh", *this, &MainWindow::refresh_latest_backup_label);
    rows.addLayout(equal_columns({backup_chrome_button_, restore_chrome_button_, refresh_button_}));
}

void MainWindow::add_progress(QVBoxLayout& rows) {
    progress_ = new QProgressBar;
    progress_->setRange(0, 100);
    progress_->setValue(0);
    progress_->setAlignment(Qt::AlignCenter);
    // No text of its own until a job posts one (set_progress_text).
    progress_->setFormat(QString());
    progress_->setTextVisible(false);
    // Beside the bar it stops: enabled only while a job runs.
    cancel_button_ = make_button("&Cancel", *this, &MainWindow::cancel_job);
    cancel_button_->setEnabled(false);
    auto* bar_row = new QHBoxLayout;
    bar_row->setSpacing(ROW_SPACING);
    bar_row->addWidget(progress_, 1);
    bar_row->addWidget(cancel_button_);
    rows.addLayout(bar_row);
    rows.addSpacing(5);
    status_label_ = make_wrapping_label(status_text_);
    rows.addWidget(status_label_);
    rows.addSpacing(2);
    summary_label_ = make_wrapping_label(summary_text_);
    rows.addWidget(summary_label_);
}

// What a backup includes; takes the remaining space.
void MainWindow::add_included_box(QVBoxLayout& rows) {
    auto* included_frame = new QGroupBox(QStringLiteral("Included"));
    auto* included_layout = new QVBoxLayout(included_frame);
    included_layout->setContentsMargins(8, 8, 8, 8);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("included_content"));
    auto* lines = new QVBoxLayout(content);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(2);
    // Short lines that need no wrapping: the box then knows its height before it is laid out
    // (opening_size).
    lines->addWidget(make_label(INCLUDED_HEAD));
    // One box a folder, three to a row, then the loose files: what a profile backup takes
    // (chosen_items). In rows, so that the window still opens whole on a small screen.
    auto* boxes = new QGridLayout;
    boxes->setContentsMargins(0, 0, 0, 4);
    boxes->setHorizontalSpacing(15);
    boxes->setVerticalSpacing(2);
    for (std::size_t i = 0; i < item_boxes_.size(); ++i) {
        item_boxes_[i] = new QCheckBox(QString::fromUtf8(ITEM_LABELS[i]));
        item_boxes_[i]->setChecked(true);
        const int at = static_cast<int>(i);
        boxes->addWidget(item_boxes_[i], at / 3, at % 3, 1, i + 1 == item_boxes_.size() ? 3 : 1);
    }
    boxes->setColumnStretch(3, 1);
    lines->addLayout(boxes);
    QLabel* included = make_label(INCLUDED_TEXT);
    included->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lines->addWidget(included);
    lines->addStretch(1);
    // The box scrolls when the window is too low for all of its lines.
    included_area_ = make_scroll_area(content, new ShrinkingScrollArea);
    included_layout->addWidget(included_area_);
    rows.addWidget(included_frame, 1);
}

void MainWindow::place_on_screen() {
    // The window's title bar must be on the screen, or the window can be neither moved nor
    // closed with the mouse. Asked for its id, the window is made and knows the frame the
    // system draws around it; an X11 window manager tells its own only once the window shows,
    // so until then a title bar and borders are reserved (expected_frame_margins). What does
    // not fit scrolls.
    static_cast<void>(root_.winId());
    // Sizes are asked for before the window shows: the style sheet must have given every
    // control its own first (a check box is taller with it).
    root_.ensurePolished();
    const QMargins frame = expected_frame_margins(root_);
    const QRect room = root_.screen()->availableGeometry().marginsRemoved(frame);
    root_.setMinimumSize(MINIMUM_SIZE.boundedTo(room.size()));
    const QSize size = opening_size().boundedTo(room.size());
    root_.resize(size);
    // A window's position is that of its frame.
    const QPoint centred =
        room.topLeft() + QPoint((room.width() - size.width()) / 2, (room.height() - size.height()) / 2);
    root_.move(centred - QPoint(frame.left(), frame.top()));
}

QSize MainWindow::opening_size() const {
    // The rows at the minimum width with the "Included" box at its smallest, plus what the
    // box then hides of its lines.
    const QSize minimum = root_.minimumSize();
    const QWidget* rows = root_.findChild<QWidget*>(QStringLiteral("main_frame"));
    const int hidden = included_area_->widget()->sizeHint().height() - included_area_->sizeHint().height();
    return {minimum.width(),
            std::max(minimum.height(), rows->heightForWidth(minimum.width()) + std::max(0, hidden))};
}

}  // namespace vellmorn
