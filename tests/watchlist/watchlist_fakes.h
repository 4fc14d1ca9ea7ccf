#pragma once

// Fakes for driving the watchlist state by hand: a backend whose calls either answer at once or
// wait until the test settles them, timers that fire only when the test says so, and builders of
// watchlist rows and dictionary files.

#include "../support/fake_calls.h"  // by path: benchmarks use the fakes too
#include "data/local/stock_dict_manager.h"
#include "data/models/stock_dict_models.h"
#include "data/models/stock_models.h"
#include "features/watchlist/watchlist_backend.h"
#include "test_env.h"
#include "utils/clock.h"

#include <QHash>
#include <QStringList>
#include <any>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace wlfake {

using fakecall::Deferred;

struct Call {
    QString op;   // "list", "add", "remove", "pin", "searchCode"
    QString arg;  // the code ("" for list and for an unpin)
    std::shared_ptr<Deferred> deferred;
};

class FakeBackend : public WatchlistBackend, public fakecall::CallLog<Call> {
public:
    // Settles the oldest waiting call of `op` (or the one at `index` among all calls of `op`).
    template <class T>
    bool resolve(const QString &op, T value, int index = -1) {
        return settle(pick(op, index), std::any(std::move(value)));
    }
    bool fail(const QString &op, const std::exception &error, int index = -1) {
        return settleWithError(pick(op, index), std::make_exception_ptr(std::runtime_error(error.what())));
    }

    QCoro::Task<QList<UserStockItem>> list() override {
        co_return co_await dispatch<QList<UserStockItem>>(QStringLiteral("list"), QString());
    }
    QCoro::Task<bool> add(QString code, QString, QString) override {
        co_return co_await dispatch<bool>(QStringLiteral("add"), code);
    }
    QCoro::Task<bool> remove(QString code) override {
        co_return co_await dispatch<bool>(QStringLiteral("remove"), code);
    }
    QCoro::Task<bool> pin(QString code) override { co_return co_await dispatch<bool>(QStringLiteral("pin"), code); }
    QCoro::Task<QList<StockDictItem>> searchCode(QString code) override {
        co_return co_await dispatch<QList<StockDictItem>>(QStringLiteral("searchCode"), code);
    }

private:
    std::shared_ptr<Deferred> pick(const QString &op, int index) const {
        return index < 0 ? pending(op) : callAt(op, index);
    }
    template <class T>
    QCoro::Task<T> dispatch(QString op, QString arg) {
        return CallLog::dispatch<T>(Call{op, arg, nullptr});
    }
};

// Timers that fire only when the test fires them.
class ManualTimers : public WatchlistTimers, public fakecall::ManualTimerBank<WatchlistTimer> {
public:
    std::unique_ptr<WatchlistTimer> startSingleShot(std::chrono::milliseconds interval,
                                                    std::function<void()> fire) override {
        return add(interval, false, std::move(fire));
    }
    // Fires the oldest pending timer of this interval; false when there is none.
    bool fire(std::chrono::milliseconds interval) { return ManualTimerBank::fire(interval, Pick::oldest); }
    int pending(std::chrono::milliseconds interval) const { return active(interval); }
};

inline UserStockItem row(qint64 id, const QString &code, const QString &name, const QString &py = {}, qint64 pinned = 0,
                         std::optional<QString> industry = std::nullopt) {
    UserStockItem r;
    r.id = id;
    r.stockCode = code;
    r.stockName = name;
    r.py = py;
    r.pinned = pinned;
    r.industryName = std::move(industry);
    return r;
}

inline StockDictItem entry(const QString &code, const QString &name, const QString &py, const QString &industry = {}) {
    return StockDictItem{code, name, py, industry};
}

// A dictionary on this machine that is fresh (so nothing refreshes it), read by `init`.
inline void writeFreshDictionary(const testenv::TestEnv &env, const QList<StockDictItem> &items) {
    env.writeSupportFile(StockDictManager::kDictFile, StockDictItem::listToJson(items));
    StockDictManager::Meta meta{1, Clock::nowMs(), qint64(items.size())};
    env.writeSupportFile(StockDictManager::kMetaFile, meta.toJson());
}

}  // namespace wlfake
