// The window as built: texts, order of rows, resizing, fitting the screen, the elevation
// line, the busy state.

#include "app/qt_platform.h"
#include "app/qt_text.h"
#include "test_registry.h"
#include "test_window.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegion>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextLayout>

namespace vellmorn::testing {

namespace {

// Compared with the label's whole text, so each bullet and line break counts. The bullets are not
// ASCII, which is why the test reads it with fromUtf8.
const char* const INCLUDED_TEXT =
    "• Current profile or all profiles on the machine\n• Skips OneDrive folder\n"
    "• Does NOT include Chrome\n\nChrome Only:\n• Current logged-in user's Chrome only\n"
    "• Skips common cache/temp/lock items\n\nDefault backup location:\n"
    "• Same folder the app/script is running from";

// Needs an exact match of the stored text and gives nullptr when no label has it. The label does
// not have to be visible.
QLabel* label_with_text(QWidget& root, const QString& text) {
    for (QLabel* label : root.findChildren<QLabel*>()) {
        if (label->text() == text) return label;
    }
    return nullptr;
}

// Labels may sit in different boxes and scroll areas, so their own y() values cannot be compared;
// mapping to the root puts them on one scale.
int top_of(QWidget& root, QWidget* widget) { return widget->mapTo(&root, QPoint(0, 0)).y(); }

// Whether every wrapping label has the height its text needs at its width, and no line of
// it is wider than the label: nothing is cut through its letters or at its right edge.
bool labels_whole(QWidget& root) {
    for (QLabel* label : root.findChildren<QLabel*>()) {
        if (!label->wordWrap() || !label->isVisible()) continue;
        // The text has only the space inside the label's frame and margins, which can be narrower
        // than the label itself.
        const int width = label->contentsRect().width();
        if (label->height() < label->heightForWidth(label->width())) {
            qWarning() << "squeezed:" << label->text().left(40) << label->height() << label->heightForWidth(width);
            return false;
        }
        // The height alone does not reveal a word that is too long, so the text is laid out again
        // in the label's font to measure its lines.
        QTextLayout layout(label->text(), label->font());
        QTextOption option;
        // Breaks come only at word boundaries. A word of 300 pixels in a label of 200 therefore
        // stays on one line and is reported as too wide.
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        bool fits = true;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The line has no text laid into it until it is given a width, so this must come
            // before its natural width is read.
            line.setLineWidth(width);
            fits = fits && line.naturalTextWidth() <= width;
        }
        layout.endLayout();
        if (!fits) {
            qWarning() << "too wide:" << label->text().left(40) << width;
            return false;
        }
    }
    return true;
}

}  // namespace

// Each test builds its own window over a new temporary folder, so sizes, scope and progress set by
// one do not reach the next.
class WindowLayoutTest : public QObject {
    Q_OBJECT

private slots:
    // Checks the texts of labels, boxes and buttons together with their order, then the state of
    // the entries, the progress bar and Cancel before anything has been done.
    void rows_show_their_texts_top_to_bottom() {
        TempDir dir;
        TestWindow window(dir / "backups", dir / "home/tester");
        QWidget& root = window.root();
        QCOMPARE(root.windowTitle(), QString("Vellmorn"));

        const QStringList labels{
            "Vellmorn",
            "by Quenlor",
            to_qstring("Current logged-in profile: " + path_text(dir / "home/tester")),
            "Profile backup skips OneDrive and does not include Chrome. Chrome uses separate buttons.",
            "Admin status: Running normally.",
            "Backup Location:",
            "Last backup: none in this location",
            "Restore Source:",
            "Close Chrome and pause OneDrive sync before backup or restore for best results.",
            "Ready.",
            "Last result: None",
            "Profile Backup (the folders ticked):",
            QString::fromUtf8(INCLUDED_TEXT),
        };
        // Starts above the first possible row, so a label at y = 0 still counts as lower.
        int previous_top = -1;
        for (const QString& text : labels) {
            QLabel* label = label_with_text(root, text);
            QVERIFY2(label, qPrintable("missing label: " + text));
            // Strictly greater: two labels of this list on the same row would fail too. Entries
            // and buttons between them do not matter.
            QVERIFY2(top_of(root, label) > previous_top, qPrintable("out of order: " + text));
            previous_top = top_of(root, label);
        }

        QStringList group_titles;
        for (QGroupBox* group : root.findChildren<QGroupBox*>()) group_titles << group->title();
        // findChildren follows the order of the widget tree, so these lists fix the order of the
        // widgets as well as their texts. Other tests here pick the first or last group box and
        // rely on it.
        QCOMPARE(group_titles, (QStringList{"Profile Backup Scope", "Included"}));
        QStringList radio_texts;
        for (QRadioButton* radio : root.findChildren<QRadioButton*>()) radio_texts << shown_text(*radio);
        QCOMPARE(radio_texts, (QStringList{"Current Profile Only", "Every Profile on This Machine"}));
        QVERIFY(window.button("Current Profile Only")->isChecked());
        QStringList button_texts;
        for (QPushButton* button : root.findChildren<QPushButton*>()) button_texts << shown_text(*button);
        QCOMPARE(button_texts,
                 (QStringList{"Browse", "Open Backup", "Backups...", "Schedule...", "Select Backup", "Verify Backup",
                              "Backup Profile", "Restore Profile", "Backup Chrome Only", "Restore Chrome Only",
                              "Refresh", "Cancel"}));

        MainWindow& main_window = window.main_window();
        QCOMPARE(main_window.backup_entry()->text(), to_qstring(path_text(dir / "backups")));
        QVERIFY(!main_window.backup_entry()->isReadOnly());
        QCOMPARE(main_window.restore_entry()->text(), QString("No backup selected."));
        QVERIFY(main_window.restore_entry()->isReadOnly());
        // The entry's text is only a notice, not a path: with nothing selected, the path itself is
        // absent.
        QVERIFY(!main_window.current_restore_path());
        QCOMPARE(main_window.progress()->value(), 0);
        QCOMPARE(main_window.progress()->height(), 16);
        // Cancel sits beside the bar, level with it, and stops nothing while nothing runs.
        QVERIFY(!main_window.cancel_button()->isEnabled());
        // geometry() is relative to the parent widget, so the comparison needs the bar and the
        // button to have the same parent.
        const QRect bar = main_window.progress()->geometry();
        const QRect cancel = main_window.cancel_button()->geometry();
        QVERIFY(cancel.left() > bar.right());
        // Level means that the bar's middle lies between the button's top and bottom; the two
        // heights may differ.
        QVERIFY(cancel.top() <= bar.center().y() && bar.center().y() <= cancel.bottom());
    }

    void the_window_opens_with_nothing_cut_and_scrolls_below_that() {
        TempDir dir;
        TestWindow window(dir / "backups", dir / "home/tester");
        QWidget& root = window.root();
        MainWindow& main_window = window.main_window();
        // Picked by position in the tree: the first scroll area holds the rows, and the last group
        // box is "Included", with a scroll area of its own.
        QScrollArea* outer = root.findChildren<QScrollArea*>().first();
        QScrollArea* included = root.findChildren<QGroupBox*>().last()->findChild<QScrollArea*>();
        QCOMPARE(root.width(), 670);
        // 560 is the minimum height. The window opens taller than that to show its whole content,
        // and a scroll bar maximum of 0 means there is nothing to scroll.
        QVERIFY(root.height() > 560);
        QCOMPARE(included->verticalScrollBar()->maximum(), 0);
        QCOMPARE(outer->verticalScrollBar()->maximum(), 0);
        QVERIFY(labels_whole(root));

        // At the minimum size only the "Included" box scrolls.
        root.resize(670, 560);
        // The layout may follow the resize only when events are processed, so the condition is
        // retried.
        QTRY_VERIFY(included->verticalScrollBar()->maximum() > 0);
        QCOMPARE(outer->verticalScrollBar()->maximum(), 0);
        QVERIFY(labels_whole(root));

        // A summary longer than the window holds, with a path longer than a line: it wraps,
        // the path too, and the window scrolls down to its end.
        std::string summary = "Done: None | Not present: None | Not copied: ";
        // Forty paths with spaces to break at, then a file name with 200 letters in a row and no
        // place to break.
        for (int i = 0; i < 40; ++i) summary += "/home/tester/Documents/in use " + std::to_string(i) + ".docx, ";
        summary += "/home/tester/" + std::string(200, 'x') + ".txt";
        main_window.set_summary(summary);
        QCOMPARE(main_window.summary_text(), summary);
        // The label does not hold the summary as given but its wrappable() form, so a search for
        // the plain text would find nothing.
        QLabel* summary_label = label_with_text(root, wrappable(to_qstring(summary)));
        QVERIFY(summary_label);
        // U+200B is a space without width that permits a line break. With these removed the
        // summary must come back exactly, so nothing visible was added or lost.
        QCOMPARE(summary_label->text().remove(QChar(0x200B)), to_qstring(summary));
        QTRY_VERIFY(outer->verticalScrollBar()->maximum() > 0);
        QVERIFY(labels_whole(root));
        // Takes the label's lower edge in the coordinates of the scrolled content. If it lay below
        // the content's height, no scrolling could reach the end of the summary.
        QVERIFY(summary_label->mapTo(outer->widget(), QPoint(0, summary_label->height())).y() <=
                outer->widget()->height());
    }

    // Each row names a screen and the scale it must have, so that small and enlarged screens are
    // both covered.
    void the_window_fits_the_screen_it_opens_on_data() {
        QTest::addColumn<QString>("screen");  // one of window_screens.json
        QTest::addColumn<qreal>("scale");
        QTest::newRow("800 x 800 at 100 %") << "usual" << 1.0;
        QTest::newRow("1920 x 1000 at 150 %") << "150 percent" << 1.5;
        QTest::newRow("1280 x 720 at 200 %") << "200 percent" << 2.0;
        QTest::newRow("1366 x 768 at 150 %") << "small 150 percent" << 1.5;
    }

    // The window and its frame, title bar included, lie inside what the screen leaves free,
    // nothing is cut, and every control can be scrolled into view whole.
    void the_window_fits_the_screen_it_opens_on() {
        QFETCH(QString, screen);
        QFETCH(qreal, scale);
        QScreen* on = nullptr;
        // Screens are found by name; the pointer stays null when the tests run without the
        // configured screens, and the check below then says so.
        for (QScreen* candidate : QGuiApplication::screens()) {
            if (candidate->name() == screen) on = candidate;
        }
        QVERIFY2(on, "the window tests run on the offscreen screens of window_screens.json (see CMakeLists.txt)");
        // Makes sure the row tests the scale it names before any size is judged.
        QCOMPARE(on->devicePixelRatio(), scale);
        TempDir dir;
        TestWindow window(dir / "backups", dir / "home/tester", false, on);
        QWidget& root = window.root();
        QCOMPARE(root.screen(), on);
        // The offscreen platform reports a frame without a title bar, as X11 does before the
        // window manager adds its own: the window must leave room for the one reserved. A
        // window manager keeps the frame's corner where the window put it.
        const QMargins frame = expected_frame_margins(root);
        // A top margin larger than the bottom one and at least a line of text high shows that room
        // for a title bar is included.
        QVERIFY(frame.top() > frame.bottom() && frame.top() >= root.fontMetrics().height());
        // The frame that is expected, not the one reported: it keeps the reported corner and adds
        // the margins to the window's size. With margins of 4 at the sides and bottom and 30 at
        // the top, 670 x 560 would become 678 x 594.
        const QRect framed(root.frameGeometry().topLeft(), root.size().grownBy(frame));
        const QRect room = on->availableGeometry();
        QVERIFY2(room.contains(framed), qPrintable(QStringLiteral("frame %1,%2 %3x%4 on %5,%6 %7x%8")
                                                       .arg(framed.x())
                                                       .arg(framed.y())
                                                       .arg(framed.width())
                                                       .arg(framed.height())
                                                       .arg(room.x())
                                                       .arg(room.y())
                                                       .arg(room.width())
                                                       .arg(room.height())));
        QVERIFY(labels_whole(root));
        QScrollArea* rows = root.findChildren<QScrollArea*>().first();
        for (QAbstractButton* button : root.findChildren<QAbstractButton*>()) {
            // Margins of 0 scroll no further than is needed to show the button itself.
            rows->ensureWidgetVisible(button, 0, 0);
            // The boxes of the "Included" box scroll inside it too.
            for (QWidget* above = button->parentWidget(); above != nullptr; above = above->parentWidget()) {
                // Looks for scroll areas between the button and the rows; the cast gives null for
                // other widgets.
                if (auto* area = qobject_cast<QScrollArea*>(above); area != nullptr && area != rows) {
                    area->ensureWidgetVisible(button, 0, 0);
                    // Repeated because scrolling the inner area has moved the button within the
                    // rows.
                    rows->ensureWidgetVisible(button, 0, 0);
                }
            }
            // Clipped by nothing it lies in, the window included.
            QVERIFY2(button->visibleRegion() == QRegion(button->rect()),
                     qPrintable(shown_text(*button) + " cannot be shown whole"));
        }
    }

    void window_keeps_its_minimum_and_gives_extra_room_to_the_included_frame() {
        TempDir dir;
        TestWindow window(dir / "backups", dir / "home/tester");
        QWidget& root = window.root();
        QCOMPARE(root.minimumSize(), QSize(670, 560));
        root.resize(400, 300);
        // The request for 400 x 300 is raised to the minimum in both directions.
        QCOMPARE(root.size(), QSize(670, 560));

        QGroupBox* included = root.findChildren<QGroupBox*>().last();
        QGroupBox* scope = root.findChildren<QGroupBox*>().first();
        QWidget* entry = window.main_window().backup_entry();
        QWidget* refresh = window.main_window().refresh_button();
        // Measured at the minimum size, as the starting point for the growth checked below.
        const QSize included_before = included->size();
        const int scope_height = scope->height();
        const int entry_width = entry->width();
        const int refresh_width = refresh->width();
        // Exactly 200 more each way than 670 x 560, so the growth of a widget shows directly how
        // much of the extra room it received.
        root.resize(870, 760);
        // The box takes the whole 200 of height while the scope box keeps its own. Retried until
        // the new layout is in place.
        QTRY_COMPARE(included->height(), included_before.height() + 200);
        QCOMPARE(included->width(), included_before.width() + 200);
        QCOMPARE(scope->height(), scope_height);
        QCOMPARE(entry->width(), entry_width + 200);
        // The location entry must take the full 200 of width; for this button it is enough to
        // become wider.
        QVERIFY(refresh->width() > refresh_width);
    }

    // Each row gives the line's text for both scopes. Without elevation, only the scope of all
    // profiles warns that something may be skipped.
    void elevation_line_follows_the_scope_buttons_data() {
        QTest::addColumn<bool>("elevated");
        QTest::addColumn<QString>("all_text");
        QTest::addColumn<QString>("current_text");
        QTest::newRow("not elevated")
            << false << "Admin status: Not running as Administrator. Some profiles or files may be skipped."
            << "Admin status: Running normally.";
        QTest::newRow("elevated")
            << true << "Admin status: Running as Administrator. All-profile backup should have better access."
            << "Admin status: Running as Administrator.";
    }

    void elevation_line_follows_the_scope_buttons() {
        QFETCH(bool, elevated);
        QFETCH(QString, all_text);
        QFETCH(QString, current_text);
        TempDir dir;
        TestWindow window(dir / "backups", dir / "home/tester", elevated);
        // The current profile is the scope at the start, so its text is there before any click.
        QVERIFY(label_with_text(window.root(), current_text));

        window.click("Every Profile on This Machine");
        QVERIFY(window.main_window().profile_scope() == ProfileScope::all);
        // Checked through the accessor and again on the label, so the two cannot drift apart.
        QCOMPARE(to_qstring(window.main_window().admin_status_text()), all_text);
        QVERIFY(label_with_text(window.root(), all_text));

        // Going back must restore the first text, which shows that the line follows the scope in
        // both directions.
        window.click("Current Profile Only");
        QVERIFY(window.main_window().profile_scope() == ProfileScope::current);
        QVERIFY(label_with_text(window.root(), current_text));
    }

    // Started with another user's administrator credentials: the line names both accounts and
    // whose profile "current" is.
    void elevation_line_names_the_account_the_program_runs_as() {
        TempDir dir;
        EnvironmentSources environment = fixed_environment(dir / "backups", dir / "home/admin", true);
        // fixed_environment does not set this answer, so it is added here, before the sources are
        // moved into the window. Each doubled backslash stands for a single one in the account
        // name.
        environment.other_account = [] { return OtherAccount{"PC\\admin", "PC\\john"}; };
        TestWindow window(std::move(environment));
        const QString text = to_qstring(
            "Admin status: Running as Administrator. The program runs as PC\\admin, not as the signed-in user "
            "PC\\john: the current profile is PC\\admin's (" +
            path_text(dir / "home/admin") + ").");
        QVERIFY(label_with_text(window.root(), text));
    }

    void busy_disables_exactly_the_buttons_that_start_jobs_and_refresh() {
        TempDir dir;
        TestWindow window(dir / "backups", dir / "home/tester");
        const QStringList actions{"Backup Profile", "Restore Profile", "Backup Chrome Only", "Restore Chrome Only",
                                  "Refresh", "Verify Backup"};
        const QStringList others{"Browse", "Open Backup", "Select Backup", "Current Profile Only",
                                 "Every Profile on This Machine"};
        // Busy first and then idle, so the second round shows that the buttons come back.
        for (const bool busy : {true, false}) {
            window.main_window().set_busy(busy);
            QCOMPARE(window.main_window().is_busy(), busy);
            for (const QString& text : actions) QCOMPARE(window.button(text)->isEnabled(), !busy);
            // Choosing folders and scope stays possible during a job, so these must be enabled in
            // both rounds.
            for (const QString& text : others) QVERIFY(window.button(text)->isEnabled());
            QVERIFY(window.main_window().backup_entry()->isEnabled());
            QVERIFY(!window.main_window().backup_entry()->isReadOnly());
        }
    }

    void progress_past_the_total_shows_a_full_bar() {
        TempDir dir;
        TestWindow window(dir / "backups", dir / "home/tester");
        // The bar takes whole numbers: 42.4 is shown as 42.
        window.main_window().set_progress(42.4);
        QCOMPARE(window.main_window().progress()->value(), 42);
        window.main_window().set_progress(130.0);
        // The window keeps the number it was given, 130, while the bar stops at its end, 100.
        QCOMPARE(window.main_window().progress_percent(), 130.0);
        QCOMPARE(window.main_window().progress()->value(), 100);
    }

    void names_that_are_not_unicode_survive_the_entry() {
        TempDir dir;
        TestWindow window(dir / "backups", dir / "home/tester");
        // "caf\xe9" in Latin-1 is not UTF-8; its text form holds the lone surrogate U+DCE9.
        const Path odd = dir / "backups" / Path(std::string("caf\xe9"));
        window.main_window().set_backup_location_text(path_text(odd));
        // Compares the raw bytes of the path read back from the entry. A byte replaced on the way
        // through the text would name a different folder.
        QCOMPARE(window.main_window().get_backup_root().native(), odd.native());
        QCOMPARE(from_qstring(window.main_window().backup_entry()->text()), path_text(odd));
    }
};

VELLMORN_WINDOW_TEST(WindowLayoutTest)

}  // namespace vellmorn::testing

#include "window_layout_test.moc"
