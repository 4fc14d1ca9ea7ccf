#include "features/home/widgets/confirm_dialog.h"
#include "test_env.h"

#include <QAbstractButton>
#include <QEventLoop>
#include <QTimer>
#include <QtTest>

namespace {

// Asks in `window`, then runs the application's own event loop (as a user's click runs in it)
// until the answer arrives or two seconds pass; `act` runs on the shown dialog from that loop.
std::optional<bool> askInEventLoop(QWidget &window, const std::function<void(ConfirmDialog *)> &act) {
    std::optional<bool> answer;
    auto asking = [](QPointer<QWidget> context, std::optional<bool> *out) -> QCoro::Task<> {
        *out = co_await ConfirmDialog::ask(context, ConfirmDialog::Options{});
    }(&window, &answer);
    QEventLoop loop;
    QTimer::singleShot(0, &window, [&window, &act] {
        const QList<ConfirmDialog *> shown = ConfirmDialog::shownIn(&window);
        if (!shown.isEmpty()) act(shown.first());
    });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&loop, &answer] {
        if (answer) loop.quit();
    });
    poll.start(5);
    QTimer::singleShot(2000, &loop, &QEventLoop::quit);
    loop.exec();
    return answer;
}

}  // namespace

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
        testenv::TestEnv env(false);
        QWidget window;
        window.resize(800, 600);
        window.show();
        const std::optional<bool> answer = askInEventLoop(window, [&action](ConfirmDialog *dialog) {
            if (action == QLatin1String("confirm"))
                dialog->confirmButton()->click();
            else if (action == QLatin1String("cancel"))
                dialog->cancelButton()->click();
            else
                delete dialog;
        });
        QVERIFY2(answer.has_value(), "the answer never arrived");
        QCOMPARE(*answer, expected);
        QVERIFY(ConfirmDialog::shownIn(&window).isEmpty());
    }
};

QTEST_MAIN(TestConfirmAnswer)
#include "tst_confirm_answer.moc"
