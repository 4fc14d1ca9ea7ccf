#pragma once

#include "utils/coro_guard.h"
#include "utils/logger.h"

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <chrono>
#include <exception>
#include <optional>

// Starts a task nobody waits for. Whatever it throws is logged as ERROR "Uncaught" and goes no
// further: exceptions never cross the event loop. A task its guard ended (its object went) ends
// without a word.
template <class T>
void detach(QCoro::Task<T> task) {
    [](QCoro::Task<T> t) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (const Abandoned &) {
        } catch (const std::exception &e) {
            Logger::e(QStringLiteral("Uncaught"), QStringLiteral("detached task failed"), errorText(e));
        } catch (...) {
            Logger::e(QStringLiteral("Uncaught"), QStringLiteral("detached task failed"),
                      QStringLiteral("unknown error"));
        }
    }(std::move(task));
}

// What an awaited task gave, or, when it threw, what it threw as text.
template <class T>
struct Attempt {
    std::optional<T> value;
    QString failure;
};

// Awaits `task` and catches what it throws; a guard's Abandoned goes on, ending the asker too.
template <class T>
QCoro::Task<Attempt<T>> attempt(QCoro::Task<T> task) {
    Attempt<T> out;
    try {
        out.value = co_await std::move(task);
    } catch (const Abandoned &) {
        throw;
    } catch (const std::exception &e) {
        out.failure = errorText(e);
    } catch (...) {
        out.failure = QStringLiteral("unknown error");
    }
    co_return out;
}

inline QCoro::Task<> sleepMs(std::chrono::milliseconds ms) {
    co_await QCoro::sleepFor(ms);
}
