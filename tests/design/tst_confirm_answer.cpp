/*
 * Checks that an answer from ConfirmDialog::ask, awaited inside a QCoro coroutine, reaches the
 * awaiting code after a confirm, after a cancel and after the dialog is deleted unanswered. Each
 * case also checks that no dialog is left shown in the window.
 */
#include "design/widgets/confirm_dialog.h"
#include "test_env.h"
#include "test_main.h"
#include "user_input.h"

#include <QAbstractButton>
#include <QtTest>

class TestConfirmAnswer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The answer reaches the asker although the dialog deletes itself as it answers; a dialog that
    // goes without an answer counts as no.
    void answerArrives_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("expected");
        QTest::newRow("confirm") << "confirm" << true;
        QTest::newRow("cancel") << "cancel" << false;
        QTest::newRow("deleted unanswered") << "delete" << false;
    }
    void answerArrives() {
        QFETCH(QString, action);
        QFETCH(bool, expected);
        // The window is shown and exposed before asking, so the dialog has a visible context to
        // open in.
        testenv::TestEnv env(false);
        QWidget window;
        window.resize(800, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        std::optional<bool> answer;
        // The coroutine runs until its co_await and then returns here; it later writes through the
        // pointer into the test's local answer, which stays alive until QTRY_VERIFY2 below sees it
        // set.
        [](QPointer<QWidget> context, std::optional<bool> *out) -> QCoro::Task<> {
            const bool yes = co_await ConfirmDialog::ask(context, ConfirmDialog::Options{});
            *out = yes;
        }(&window, &answer);
        // Exactly one dialog must be found in the window right after asking, since the actions
        // below act on the first one.
        const QList<ConfirmDialog *> shown = ConfirmDialog::shownIn(&window);
        QCOMPARE(shown.size(), 1);
        // Passed to userinput::click so the click can be checked against the answer having
        // arrived.
        const auto arrived = [&answer] { return answer.has_value(); };
        if (action == u"confirm")
            QVERIFY2(userinput::click(shown.first()->confirmButton(), arrived), "the answer never arrived");
        else if (action == u"cancel")
            QVERIFY2(userinput::click(shown.first()->cancelButton(), arrived), "the answer never arrived");
        else
            delete shown.first();
        // Polls while running the event loop, because in the delete case the coroutine may resume
        // only after queued events are processed.
        QTRY_VERIFY2(answer.has_value(), "the answer never arrived");
        QCOMPARE(*answer, expected);
        QVERIFY(ConfirmDialog::shownIn(&window).isEmpty());
    }
};

MIREL_TEST_MAIN(TestConfirmAnswer)
#include "tst_confirm_answer.moc"
