/*
 * Fakes for the credit screens. FakeCreditApi turns each CreditApi call into a Call, named after
 * the method with its arguments as text, and hands it to the shared call log, so tests find, fail
 * or settle calls by those names. ManualTimers adapts the shared manual timer bank to the
 * CreditTimers interface, so a timer fires only when the test fires it. FakeCashier stands in for
 * the cashier opener. The order, tx and page helpers build fixed records, so that what a screen
 * shows can be predicted.
 */
#pragma once

// Fakes for driving the credit screens' logic by hand: a credit client whose calls either answer
// at once through a handler or wait until the test settles them, timers that fire only when the
// test says so, and a cashier opener that records what it was asked to open.

#include "../support/fake_calls.h"  // by path: benchmarks use the fakes too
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

using fakecall::Deferred;

// One logged call: op is the overridden method's name and args its arguments as strings; dispatch
// always builds it with a null deferred.
struct Call {
    QString op;
    QStringList args;
    std::shared_ptr<Deferred> deferred;
};

// Tests match calls by these op strings, so renaming an op here breaks every test that waits on,
// fails or counts it.
class FakeCreditApi : public CreditApi, public fakecall::CallLog<Call> {
public:
    // Calls of `op` still waiting.
    int pendingCount(const QString &op) const { return waiting(op); }
    // Wraps the message in a std::runtime_error and passes op and nth to the log unchanged; the
    // result is the log's own.
    bool fail(const QString &op, const QString &message = QStringLiteral("boom"), int nth = 0) {
        return CallLog::fail(op, std::runtime_error(message.toStdString()), nth);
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
        // Absent optionals become empty strings, so page 1 of 20 with no filters logs as
        // "1","20","","","".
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
        // The amount is logged with two decimals, so 100 reads "100.00" and 9.5 reads "9.50";
        // tests must match that form.
        args << QString::number(amount, 'f', 2) << idempotencyKey;
        co_return co_await dispatch<RechargeOrder>(QStringLiteral("createRechargeOrder"), args);
    }
    QCoro::Task<RechargeOrder> getRechargeOrder(QString orderNo) override {
        QStringList args;
        args << orderNo;
        co_return co_await dispatch<RechargeOrder>(QStringLiteral("getRechargeOrder"), args);
    }
    // A void call goes through dispatch as bool with isVoid set, and the value is thrown away.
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
    // A void call answers at once when it has a handler.
    template <class T>
    QCoro::Task<T> dispatch(QString op, QStringList args, bool isVoid = false) {
        return CallLog::dispatch<T>(Call{op, args, nullptr}, isVoid, Empty::answers);
    }
};

// Timers that fire only when the test fires them.
class ManualTimers : public CreditTimers, public fakecall::ManualTimerBank<CreditTimer> {
public:
    // Forwards to the bank unchanged; the interval is kept so a test can fire the timer by it.
    std::unique_ptr<CreditTimer> start(std::chrono::milliseconds interval, bool repeating,
                                       std::function<void()> fire) override {
        return add(interval, repeating, std::move(fire));
    }
};

class FakeCashier : public CashierOpener {
public:
    QList<QUrl> opened;
    bool canOpen = true;
    // Every URL is recorded, even when canOpen is false, so opened counts attempts and not
    // successful opens.
    bool open(const QUrl &url) override {
        opened << url;
        return canOpen;
    }
};

// An order with a fixed creation time; only the number and the status must be given.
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

// Ids run on from firstId, and total is set apart from count: page(11, 3, 40) holds ids 11, 12 and
// 13 but reports 40.
inline PageResult<CreditTransaction> page(qint64 firstId, int count, qint64 total) {
    PageResult<CreditTransaction> p;
    for (int i = 0; i < count; ++i) p.records << tx(firstId + i);
    p.total = total;
    return p;
}

}  // namespace creditfake
