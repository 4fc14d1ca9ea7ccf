#pragma once

// Fakes for driving the watchlist state by hand: a backend whose calls either answer at once or
// wait until the test settles them, timers that fire only when the test says so, and builders of
// watchlist rows and dictionary files.

#include "data/local/stock_dict_manager.h"
#include "data/models/stock_dict_models.h"
#include "data/models/stock_models.h"
#include "features/home/watchlist/watchlist_backend.h"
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

// One call to the fake backend, answered by settle().
struct Deferred {
    bool done = false;
    std::any value;
    std::exception_ptr error;
    std::coroutine_handle<> waiter;

    void settle() {
        done = true;
        if (auto h = std::exchange(waiter, std::coroutine_handle<>())) h.resume();
    }
    struct Awaiter {
        Deferred *d;
        bool await_ready() const noexcept { return d->done; }
        void await_suspend(std::coroutine_handle<> h) noexcept { d->waiter = h; }
        void await_resume() const noexcept {}
    };
    Awaiter operator co_await() { return Awaiter{this}; }
};

struct Call {
    QString op;   // "list", "add", "remove", "pin", "searchCode"
    QString arg;  // the code ("" for list and for an unpin)
    std::shared_ptr<Deferred> deferred;
};

class FakeBackend : public WatchlistBackend {
public:
    using Handler = std::function<std::any(const Call &)>;
    QList<Call> calls;
    // op → the answer at once (may throw); an empty std::any leaves the call waiting for the test.
    QHash<QString, Handler> handlers;

    QList<Call> callsTo(const QString &op) const {
        QList<Call> out;
        for (const Call &c : calls) {
            if (c.op == op) out << c;
        }
        return out;
    }
    int count(const QString &op) const { return int(callsTo(op).size()); }
    int waiting(const QString &op) const {
        int n = 0;
        for (const Call &c : calls) n += c.op == op && !c.deferred->done;
        return n;
    }
    // Settles the oldest waiting call of `op` (or the one at `index` among all calls of `op`).
    template <class T>
    bool resolve(const QString &op, T value, int index = -1) {
        auto d = pick(op, index);
        if (!d) return false;
        d->value = std::move(value);
        d->settle();
        return true;
    }
    bool fail(const QString &op, const std::exception &error, int index = -1) {
        auto d = pick(op, index);
        if (!d) return false;
        d->error = std::make_exception_ptr(std::runtime_error(error.what()));
        d->settle();
        return true;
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
        int n = 0;
        for (const Call &c : calls) {
            if (c.op != op) continue;
            if (index < 0 ? !c.deferred->done : n == index) return c.deferred->done ? nullptr : c.deferred;
            ++n;
        }
        return nullptr;
    }
    template <class T>
    QCoro::Task<T> dispatch(QString op, QString arg) {
        auto d = std::make_shared<Deferred>();
        calls.append(Call{op, arg, d});
        if (const Handler h = handlers.value(op)) {
            try {
                d->value = h(Call(calls.last()));
                d->done = d->value.has_value();
            } catch (...) {
                d->error = std::current_exception();
                d->done = true;
            }
        }
        co_await *d;
        if (d->error) std::rethrow_exception(d->error);
        co_return std::any_cast<T>(d->value);
    }
};

// Timers that fire only when the test fires them.
class ManualTimers : public WatchlistTimers {
public:
    struct Entry {
        std::chrono::milliseconds interval;
        std::function<void()> fire;
        bool active = true;
    };
    std::vector<std::shared_ptr<Entry>> entries;

    std::unique_ptr<WatchlistTimer> startSingleShot(std::chrono::milliseconds interval,
                                                    std::function<void()> fire) override {
        auto e = std::make_shared<Entry>(Entry{interval, std::move(fire)});
        entries.push_back(e);
        return std::make_unique<Handle>(e);
    }
    // Fires the oldest pending timer of this interval; false when there is none.
    bool fire(std::chrono::milliseconds interval) {
        for (const auto &e : entries) {
            if (!e->active || e->interval != interval) continue;
            e->active = false;
            auto f = e->fire;
            f();
            return true;
        }
        return false;
    }
    int pending(std::chrono::milliseconds interval) const {
        int n = 0;
        for (const auto &e : entries) n += e->active && e->interval == interval;
        return n;
    }

private:
    struct Handle : WatchlistTimer {
        explicit Handle(std::shared_ptr<Entry> e) : entry(std::move(e)) {}
        ~Handle() override { entry->active = false; }
        std::shared_ptr<Entry> entry;
    };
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
