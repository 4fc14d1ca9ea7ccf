/*
 * Pure functions that turn the server's provider statuses and the user's connections into what the
 * channel manager shows; none holds state. providerCards walks the fixed pair of providers,
 * getting each status from statusFor and its bound flag from isBound. Like activeConnections,
 * isBound counts only connections whose status is "connected".
 */
#include "features/notices/channel_cards.h"

namespace channelcards {

QList<ChannelConnectionModel> activeConnections(const QList<ChannelConnectionModel> &connections) {
    QList<ChannelConnectionModel> out;
    for (const ChannelConnectionModel &c : connections) {
        if (c.status == kConnected) out << c;
    }
    return out;
}

bool isBound(const QString &provider, const QList<ChannelConnectionModel> &connections) {
    return std::any_of(connections.begin(), connections.end(), [&](const ChannelConnectionModel &c) {
        return c.status == kConnected && c.provider == provider;
    });
}

ChannelProviderStatus statusFor(const QString &provider, const QList<ChannelProviderStatus> &providers) {
    // The search runs from the end, so when two entries share a provider the later one wins.
    for (auto it = providers.crbegin(); it != providers.crend(); ++it) {
        if (it->provider == provider) return *it;
    }
    // A provider the server does not list is still offered as available.
    ChannelProviderStatus made;
    made.provider = provider;
    made.enabled = true;
    made.configured = true;
    made.displayName = channelProviderLabel(provider);
    made.iconAsset = channelProviderIcon(provider);
    return made;
}

QList<ProviderCard> providerCards(const QList<ChannelProviderStatus> &providers,
                                  const QList<ChannelConnectionModel> &connections) {
    QList<ProviderCard> out;
    for (const QString &provider : {kEmail, kFeishuWebhook}) {
        const ChannelProviderStatus status = statusFor(provider, providers);
        ProviderCard card;
        card.provider = provider;
        card.label = channelProviderLabel(provider);
        card.icon = status.iconAsset;
        card.available = status.enabled && status.configured;
        card.bound = isBound(provider, connections);
        // A server reason replaces the default line whether or not the provider is bound.
        if (status.unavailableReason)
            card.description = *status.unavailableReason;
        else
            card.description = provider == kEmail ? QStringLiteral("通过 6 位邮箱验证码绑定")
                                                  : QStringLiteral("填写飞书群机器人 Webhook 地址绑定");
        out << card;
    }
    return out;
}

QString unbindQuestion(const ChannelConnectionModel &connection) {
    return QStringLiteral("确定要解绑「%1 - %2」吗？\n解绑后将不再通过该渠道接收推送通知。")
        .arg(channelProviderLabel(connection.provider), connection.maskedDisplay);
}

QString displayLine(const ChannelConnectionModel &connection) {
    // An empty masked display shows a placeholder instead of a blank line.
    return connection.maskedDisplay.isEmpty() ? QStringLiteral("(无显示信息)") : connection.maskedDisplay;
}

}  // namespace channelcards
