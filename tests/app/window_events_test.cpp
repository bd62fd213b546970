// Posting from a worker: calls arrive on the UI thread in order, and posts to a window
// that is gone are dropped.

#include "app/qt_text.h"
#include "app/window_events.h"
#include "test_registry.h"
#include "test_window.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>

#include <thread>

namespace vellmorn::testing {

class WindowEventsTest : public QObject {
    Q_OBJECT

private slots:
    void posts_from_a_worker_arrive_in_order() {
        TempDir dir;
        TestWindow window(dir / "backups", dir / "home/tester");
        WindowEvents events(window.main_window());
        std::thread worker([&events] {
            for (int i = 0; i < 200; ++i) {
                events.set_progress(i);
                events.show_info("step", std::to_string(i), "");
            }
            events.set_restore_source(path_from_text("/elsewhere/set"));
        });
        worker.join();
        QVERIFY(window.dialogs().shown.empty());
        QTRY_COMPARE(window.dialogs().shown.size(), std::size_t{200});
        for (int i = 0; i < 200; ++i) QCOMPARE(window.dialogs().shown[i].text, std::to_string(i));
        QCOMPARE(window.main_window().progress_percent(), 199.0);
        QCOMPARE(from_qstring(window.main_window().restore_entry()->text()),
                 path_text(path_from_text("/elsewhere/set")));
    }

    void posts_to_a_destroyed_window_are_dropped() {
        TempDir dir;
        ScriptedDialogs dialogs;
        QWidget root;
        auto main_window = std::make_unique<MainWindow>(root, dialogs, fixed_environment(dir / "b", dir / "p", false));
        WindowEvents events(*main_window);
        events.show_info("posted before", "delivered after", "");
        main_window.reset();
        events.show_error("posted after", "never delivered");
        events.set_busy(false);
        QCoreApplication::processEvents();
        QVERIFY(dialogs.shown.empty());
    }
};

VELLMORN_WINDOW_TEST(WindowEventsTest)

}  // namespace vellmorn::testing

#include "window_events_test.moc"
