#include "user_input.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <QtTest>

namespace {

// Runs `deliver` from a running event loop, then keeps the loop going until `done` holds (polled
// after every turn) or `timeoutMs` passes; without `done`, until two more turns have passed.
bool runUserInputInLoop(const std::function<void()> &deliver, const std::function<bool()> &done, int timeoutMs) {
    QEventLoop loop;
    bool delivered = false;
    int turnsAfter = 0;
    QTimer::singleShot(0, &loop, [&] {
        deliver();
        delivered = true;
    });
    QTimer turn;
    turn.setInterval(0);
    QObject::connect(&turn, &QTimer::timeout, &loop, [&] {
        if (!delivered) return;
        if (done ? done() : ++turnsAfter > 2) loop.quit();
    });
    turn.start();
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return done ? done() : delivered;
}

}  // namespace

namespace userinput {

bool click(QWidget *widget, const std::function<bool()> &done, QPoint pos, int timeoutMs) {
    if (!widget || !widget->window()->windowHandle()) return false;
    // Where the click lands is read in the loop, once pending layouts have run.
    QPointer<QWidget> target(widget);
    return runUserInputInLoop(
        [target, pos] {
            if (!target) return;
            QWidget *top = target->window();
            const QPoint at = target->mapTo(top, pos.isNull() ? target->rect().center() : pos);
            if (QWindow *window = top->windowHandle()) QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, at);
        },
        done, timeoutMs);
}

bool move(QWidget *widget, QPoint pos, const std::function<bool()> &done, int timeoutMs) {
    if (!widget || !widget->window()->windowHandle()) return false;
    QPointer<QWidget> target(widget);
    return runUserInputInLoop(
        [target, pos] {
            if (!target) return;
            QWidget *top = target->window();
            if (QWindow *window = top->windowHandle()) QTest::mouseMove(window, target->mapTo(top, pos));
        },
        done, timeoutMs);
}

bool pressKey(QWidget *widget, Qt::Key key, const std::function<bool()> &done, int timeoutMs) {
    return pressKey(widget, key, Qt::NoModifier, done, timeoutMs);
}

bool pressKey(QWidget *widget, Qt::Key key, Qt::KeyboardModifiers modifiers, const std::function<bool()> &done,
              int timeoutMs) {
    if (!widget) return false;
    QPointer<QWindow> target(widget->window()->windowHandle());
    if (!target) return false;
    return runUserInputInLoop(
        [target, key, modifiers] {
            if (target) QTest::keyClick(target.data(), key, modifiers);
        },
        done, timeoutMs);
}

}  // namespace userinput
