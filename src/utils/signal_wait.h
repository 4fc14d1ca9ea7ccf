#pragma once

#include "utils/time_limit.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QObject>
#include <memory>

// Waits for `signal` of `sender`, or for the sender to go. Awaiting qCoro(sender, signal) itself
// resumes through a call queued on the sender, which is dropped when the sender is deleted first (a
// dialog that emits and deletes itself, or goes unanswered): the wait would never end. True when
// the signal came.
template <class Sender, class... Args>
QCoro::Task<bool> signalOrDestroyed(Sender *sender, void (Sender::*signal)(Args...)) {
    if (!sender) co_return false;
    auto relay = std::make_unique<TaskEndSignal>();
    bool fired = false;
    bool ended = false;
    const auto end = [&ended, raw = relay.get()] {
        if (ended) return;
        ended = true;
        Q_EMIT raw->ended();
    };
    QObject::connect(sender, signal, relay.get(), [&fired, end](Args...) {
        fired = true;
        end();
    });
    QObject::connect(sender, &QObject::destroyed, relay.get(), end);
    co_await qCoro(relay.get(), &TaskEndSignal::ended);
    co_return fired;
}
