#include "user_input.h"

#include <QCalendarWidget>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <QtTest>

namespace {

// Runs `deliver` from a running event loop, then keeps the loop going until `done` holds (polled
// after every turn) or `timeoutMs` passes; without `done`, until two more turns have passed.
// `ready`, when given, holds the delivery back for up to `settleMs` while the screen settles.
bool runUserInputInLoop(const std::function<void()> &deliver, const std::function<bool()> &done, int timeoutMs,
                        const std::function<bool()> &ready = {}, int settleMs = 0) {
    QEventLoop loop;
    bool delivered = false;
    int turnsAfter = 0;
    QElapsedTimer since;
    since.start();
    const auto deliverWhenReady = [&] {
        if (delivered || (ready && !ready() && since.elapsed() < settleMs)) return;
        delivered = true;  // first: a delivery may run the loop's turns itself
        deliver();
    };
    QTimer::singleShot(0, &loop, deliverWhenReady);
    QTimer turn;
    turn.setInterval(0);
    QObject::connect(&turn, &QTimer::timeout, &loop, [&] {
        if (!delivered) {
            deliverWhenReady();
            return;
        }
        if (done ? done() : ++turnsAfter > 2) loop.quit();
    });
    turn.start();
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return done ? done() : delivered;
}

QPoint userInputPoint(const QWidget *target, QPoint pos) {
    return target->mapTo(target->window(), pos.isNull() ? target->rect().center() : pos);
}

// Whether a press at `pos` of `target` would reach it: a widget that has just been added is drawn
// where its layout puts it only once the pending layouts have run, and a user clicks what is drawn.
bool userInputReaches(const QWidget *target, QPoint pos) {
    QWidget *top = target->window();
    QWidget *hit = top->childAt(userInputPoint(target, pos));
    return hit == target || target->isAncestorOf(hit);
}

using WindowMouse = void (*)(QWindow *, Qt::MouseButton, Qt::KeyboardModifiers, QPoint, int);

// Delivers `mouse` at `pos` of `widget` through its window. Where it lands is read in the loop,
// once the target is where it is drawn (or, for a target that something covers on purpose, after
// a short wait).
bool mouseAt(QWidget *widget, WindowMouse mouse, const std::function<bool()> &done, QPoint pos, int timeoutMs) {
    if (!widget || !widget->window()->windowHandle()) return false;
    QPointer<QWidget> target(widget);
    return runUserInputInLoop(
        [target, mouse, pos] {
            if (!target) return;
            if (QWindow *window = target->window()->windowHandle())
                mouse(window, Qt::LeftButton, Qt::NoModifier, userInputPoint(target, pos), -1);
        },
        done, timeoutMs, [target, pos] { return !target || userInputReaches(target, pos); }, 500);
}

}  // namespace

namespace userinput {

bool click(QWidget *widget, const std::function<bool()> &done, QPoint pos, int timeoutMs) {
    return mouseAt(widget, &QTest::mouseClick, done, pos, timeoutMs);
}

bool doubleClick(QWidget *widget, const std::function<bool()> &done, QPoint pos, int timeoutMs) {
    // The second press is a double click only when it follows the first within the platform's
    // interval, as QTest's own clicks do; what the first click opens is on screen by then, as it
    // is for a user.
    return mouseAt(widget, &QTest::mouseDClick, done, pos, timeoutMs);
}

bool clickDay(QCalendarWidget *calendar, QDate day, const std::function<bool()> &done, int timeoutMs) {
    if (!calendar || !day.isValid()) return false;
    const auto shownMonth = [calendar] { return calendar->yearShown() * 12 + calendar->monthShown(); };
    const int wanted = day.year() * 12 + day.month();
    for (int steps = 0; shownMonth() != wanted; ++steps) {
        const int shown = shownMonth();
        auto *arrow = calendar->findChild<QToolButton *>(shown < wanted ? QStringLiteral("qt_calendar_nextmonth")
                                                                        : QStringLiteral("qt_calendar_prevmonth"));
        if (steps > 24 || !arrow || !click(arrow, [&] { return shownMonth() != shown; })) return false;
    }
    auto *view = calendar->findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"));
    if (!view) return false;
    // The shown month's days run from its first "1" to the next one (the next month's first).
    const QAbstractItemModel *model = view->model();
    QModelIndex cell;
    int ones = 0;
    for (int row = 0; row < model->rowCount() && ones < 2 && !cell.isValid(); ++row) {
        for (int column = 0; column < model->columnCount() && ones < 2; ++column) {
            bool number = false;
            const int n = model->index(row, column).data(Qt::DisplayRole).toInt(&number);
            if (!number) continue;
            if (n == 1) ++ones;
            if (ones == 1 && n == day.day()) {
                cell = model->index(row, column);
                break;
            }
        }
    }
    return cell.isValid() && click(view->viewport(), done, view->visualRect(cell).center(), timeoutMs);
}

bool runInLoop(const std::function<void()> &step, const std::function<bool()> &done, int timeoutMs) {
    return runUserInputInLoop(step, done, timeoutMs);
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
