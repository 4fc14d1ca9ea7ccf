#pragma once

// The credit service: account, balance status, ledger, rate, recharge presets and cash recharge
// orders. Failures reach the caller unchanged (transport, time limit, parse); nothing is logged for
// them here. getRechargePresets is the exception: it never fails.

#include "data/models/credit_models.h"
#include "data/network/dio_client.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <chrono>
#include <optional>

class CreditApi {
public:
    virtual ~CreditApi() = default;

    virtual QCoro::Task<CreditAccount> getAccount() = 0;
    // The raw status map (balance, frozen, available, thresholds).
    virtual QCoro::Task<QJsonObject> getAccountStatus() = 0;
    // start and end are day texts "yyyy-MM-dd".
    virtual QCoro::Task<PageResult<CreditTransaction>> getTransactions(int pageNum, int pageSize,
                                                                       std::optional<int> type,
                                                                       std::optional<QString> start,
                                                                       std::optional<QString> end) = 0;
    // The rate map ("cnyToCredit"), empty when the answer is no object.
    virtual QCoro::Task<QJsonObject> getCreditRate() = 0;
    // Positive amounts in server order; empty on any failure.
    virtual QCoro::Task<QList<double>> getRechargePresets() = 0;
    virtual QCoro::Task<PageResult<RechargeOrder>> getRechargeOrders() = 0;
    // idempotencyKey: a new UUID per submission, so a repeated submission makes no second order.
    virtual QCoro::Task<RechargeOrder> createRechargeOrder(double amount, QString idempotencyKey) = 0;
    virtual QCoro::Task<RechargeOrder> getRechargeOrder(QString orderNo) = 0;
    virtual QCoro::Task<> confirmPaid(QString orderNo) = 0;
    virtual QCoro::Task<> cancelRechargeOrder(QString orderNo) = 0;
};

class RestCreditApi : public CreditApi {
public:
    explicit RestCreditApi(DioClient &client = DioClient::instance()) : client_(client) {}

    // Whole-call limits; when one runs out the call fails with a time-out, whatever the request is
    // doing. Tests shrink them.
    static inline std::chrono::milliseconds callLimit{10000};
    static inline std::chrono::milliseconds presetsLimit{8000};

    QCoro::Task<CreditAccount> getAccount() override;
    QCoro::Task<QJsonObject> getAccountStatus() override;
    QCoro::Task<PageResult<CreditTransaction>> getTransactions(int pageNum, int pageSize, std::optional<int> type = {},
                                                               std::optional<QString> start = {},
                                                               std::optional<QString> end = {}) override;
    QCoro::Task<QJsonObject> getCreditRate() override;
    QCoro::Task<QList<double>> getRechargePresets() override;
    QCoro::Task<PageResult<RechargeOrder>> getRechargeOrders() override;
    QCoro::Task<RechargeOrder> createRechargeOrder(double amount, QString idempotencyKey) override;
    QCoro::Task<RechargeOrder> getRechargeOrder(QString orderNo) override;
    QCoro::Task<> confirmPaid(QString orderNo) override;
    QCoro::Task<> cancelRechargeOrder(QString orderNo) override;

    // A body that already is the payload (it has "records", "orderNo", "balance" or
    // "totalConsumed") stays as it is; otherwise an envelope's "data" is taken. The envelope's code
    // is not looked at.
    static QJsonValue unwrap(const QJsonValue &body);

private:
    static QString orderPath(const QString &orderNo, const QString &suffix = {});
    DioClient &client_;
};
