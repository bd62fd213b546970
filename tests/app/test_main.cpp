/*
 * Runs each registered QtTest object in turn under a single QApplication and turns the sum of
 * their failure counts into an exit code of 0 or 1.
 */
#include "test_registry.h"

#include <QApplication>
#include <QTest>

#include <vector>

namespace vellmorn::testing {

namespace {

std::vector<TestFactory>& registered_tests() {
    // Created on first call, so registrations made while statics are being initialised find it
    // ready.
    static std::vector<TestFactory> tests;
    return tests;
}

}  // namespace

bool register_window_test(TestFactory factory) {
    registered_tests().push_back(std::move(factory));
    return true;
}

}  // namespace vellmorn::testing

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    int failures = 0;
    for (const auto& factory : vellmorn::testing::registered_tests()) {
        const std::unique_ptr<QObject> test = factory();
        failures += QTest::qExec(test.get(), argc, argv);
    }
    return failures == 0 ? 0 : 1;
}
