#pragma once

// A call bounded by a whole-call limit on the task area's injected timers, so tests can strike the
// limit by hand. When it strikes first the call fails with a time-limit ApiError; the call goes on
// by itself and its late result is dropped.

#include "data/network/api_error.h"
#include "features/tasks/task_page_backend.h"
#include "utils/time_limit.h"

#include <QCoro/QCoroSignal>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>

// "TimeoutException after 0:00:10.000000: Future not completed"
inline QString timeLimitText(std::chrono::milliseconds limit) {
    const qint64 ms = limit.count();
    const auto two = [](qint64 n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    return QStringLiteral("TimeoutException after ") + QString::number(ms / 3600000) + QLatin1Char(':') +
           two(ms / 60000 % 60) + QLatin1Char(':') + two(ms / 1000 % 60) + QLatin1Char('.') +
           QStringLiteral("%1").arg(ms % 1000 * 1000, 6, 10, QLatin1Char('0')) +
           QStringLiteral(": Future not completed");
}

inline bool isTimeLimit(const std::exception &e) {
    const auto *api = dynamic_cast<const ApiError *>(&e);
    return api && api->kind() == ErrorKind::timeLimit;
}

template <class T>
QCoro::Task<T> withinLimit(std::shared_ptr<TaskPageTimers> timers, QCoro::Task<T> task,
                           std::chrono::milliseconds limit) {
    struct Race {
        std::optional<T> value;
        std::exception_ptr error;
        bool settled = false;
        bool timedOut = false;
        TaskEndSignal signal;
    };
    auto race = std::make_shared<Race>();
    [](QCoro::Task<T> t, std::shared_ptr<Race> r) -> QCoro::Task<> {
        try {
            r->value.emplace(co_await std::move(t));
        } catch (...) {
            r->error = std::current_exception();
        }
        if (r->timedOut) co_return;
        r->settled = true;
        Q_EMIT r->signal.ended();
    }(std::move(task), race);
    if (!race->settled) {
        std::unique_ptr<TaskPageTimer> timer = timers->start(limit, false, [weak = std::weak_ptr<Race>(race)] {
            const auto r = weak.lock();
            if (!r || r->settled || r->timedOut) return;
            r->timedOut = true;
            Q_EMIT r->signal.ended();
        });
        co_await qCoro(&race->signal, &TaskEndSignal::ended);
    }
    if (race->timedOut) throw ApiError(ErrorKind::timeLimit, timeLimitText(limit));
    if (race->error) std::rethrow_exception(race->error);
    co_return std::move(*race->value);
}
