#pragma once

// The channel manager without its widgets: the provider statuses and connections with their load,
// and per connection the test message (sending, then a 30-second cooldown) and the unbinding.
// "The page still exists" is the life of this object; answers that arrive later change nothing,
// but for an e-mail unbinding, which still empties the address of the user who unbound.

#include "data/api/channel_api.h"
#include "design/widgets/tickers.h"
#include "features/notices/channel_cards.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QSet>
#include <chrono>
#include <functional>
#include <memory>

class DioClient;

struct ChannelBindDeps {
    DioClient *client = nullptr;       // default: DioClient::instance()
    std::shared_ptr<Tickers> tickers;  // default: QTimer
    // Asks the unbind question; yes unbinds. The page shows its dialog.
    std::function<QCoro::Task<bool>(QString question)> confirmUnbind;
};

class ChannelBindState : public QObject {
    Q_OBJECT
public:
    static inline std::chrono::milliseconds tickInterval{1000};
    static constexpr int kCooldownSeconds = 30;

    explicit ChannelBindState(ChannelBindDeps deps = {}, QObject *parent = nullptr);
    ~ChannelBindState() override;

    // ---- state ----
    bool isLoading() const { return loading_; }
    const QList<ChannelProviderStatus> &providers() const { return providers_; }
    const QList<ChannelConnectionModel> &connections() const { return connections_; }
    QList<ChannelConnectionModel> activeConnections() const { return channelcards::activeConnections(connections_); }
    QList<channelcards::ProviderCard> providerCards() const {
        return channelcards::providerCards(providers_, connections_);
    }
    bool isSending(const QString &id) const { return sending_.contains(id); }
    bool isUnbinding(const QString &id) const { return unbinding_.contains(id); }
    int cooldown(const QString &id) const { return cooldown_.value(id, 0); }
    bool hasCooldownTimer(const QString &id) const { return timers_.contains(id); }
    QString testButtonText(const QString &id) const;
    bool testButtonEnabled(const QString &id) const { return !isSending(id) && cooldown(id) == 0; }

    // ---- operations ----
    QCoro::Task<> loadAll();
    QCoro::Task<> refreshConnections();
    QCoro::Task<> sendTest(QString connectionId);
    QCoro::Task<> disconnect(ChannelConnectionModel connection);

Q_SIGNALS:
    void changed();

private:
    void startTestCooldown(const QString &id);
    void tick(QString id);

    ChannelBindDeps deps_;
    ChannelApi api_;
    bool loading_ = true;
    QList<ChannelProviderStatus> providers_;
    QList<ChannelConnectionModel> connections_;
    QSet<QString> sending_, unbinding_;
    QHash<QString, int> cooldown_;
    QHash<QString, std::shared_ptr<Ticker>> timers_;
};
