#pragma once
// The window tests are several QtTest classes in one program: each file registers its
// class, and main() runs them all under one QApplication.

#include <QObject>

#include <functional>
#include <memory>

namespace vellmorn::testing {

using TestFactory = std::function<std::unique_ptr<QObject>()>;

// Registers a test class at program start; returns a value to initialise a static with.
bool register_window_test(TestFactory factory);

}  // namespace vellmorn::testing

#define VELLMORN_WINDOW_TEST(Class)                                   \
    static const bool Class##_registered = ::vellmorn::testing::register_window_test( \
        [] { return std::unique_ptr<QObject>(std::make_unique<Class>()); });
