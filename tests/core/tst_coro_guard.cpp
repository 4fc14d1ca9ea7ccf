// CoroGuard: a member coroutine goes on after an await only while its object stands and is current;
// otherwise its abandon step runs once and the coroutine ends without a word. quietly() keeps that
// end from the asker.
#include "test_main.h"
#include "utils/async.h"
#include "utils/coro_guard.h"
#include "utils/coro_quietly.h"

#include <QCoro/QCoroSignal>
#include <QtTest>
#include <stdexcept>

namespace {

// A step the test finishes by hand.
class Gate : public QObject {
    Q_OBJECT
public:
    // Suspends until the test emits opened, so the test decides when the awaited step ends and
    // what happens before that. It then throws a runtime_error with the text "refused" when asked
    // to, or returns 7, the value the tests look for in Owner::got.
    QCoro::Task<int> pass(bool throws) {
        co_await qCoro(this, &Gate::opened);
        if (throws) throw std::runtime_error("refused");
        co_return 7;
    }
Q_SIGNALS:
    void opened();
};

// What a test does between starting the coroutine and opening the gate: nothing, delete the owner,
// or raise its generation so that the guard's check fails.
enum class Meanwhile { nothing, objectGone, generationMoved };

// The coroutine's object: it records how far its coroutine got.
class Owner : public QObject {
    Q_OBJECT
public:
    // Compared with the value run() saw when it started; raising it leaves the owner standing but
    // no longer current.
    quint64 generation = 0;
    int got = 0;
    QString failure;
    bool afterAwait = false;
    // Points at a counter in the test, so the number of abandon steps can still be read after the
    // owner is deleted.
    int *abandoned = nullptr;  // outlives the owner

    QCoro::Task<> run(Gate &gate, bool throws) {
        const quint64 asked = generation;
        // The check captures the generation as it was at the start; once the test raises
        // generation, the check returns false and the guard ends the coroutine at its await.
        CoroGuard guard(this, [this, asked] { return generation == asked; });
        // The pointer is copied into a local so the abandon step reads no member through this,
        // which may already be deleted when the step runs.
        int *count = abandoned;
        guard.onAbandon([count] { ++*count; });
        try {
            // A value or a thrown error comes out here only while the owner stands and is current.
            // Otherwise the coroutine ends at this await: got stays 0, failure stays empty even
            // when the step threw, and afterAwait stays false.
            got = co_await guard(gate.pass(throws));
        } catch (const std::exception &e) {
            failure = errorText(e);
        }
        // Reached after a value or a caught error, never after the guard's end.
        afterAwait = true;
    }
};

// A coroutine on another object that awaits an Owner's coroutine through its own guard, with a
// clean-up that every end of it needs (a busy flag).
class Asker : public QObject {
    Q_OBJECT
public:
    bool busy = false;
    int abandoned = 0;
    bool afterAwait = false;

    // Guarded by the asker alone, with no currency check. The second test shows its abandon step
    // running both when the callee's guard ended the callee and when the callee's failure goes
    // uncaught.
    QCoro::Task<> ask(QCoro::Task<> callee) {
        CoroGuard guard(this);
        guard.onAbandon([this, &guard] {
            ++abandoned;
            // busy is a member, so it is cleared only when guard.object() reports that the asker
            // still exists.
            if (guard.object()) busy = false;
        });
        // Set before the await so the test can see the asker busy right after starting it.
        busy = true;
        co_await guard(std::move(callee));
        busy = false;
        afterAwait = true;
    }
};

}  // namespace

Q_DECLARE_METATYPE(Meanwhile)

class TestCoroGuard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void endsWhenTheObjectNoLongerStands_data() {
        QTest::addColumn<Meanwhile>("meanwhile");
        QTest::addColumn<bool>("throws");
        QTest::addColumn<bool>("goesOn");
        QTest::addColumn<QString>("failure");
        QTest::newRow("stands, a value") << Meanwhile::nothing << false << true << QString();
        QTest::newRow("stands, the step throws") << Meanwhile::nothing << true << true << QStringLiteral("refused");
        QTest::newRow("object gone") << Meanwhile::objectGone << false << false << QString();
        QTest::newRow("object gone, the step throws") << Meanwhile::objectGone << true << false << QString();
        QTest::newRow("generation moved") << Meanwhile::generationMoved << false << false << QString();
        QTest::newRow("generation moved, the step throws") << Meanwhile::generationMoved << true << false << QString();
    }
    void endsWhenTheObjectNoLongerStands() {
        QFETCH(Meanwhile, meanwhile);
        QFETCH(bool, throws);
        QFETCH(bool, goesOn);
        QFETCH(QString, failure);
        Gate gate;
        int abandoned = 0;
        // Made on the heap so a row can delete it while its coroutine waits at the gate.
        auto *owner = new Owner;
        owner->abandoned = &abandoned;
        // Turns null once the owner is deleted, so the checks on the owner's fields are skipped in
        // the object-gone rows.
        QPointer<Owner> alive(owner);
        bool finished = false;
        bool endedByGuard = false;
        // Awaited as a caller would: the guard's end reaches it as Abandoned, never as an error.
        auto caller = [](Owner *o, Gate &g, bool t, bool &done, bool &ended) -> QCoro::Task<> {
            try {
                co_await o->run(g, t);
            } catch (const Abandoned &) {
                ended = true;
            }
            done = true;
        };
        // The coroutine runs until it waits for the gate; what the row does next happens while it
        // is suspended.
        detach(caller(owner, gate, throws, finished, endedByGuard));
        if (meanwhile == Meanwhile::objectGone) delete owner;
        if (meanwhile == Meanwhile::generationMoved) ++owner->generation;
        Q_EMIT gate.opened();
        // QTRY_VERIFY keeps the event loop turning until the caller has ended, whether normally or
        // through the guard.
        QTRY_VERIFY(finished);
        QCOMPARE(endedByGuard, !goesOn);
        // One abandon step per ended run and none when the run went on; for example, a
        // generation-moved row gives endedByGuard true and abandoned 1.
        QCOMPARE(abandoned, goesOn ? 0 : 1);
        if (alive) {
            QCOMPARE(alive->afterAwait, goesOn);
            QCOMPARE(alive->failure, failure);
            if (goesOn && !throws) QCOMPARE(alive->got, 7);
            if (!goesOn) QCOMPARE(alive->got, 0);
        }
        // Deletes the owner if it still exists; in the object-gone rows the pointer is null, so
        // the delete does nothing.
        delete alive.data();
    }

    // A callee that its own guard ended, or a failure the asker does not catch, ends the asker,
    // and the asker's abandon step runs while the asker still stands, so its busy flag clears.
    void anEndThatLeavesTheAskerRunsItsAbandonStep_data() {
        QTest::addColumn<Meanwhile>("meanwhile");
        QTest::addColumn<bool>("calleeFails");
        QTest::addColumn<bool>("askerGoesOn");
        QTest::newRow("callee goes on") << Meanwhile::nothing << false << true;
        QTest::newRow("callee's object gone") << Meanwhile::objectGone << false << false;
        QTest::newRow("callee's generation moved") << Meanwhile::generationMoved << false << false;
        QTest::newRow("callee fails") << Meanwhile::nothing << true << false;
    }
    void anEndThatLeavesTheAskerRunsItsAbandonStep() {
        QFETCH(Meanwhile, meanwhile);
        QFETCH(bool, calleeFails);
        QFETCH(bool, askerGoesOn);
        Gate gate;
        int calleeAbandoned = 0;
        auto *owner = new Owner;
        owner->abandoned = &calleeAbandoned;
        QPointer<Owner> alive(owner);
        Asker asker;
        bool finished = false;
        bool endedByGuard = false;
        QString failure;
        auto caller = [](Asker &a, QCoro::Task<> callee, bool &done, bool &ended, QString &failed) -> QCoro::Task<> {
            try {
                co_await a.ask(std::move(callee));
            } catch (const Abandoned &) {
                ended = true;
            } catch (const std::exception &e) {
                failed = errorText(e);
            }
            done = true;
        };
        // In the failing case the callee awaits the step with no guard, so the runtime_error comes
        // out of it and the asker does not catch it.
        QCoro::Task<> callee = calleeFails ? [](Gate &g) -> QCoro::Task<> { co_await g.pass(true); }(gate)
                                           : owner->run(gate, false);
        detach(caller(asker, std::move(callee), finished, endedByGuard, failure));
        // The asker has reached its await with the busy flag set.
        QVERIFY(asker.busy);
        if (meanwhile == Meanwhile::objectGone) delete owner;
        if (meanwhile == Meanwhile::generationMoved) ++owner->generation;
        Q_EMIT gate.opened();
        QTRY_VERIFY(finished);
        // The caller sees Abandoned only when the callee's guard ended the run. A callee failure
        // reaches it instead as an ordinary exception with the text "refused", and the asker's
        // abandon step runs in both cases.
        QCOMPARE(endedByGuard, !askerGoesOn && !calleeFails);
        QCOMPARE(failure, calleeFails ? QStringLiteral("refused") : QString());
        QCOMPARE(asker.afterAwait, askerGoesOn);
        QCOMPARE(asker.abandoned, askerGoesOn ? 0 : 1);
        // busy is cleared in every row: by the asker's own code when it goes on, and by its
        // abandon step otherwise.
        QVERIFY(!asker.busy);
        delete alive.data();
    }

    // A detached coroutine its guard ended logs nothing; attempt() lets the end pass to its asker.
    void detachAndAttemptLetTheEndPass() {
        Gate gate;
        int abandoned = 0;
        auto *owner = new Owner;
        owner->abandoned = &abandoned;
        // A first run, detached. Its guard ends it once the owner is deleted, which counts one
        // abandon step.
        detach(owner->run(gate, false));
        bool attempted = false;
        bool passed = false;
        auto viaAttempt = [](Owner *o, Gate &g, bool &done, bool &ended) -> QCoro::Task<> {
            try {
                // A second run, awaited inside attempt(). Its end by the guard does not become an
                // Attempt value; it passes out as Abandoned to the catch below.
                const Attempt<int> a = co_await attempt([](Owner *x, Gate &gg) -> QCoro::Task<int> {
                    co_await x->run(gg, false);
                    co_return 1;
                }(o, g));
                Q_UNUSED(a);
            } catch (const Abandoned &) {
                ended = true;
            }
            done = true;
        };
        // The flag named attempted records that the coroutine finished, and passed records that
        // Abandoned reached it.
        detach(viaAttempt(owner, gate, attempted, passed));
        delete owner;
        Q_EMIT gate.opened();
        QTRY_VERIFY(attempted);
        QVERIFY(passed);
        // Two: one abandon step for each run of the deleted owner.
        QCOMPARE(abandoned, 2);
    }

    // quietly() leaves a callee's end to the callee: its asker goes on, and a real failure still
    // reaches the asker.
    void quietlyLetsTheAskerGoOn_data() {
        QTest::addColumn<Meanwhile>("meanwhile");
        QTest::addColumn<bool>("stepFails");
        QTest::newRow("callee stands") << Meanwhile::nothing << false;
        QTest::newRow("callee's object gone") << Meanwhile::objectGone << false;
        QTest::newRow("callee's generation moved") << Meanwhile::generationMoved << false;
        QTest::newRow("a failing step") << Meanwhile::nothing << true;
    }
    void quietlyLetsTheAskerGoOn() {
        QFETCH(Meanwhile, meanwhile);
        QFETCH(bool, stepFails);
        Gate gate;
        int abandoned = 0;
        auto *owner = new Owner;
        owner->abandoned = &abandoned;
        QPointer<Owner> alive(owner);
        bool wentOn = false;
        QString failure;
        auto asker = [](QCoro::Task<> callee, bool &on, QString &failed) -> QCoro::Task<> {
            try {
                // quietly() turns the callee's end by its guard into a normal return, so on is
                // set, while a thrown error still reaches the catch.
                co_await quietly(std::move(callee));
                on = true;
            } catch (const std::exception &e) {
                failed = errorText(e);
            }
        };
        if (stepFails)
            detach(asker([](Gate &g) -> QCoro::Task<> { co_await g.pass(true); }(gate), wentOn, failure));
        else
            detach(asker(owner->run(gate, false), wentOn, failure));
        if (meanwhile == Meanwhile::objectGone) delete owner;
        if (meanwhile == Meanwhile::generationMoved) ++owner->generation;
        Q_EMIT gate.opened();
        // Waits for either end: the asker went on, or it caught a failure.
        QTRY_VERIFY(wentOn || !failure.isEmpty());
        QCOMPARE(wentOn, !stepFails);
        QCOMPARE(failure, stepFails ? QStringLiteral("refused") : QString());
        // An abandon step runs only when the owner's run was awaited and the row deleted the owner
        // or raised its generation; for example, the generation-moved row gives 1.
        QCOMPARE(abandoned, !stepFails && meanwhile != Meanwhile::nothing ? 1 : 0);
        delete alive.data();
    }
};

MIREL_TEST_MAIN(TestCoroGuard)
#include "tst_coro_guard.moc"
