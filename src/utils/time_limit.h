#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <chrono>
#include <functional>
#include <memory>

// Fired once when a watched task has ended.
class TaskEndSignal : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void ended();
};

// Runs `task` and waits for it at most `limit`. True when it ended in time (what it threw is
// rethrown); false when the limit ran out first: the task then goes on by itself, its result and
// any later error are dropped.
QCoro::Task<bool> awaitWithin(QCoro::Task<> task, std::chrono::milliseconds limit);

// The same race with the limit on an injected timer, so tests fire it by hand: `startLimit` starts
// a timer that calls `onLimit` and returns its handle, which cancels the timer when dropped.
using LimitStarter = std::function<std::shared_ptr<void>(std::function<void()> onLimit)>;
QCoro::Task<bool> awaitWithinLimit(QCoro::Task<> task, LimitStarter startLimit);
