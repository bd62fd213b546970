// Posting from a worker: calls arrive on the UI thread in order, and posts to a window
// that is gone are dropped.

#include "app/qt_text.h"
#include "app/window_events.h"
#include "support/recording_events.h"
#include "test_registry.h"
#include "test_window.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>

#include <memory>
#include <thread>
#include <vector>

namespace vellmorn::testing {

class WindowEventsTest : public QObject {
    Q_OBJECT

private slots:
    // Makes 200 pairs of calls from a worker and checks that their effects appear in the order of
    // the calls.
    void posts_from_a_worker_arrive_in_order() {
        TempDir dir;
        TestWindow window(dir / "backups", dir / "home/tester");
        WindowEvents events(window.main_window());
        std::thread worker([&events] {
            for (int i = 0; i < 200; ++i) {
                events.set_progress(i);
                events.show_info("step", std::to_string(i), "");
            }
            // Comes last, so it also shows that a different kind of call keeps its place behind
            // the dialogs.
            events.set_restore_source(path_from_text("/elsewhere/set"));
        });
        worker.join();
        // join() blocks the UI thread without processing events, so the posts are still waiting. A
        // dialog shown by now would have been opened on the worker.
        QVERIFY(window.dialogs().shown.empty());
        // The wait processes events, and that is what delivers the queued calls.
        QTRY_COMPARE(window.dialogs().shown.size(), std::size_t{200});
        for (int i = 0; i < 200; ++i) QCOMPARE(window.dialogs().shown[i].text, std::to_string(i));
        // Progress ran from 0 to 199, so the last value applied must be 199.
        QCOMPARE(window.main_window().progress_percent(), 199.0);
        QCOMPARE(from_qstring(window.main_window().restore_entry()->text()),
                 path_text(path_from_text("/elsewhere/set")));
    }

    // The listener hears every call as it is made, on the worker: the window has none of
    // them yet.
    void a_listener_hears_every_call_first() {
        TempDir dir;
        TestWindow window(dir / "backups", dir / "home/tester");
        const auto listener = std::make_shared<RecordingEvents>();
        // With a listener, one call has two effects: the listener records it at once, and the
        // window gets it later through the event queue.
        WindowEvents events(window.main_window(), listener);
        std::thread worker([&events] {
            events.set_busy(true);
            events.set_progress(12.5);
            events.set_progress_text("1 of 8 files");
            events.set_status("Backing up");
            events.set_summary("Last result: Working...");
            events.set_restore_source(path_from_text("/elsewhere/set"));
            events.show_info("Backup Finished", "done", "details");
            events.show_warning("Backup Finished", "partly", "");
            events.show_error("Backup Failed", "failed", "Step: starting");
        });
        worker.join();
        // Nine calls give nine records in the same order. A dialog's title and text are joined
        // with "|", its details come last, and numbers sit in the third field, with busy as 1.
        QCOMPARE(listener->events,
                 (std::vector<RecordedEvent>{{"busy", "", 1},
                                             {"progress", "", 12.5},
                                             {"progress_text", "1 of 8 files", 0},
                                             {"status", "Backing up", 0},
                                             {"summary", "Last result: Working...", 0},
                                             {"restore_source", path_text(path_from_text("/elsewhere/set")), 0},
                                             {"info", "Backup Finished|done", 0, "details"},
                                             {"warning", "Backup Finished|partly", 0},
                                             {"error", "Backup Failed|failed", 0, "Step: starting"}}));
        QVERIFY(window.dialogs().shown.empty());
        // The window still shows its opening status, although the listener already holds "Backing
        // up".
        QCOMPARE(window.main_window().status_text(), std::string("Ready."));
        // Only the info, warning and error calls open dialogs, hence three out of nine calls.
        QTRY_COMPARE(window.dialogs().shown.size(), std::size_t{3});
        QCOMPARE(window.dialogs().shown.back(), (ShownDialog{"error", "Backup Failed", "failed", "Step: starting"}));
        QCOMPARE(window.main_window().status_text(), std::string("Backing up"));
    }

    // Covers both sides of the window's end: a post still queued when it is destroyed, and posts
    // made once it is gone.
    void posts_to_a_destroyed_window_are_dropped() {
        TempDir dir;
        ScriptedDialogs dialogs;
        QWidget root;
        // Built by hand because TestWindow gives no way to destroy its window alone. The dialogs
        // have to outlive the window so that they can be examined afterwards.
        auto main_window = std::make_unique<MainWindow>(root, dialogs, fixed_environment(dir / "b", dir / "p", false));
        WindowEvents events(*main_window);
        events.show_info("posted before", "delivered after", "");
        // No events are processed between the post above and this line, so that post is still
        // undelivered when the window goes.
        main_window.reset();
        events.show_error("posted after", "never delivered", "");
        events.set_busy(false);
        // Gives any post that survived its chance to arrive; without this the check below would
        // prove nothing.
        QCoreApplication::processEvents();
        QVERIFY(dialogs.shown.empty());
    }
};

VELLMORN_WINDOW_TEST(WindowEventsTest)

}  // namespace vellmorn::testing

#include "window_events_test.moc"
