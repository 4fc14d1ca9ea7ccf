#pragma once

// The app-wide credit state: the balance status that gates every model run, the credit account
// shown by the balance chip and the account tab, and the flag that a model run is being submitted.
// The status and the account are kept per user: when another user signs in (or the user signs
// out) both start again from that user's cache, and an answer fetched for the previous user is
// dropped, so nobody sees or is gated by someone else's balance.

#include "data/api/credit_api.h"
#include "data/models/credit_models.h"
#include "data/models/json_writer.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

struct CreditBalanceStatus {
    double balance = 0.0;
    double frozen = 0.0;
    double available = 0.0;
    double warningThreshold = 10.0;
    double stopThreshold = 1.0;
    QString status = QStringLiteral("normal");  // "normal", "warning" or "critical"
    std::optional<QString> message;
    bool canExecute = true;
    bool loading = true;  // only the initial state, before any status is known

    static constexpr double kDefaultWarning = CreditStatusAmounts::kDefaultWarning;
    static constexpr double kDefaultStop = CreditStatusAmounts::kDefaultStop;

    // All zeros, default thresholds, "normal", loading.
    static CreditBalanceStatus initial() { return {}; }
    // The level rule over the amounts and thresholds; loading false.
    static CreditBalanceStatus leveled(double balance, double frozen, double available, double warning, double stop);
    // The server's status answer and the cache form, through CreditStatusAmounts (which fails an
    // object that is no status); its own level fields are not read.
    static CreditBalanceStatus fromJson(const QJsonObject &o);
    static CreditBalanceStatus fromAccount(const CreditAccount &account);
    // The nine fields in order, message null when none.
    json::ObjectWriter toOrderedJson() const;
    QJsonObject toJson() const { return toOrderedJson().toObject(); }
    bool operator==(const CreditBalanceStatus &) const = default;
};

// creditApiProvider: the one credit client (a RestCreditApi on the shared HTTP client).
namespace CreditApiProvider {
CreditApi &api();
void setForTests(std::shared_ptr<CreditApi> api);  // null: the default again
}  // namespace CreditApiProvider

// creditStatusProvider.
class CreditStatusNotifier : public QObject {
    Q_OBJECT
public:
    static CreditStatusNotifier &instance();
    const CreditBalanceStatus &state() const { return state_; }
    // "cache_credit_status_" + the user's id, "guest" without a user.
    static QString cacheKey();
    // Never fails: the status endpoint, else the account with default thresholds, else the state
    // stays (an initial state becomes a usable "slow server" state).
    QCoro::Task<> fetch();
    // Tests: start again from the initial state and the current user's cache.
    void resetForTests();

Q_SIGNALS:
    void changed();

private:
    CreditStatusNotifier();
    void startForCurrentUser();
    void loadFromCache();
    void set(const CreditBalanceStatus &status);
    void saveToCache(const CreditBalanceStatus &status);

    CreditBalanceStatus state_;
    QString owner_;  // the user key the state belongs to
    quint64 generation_ = 0;
};

// creditAccountProvider.
class CreditAccountNotifier : public QObject {
    Q_OBJECT
public:
    static CreditAccountNotifier &instance();
    const std::optional<CreditAccount> &state() const { return state_; }
    // "cache_credit_account_" + the user's id; none without a user or with an empty id.
    static std::optional<QString> cacheKey();
    // Never fails: the fetched account, else the state kept (a zero account when there was none).
    QCoro::Task<CreditAccount> fetch();
    void resetForTests();

Q_SIGNALS:
    void changed();

private:
    CreditAccountNotifier();
    void startForCurrentUser();
    void init();
    void set(std::optional<CreditAccount> account);

    std::optional<CreditAccount> state_;
    QString owner_;
    quint64 generation_ = 0;
};

// modelRunningProvider: true while the chat submits a run.
class ModelRunningNotifier : public QObject {
    Q_OBJECT
public:
    static ModelRunningNotifier &instance();
    bool state() const { return running_; }
    void set(bool running);

Q_SIGNALS:
    void changed(bool running);

private:
    ModelRunningNotifier() = default;
    bool running_ = false;
};
