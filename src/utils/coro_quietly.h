#pragma once

#include "utils/coro_guard.h"

#include <QCoro/QCoroTask>
#include <utility>

// Awaits a coroutine whose guard may end it, for an asker that goes on either way (another
// object, or a step with work of its own after it): the callee's end stays its own. The asker
// checks its own guard after it: `co_await guard(quietly(step))`.
inline QCoro::Task<> quietly(QCoro::Task<> task) {
    try {
        co_await std::move(task);
    } catch (const Abandoned &) {
    }
}
