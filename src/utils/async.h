#pragma once

#include "utils/logger.h"

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <chrono>
#include <exception>

// Starts a task nobody waits for. Whatever it throws is logged as ERROR "Uncaught" and goes no
// further: exceptions never cross the event loop.
template <class T>
void detach(QCoro::Task<T> task) {
    [](QCoro::Task<T> t) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (const std::exception &e) {
            Logger::e(QStringLiteral("Uncaught"), QStringLiteral("detached task failed"), QString::fromUtf8(e.what()));
        } catch (...) {
            Logger::e(QStringLiteral("Uncaught"), QStringLiteral("detached task failed"),
                      QStringLiteral("unknown error"));
        }
    }(std::move(task));
}

inline QCoro::Task<> sleepMs(std::chrono::milliseconds ms) {
    co_await QCoro::sleepFor(ms);
}
