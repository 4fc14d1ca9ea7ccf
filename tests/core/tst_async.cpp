// attempt(): an awaited task's value, or what it threw as text, whatever it threw.
#include "test_main.h"
#include "utils/async.h"

#include <QtTest>
#include <stdexcept>

namespace {

enum class Throws { nothing, stdException, other };

// The body contains co_return, so this is a coroutine. Each throw is stored in the task and only
// surfaces when attempt() awaits it.
QCoro::Task<int> work(Throws throws) {
    if (throws == Throws::stdException) throw std::runtime_error("disk full");
    // An int is not a std::exception, so this case reaches attempt()'s catch-all, which reports
    // "unknown error".
    if (throws == Throws::other) throw 42;
    co_return 7;
}

}  // namespace

// Registering the enum lets addColumn<Throws> and QFETCH carry it through the data table.
Q_DECLARE_METATYPE(Throws)

class TestAsync : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void attemptCatches_data() {
        QTest::addColumn<Throws>("throws");
        QTest::addColumn<bool>("hasValue");
        QTest::addColumn<QString>("failure");
        QTest::newRow("a value") << Throws::nothing << true << QString();
        QTest::newRow("a std::exception") << Throws::stdException << false << QStringLiteral("disk full");
        QTest::newRow("anything else") << Throws::other << false << QStringLiteral("unknown error");
    }
    void attemptCatches() {
        QFETCH(Throws, throws);
        QFETCH(bool, hasValue);
        QFETCH(QString, failure);
        // waitFor runs an event loop until the task completes, so the slot can check the result
        // synchronously.
        const Attempt<int> got = QCoro::waitFor(attempt(work(throws)));
        QCOMPARE(got.value.has_value(), hasValue);
        if (hasValue) QCOMPARE(*got.value, 7);
        QCOMPARE(got.failure, failure);
    }
};

MIREL_TEST_MAIN(TestAsync)
#include "tst_async.moc"
