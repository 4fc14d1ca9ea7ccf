// A task raced against an injected limit: whichever comes first decides, and what comes later is
// dropped without harm. And the QTimer handles behind the features' timer interfaces.
#include "fake_calls.h"
#include "test_main.h"
#include "utils/qt_timer_handles.h"
#include "utils/time_limit.h"

#include <QtTest>
#include <optional>
#include <stdexcept>

namespace {

// The limit's timer, fired by the test.
struct ManualLimit {
    // onLimit keeps the callback awaitWithinLimit passes when it starts its timer, and started
    // counts those starts. handle is weak, so running() is true only while awaitWithinLimit still
    // holds the pointer it got back.
    std::function<void()> onLimit;
    std::weak_ptr<void> handle;
    int started = 0;
    LimitStarter starter() {
        return [this](std::function<void()> fire) -> std::shared_ptr<void> {
            ++started;
            onLimit = std::move(fire);
            // The int's lifetime stands for the timer: once the race lets go of this pointer,
            // running() reports the timer as gone.
            auto h = std::make_shared<int>(0);
            handle = h;
            return h;
        };
    }
    bool running() const { return !handle.expired(); }
};

// A Deferred that settles with an error is rethrown here, so a failing task reaches the race as an
// exception.
QCoro::Task<> waitFor(std::shared_ptr<fakecall::Deferred> d) {
    co_await *d;
    if (d->error) std::rethrow_exception(d->error);
}

// inTime means the race yielded true and late means false. threw means the task's runtime_error
// came through the race.
enum class Outcome { inTime, threw, late };

// These bare interfaces only give QtTimerHandle and QtSingleShot something to implement below.
struct Handle {
    virtual ~Handle() = default;
    virtual bool isActive() const = 0;
};
struct ShotHandle {
    virtual ~ShotHandle() = default;
};

}  // namespace

Q_DECLARE_METATYPE(Outcome)

class TestTimeLimit : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void race_data() {
        QTest::addColumn<bool>("endsAtOnce");
        QTest::addColumn<bool>("limitFirst");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<Outcome>("outcome");
        QTest::newRow("ends before it is awaited") << true << false << false << Outcome::inTime;
        QTest::newRow("fails before it is awaited") << true << false << true << Outcome::threw;
        QTest::newRow("ends in time") << false << false << false << Outcome::inTime;
        QTest::newRow("fails in time") << false << false << true << Outcome::threw;
        QTest::newRow("limit first, then it ends") << false << true << false << Outcome::late;
        QTest::newRow("limit first, then it fails") << false << true << true << Outcome::late;
    }
    void race() {
        QFETCH(bool, endsAtOnce);
        QFETCH(bool, limitFirst);
        QFETCH(bool, fails);
        QFETCH(Outcome, outcome);
        ManualLimit limit;
        auto work = std::make_shared<fakecall::Deferred>();
        const auto settleWork = [&] {
            if (fails) work->error = std::make_exception_ptr(std::runtime_error("boom"));
            work->settle();
        };
        // endsAtOnce settles the task before the race is built, whether it succeeds or fails.
        if (endsAtOnce) settleWork();

        std::optional<Outcome> got;
        // A coroutine lambda, called at once, awaits the race and records the outcome; got stays
        // empty until the race has an answer.
        [](QCoro::Task<bool> race, std::optional<Outcome> *out) -> QCoro::Task<> {
            try {
                *out = co_await std::move(race) ? Outcome::inTime : Outcome::late;
            } catch (const std::runtime_error &) {
                *out = Outcome::threw;
            }
        }(awaitWithinLimit(waitFor(work), limit.starter()), &got);

        // A task that is already over starts no timer.
        QCOMPARE(limit.started, endsAtOnce ? 0 : 1);
        if (!endsAtOnce) {
            QVERIFY(!got);
            QVERIFY(limit.running());
            if (limitFirst) {
                // Firing the limit answers late at once. The later settle, even a failing one,
                // leaves got as it is, as the "then it fails" row expects.
                limit.onLimit();
                QVERIFY(got);
                settleWork();  // too late: dropped
            } else {
                settleWork();
                QVERIFY(got);
                QVERIFY(!limit.running());  // the limit's timer goes with the answer
                limit.onLimit();            // a stray late shot changes nothing
            }
        }
        QCOMPARE(*got, outcome);
    }

    // A handle may be dropped from inside its own callback; a dropped one never fires again.
    void timerHandles_data() {
        QTest::addColumn<bool>("repeating");
        QTest::newRow("once") << false;
        QTest::newRow("repeating") << true;
    }
    void timerHandles() {
        QFETCH(bool, repeating);
        int fired = 0;
        std::unique_ptr<Handle> timer;
        // The callback drops the handle from inside itself: at once when it fires once, and after
        // the third shot when it repeats.
        timer = std::make_unique<QtTimerHandle<Handle>>(std::chrono::milliseconds(1), repeating, [&] {
            if (++fired == 3 || !repeating) timer.reset();
        });
        QVERIFY(timer->isActive());
        // QTRY_VERIFY runs the event loop until the callback has reset the pointer.
        QTRY_VERIFY(!timer);
        QCOMPARE(fired, repeating ? 3 : 1);

        bool shot = false;
        std::unique_ptr<ShotHandle> once;
        once = std::make_unique<QtSingleShot<ShotHandle>>(std::chrono::milliseconds(1), [&] {
            shot = true;
            once.reset();
        });
        QTRY_VERIFY(shot);
        QVERIFY(!once);

        // Dropped before it is due: it never fires.
        bool stray = false;
        auto dropped = std::make_unique<QtSingleShot<ShotHandle>>(std::chrono::milliseconds(1), [&] { stray = true; });
        dropped.reset();
        auto later = std::make_unique<QtTimerHandle<Handle>>(std::chrono::milliseconds(1), false, [] {});
        later.reset();
        bool after = false;
        // Both dropped timers were due after 1 ms. Waiting for this 5 ms shot gives them time to
        // fire, so stray staying false shows they never did.
        QTimer::singleShot(5, [&] { after = true; });
        QTRY_VERIFY(after);
        QVERIFY(!stray);
    }
};

MIREL_TEST_MAIN(TestTimeLimit)
#include "tst_time_limit.moc"
