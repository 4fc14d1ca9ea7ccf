#pragma once

// A suite's process starts as the client's does: the same settings before the application object,
// the client's own application class, and the same set-up once it exists. A suite that started
// otherwise could pass while the client crashes (one that linked the web engine had it initialised
// before its application object, where the client loads it later), or fail on what the client
// never meets.

#include "app/startup.h"
#include "utils/logger.h"

#include <QtTest>

namespace testmain {

// Runs the suite `T` in a process set up as the client's. An exception that an event handler lets
// escape is logged by the application object and the client goes on; a suite fails on it (a
// detached task's, logged the same way, is the tasks' own last net and tested where it matters).
template <class T>
int run(int argc, char **argv) {
    QTest::Internal::callInitMain<T>();
    Startup::prepareProcess();
    MirelApplication app(argc, argv);
    Startup::setUpApplication(app);
    int uncaught = 0;
    const int observer = Logger::addObserver([&uncaught](const QString &line) {
        if (line.contains(QLatin1String("[ERROR] [Uncaught]")) && !line.contains(QLatin1String("detached task failed")))
            ++uncaught;
    });
    T suite;
    QTEST_SET_MAIN_SOURCE_PATH
    const int failed = QTest::qExec(&suite, argc, argv);
    Logger::removeObserver(observer);
    if (uncaught > 0) {
        std::fprintf(stderr, "FAIL: %d exception(s) escaped an event handler (see the [Uncaught] lines)\n", uncaught);
        return failed + 1;
    }
    return failed;
}

}  // namespace testmain

#define MIREL_TEST_MAIN(TestObject)                   \
    int main(int argc, char *argv[]) {                \
        return testmain::run<TestObject>(argc, argv); \
    }
