#include "utils/time_limit.h"

#include <QCoro/QCoroSignal>
#include <QPointer>
#include <exception>
#include <memory>

namespace {
struct Watch {
    QPointer<TaskEndSignal> signal;
    bool ended = false;
    std::exception_ptr error;
};
}  // namespace

QCoro::Task<bool> awaitWithin(QCoro::Task<> task, std::chrono::milliseconds limit) {
    auto watch = std::make_shared<Watch>();
    auto *signal = new TaskEndSignal;
    watch->signal = signal;
    [](QCoro::Task<> running, std::shared_ptr<Watch> watched) -> QCoro::Task<> {
        try {
            co_await std::move(running);
        } catch (...) {
            watched->error = std::current_exception();
        }
        watched->ended = true;
        if (watched->signal) Q_EMIT watched->signal->ended();
    }(std::move(task), watch);
    if (!watch->ended) co_await qCoro(signal, &TaskEndSignal::ended, limit);
    // Later: the end may be this very emission.
    signal->deleteLater();
    watch->signal = nullptr;
    if (!watch->ended) co_return false;
    if (watch->error) std::rethrow_exception(watch->error);
    co_return true;
}
