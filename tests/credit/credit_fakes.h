#pragma once

// Fakes for driving the credit screens' logic by hand: a credit client whose calls either answer
// at once through a handler or wait until the test settles them, timers that fire only when the
// test says so, and a cashier opener that records what it was asked to open.

#include "data/api/credit_api.h"
#include "features/credit/cashier_page.h"
#include "features/credit/credit_timers.h"

#include <QHash>
#include <QJsonObject>
#include <QStringList>
#include <QUrl>
#include <any>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace creditfake {

// One call to the fake client, answered by settle().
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
    QString op;
    QStringList args;
    std::shared_ptr<Deferred> deferred;
};

class FakeCreditApi : public CreditApi {
public:
    using Handler = std::function<std::any(const Call &)>;

    QList<Call> calls;
    // op → the answer at once (may throw); an empty std::any leaves that call waiting.
    QHash<QString, Handler> handlers;

    int count(const QString &op) const {
        int n = 0;
        for (const Call &c : calls) n += c.op == op;
        return n;
    }
    QList<Call> callsTo(const QString &op) const {
        QList<Call> out;
        for (const Call &c : calls) {
            if (c.op == op) out << c;
        }
        return out;
    }
    // Calls of `op` still waiting.
    int pendingCount(const QString &op) const {
        int n = 0;
        for (const Call &c : calls) n += c.op == op && !c.deferred->done;
        return n;
    }
    std::shared_ptr<Deferred> pending(const QString &op, int nth = 0) const {
        for (const Call &c : calls) {
            if (c.op == op && !c.deferred->done && nth-- == 0) return c.deferred;
        }
        return nullptr;
    }
    template <class T>
    bool resolve(const QString &op, T value, int nth = 0) {
        auto d = pending(op, nth);
        if (!d) return false;
        d->value = std::move(value);
        d->settle();
        return true;
    }
    bool resolveVoid(const QString &op) {
        auto d = pending(op);
        if (!d) return false;
        d->settle();
        return true;
    }
    bool fail(const QString &op, const QString &message = QStringLiteral("boom"), int nth = 0) {
        auto d = pending(op, nth);
        if (!d) return false;
        d->error = std::make_exception_ptr(std::runtime_error(message.toStdString()));
        d->settle();
        return true;
    }

    QCoro::Task<CreditAccount> getAccount() override {
        co_return co_await dispatch<CreditAccount>(QStringLiteral("getAccount"), {});
    }
    QCoro::Task<QJsonObject> getAccountStatus() override {
        co_return co_await dispatch<QJsonObject>(QStringLiteral("getAccountStatus"), {});
    }
    QCoro::Task<PageResult<CreditTransaction>> getTransactions(int pageNum, int pageSize, std::optional<int> type,
                                                               std::optional<QString> start,
                                                               std::optional<QString> end) override {
        QStringList args;
        args << QString::number(pageNum) << QString::number(pageSize) << (type ? QString::number(*type) : QString())
             << start.value_or(QString()) << end.value_or(QString());
        co_return co_await dispatch<PageResult<CreditTransaction>>(QStringLiteral("getTransactions"), args);
    }
    QCoro::Task<QJsonObject> getCreditRate() override {
        co_return co_await dispatch<QJsonObject>(QStringLiteral("getCreditRate"), {});
    }
    QCoro::Task<QList<double>> getRechargePresets() override {
        co_return co_await dispatch<QList<double>>(QStringLiteral("getRechargePresets"), {});
    }
    QCoro::Task<PageResult<RechargeOrder>> getRechargeOrders() override {
        co_return co_await dispatch<PageResult<RechargeOrder>>(QStringLiteral("getRechargeOrders"), {});
    }
    QCoro::Task<RechargeOrder> createRechargeOrder(double amount, QString idempotencyKey) override {
        QStringList args;
        args << QString::number(amount, 'f', 2) << idempotencyKey;
        co_return co_await dispatch<RechargeOrder>(QStringLiteral("createRechargeOrder"), args);
    }
    QCoro::Task<RechargeOrder> getRechargeOrder(QString orderNo) override {
        QStringList args;
        args << orderNo;
        co_return co_await dispatch<RechargeOrder>(QStringLiteral("getRechargeOrder"), args);
    }
    QCoro::Task<> confirmPaid(QString orderNo) override {
        QStringList args;
        args << orderNo;
        co_await dispatch<bool>(QStringLiteral("confirmPaid"), args, true);
    }
    QCoro::Task<> cancelRechargeOrder(QString orderNo) override {
        QStringList args;
        args << orderNo;
        co_await dispatch<bool>(QStringLiteral("cancelRechargeOrder"), args, true);
    }

private:
    template <class T>
    QCoro::Task<T> dispatch(QString op, QStringList args, bool isVoid = false) {
        auto d = std::make_shared<Deferred>();
        calls.append(Call{op, args, d});
        if (const Handler h = handlers.value(op)) {
            try {
                d->value = h(Call(calls.last()));
                d->done = d->value.has_value() || isVoid;
            } catch (...) {
                d->error = std::current_exception();
                d->done = true;
            }
        }
        co_await *d;
        if (d->error) std::rethrow_exception(d->error);
        if (isVoid) co_return T();
        co_return std::any_cast<T>(d->value);
    }
};

// Timers that fire only when the test fires them.
class ManualTimers : public CreditTimers {
public:
    struct Entry {
        std::chrono::milliseconds interval;
        bool repeating;
        std::function<void()> fire;
        bool active = true;
    };
    std::vector<std::shared_ptr<Entry>> entries;

    std::unique_ptr<CreditTimer> start(std::chrono::milliseconds interval, bool repeating,
                                       std::function<void()> fire) override {
        auto e = std::make_shared<Entry>(Entry{interval, repeating, std::move(fire)});
        entries.push_back(e);
        return std::make_unique<Handle>(e);
    }
    // Fires the newest running timer of this interval; false when there is none.
    bool fire(std::chrono::milliseconds interval) {
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
            std::shared_ptr<Entry> e = *it;
            if (!e->active || e->interval != interval) continue;
            if (!e->repeating) e->active = false;
            auto f = e->fire;
            f();
            return true;
        }
        return false;
    }
    int active(std::chrono::milliseconds interval) const {
        int n = 0;
        for (const auto &e : entries) n += e->active && e->interval == interval;
        return n;
    }
    int activeCount() const {
        int n = 0;
        for (const auto &e : entries) n += e->active;
        return n;
    }

private:
    struct Handle : CreditTimer {
        explicit Handle(std::shared_ptr<Entry> e) : entry(std::move(e)) {}
        ~Handle() override { entry->active = false; }
        bool isActive() const override { return entry->active; }
        std::shared_ptr<Entry> entry;
    };
};

class FakeCashier : public CashierOpener {
public:
    QList<QUrl> opened;
    bool canOpen = true;
    bool open(const QUrl &url) override {
        opened << url;
        return canOpen;
    }
};

inline RechargeOrder order(const QString &no, int status, const QString &method = QStringLiteral("alipay"),
                           std::optional<QString> prepaid = QStringLiteral("<html>pay</html>"), double amount = 100,
                           double credits = 1000) {
    RechargeOrder o;
    o.orderNo = no;
    o.payStatus = status;
    o.payMethod = method;
    o.prepaidId = prepaid;
    o.payAmount = amount;
    o.creditAmount = credits;
    o.createdAt = QStringLiteral("2026-03-05 10:00:00");
    return o;
}

inline CreditTransaction tx(qint64 id, int type = 2, double amount = -1.5) {
    CreditTransaction t;
    t.id = id;
    t.txType = type;
    t.amount = amount;
    t.remark = QStringLiteral("记录 %1").arg(id);
    t.txTime = QStringLiteral("2026-03-05 10:00:00");
    return t;
}

inline PageResult<CreditTransaction> page(qint64 firstId, int count, qint64 total) {
    PageResult<CreditTransaction> p;
    for (int i = 0; i < count; ++i) p.records << tx(firstId + i);
    p.total = total;
    return p;
}

}  // namespace creditfake
