#pragma once

// What the channel manager shows, from the server's provider statuses and the user's connections:
// the active connections, the two bindable providers with their state, and the unbind question.

#include "data/models/channel_models.h"

#include <QList>
#include <QString>

namespace channelcards {

inline const QString kEmail = QStringLiteral("email");
inline const QString kFeishuWebhook = QStringLiteral("feishu-webhook");
inline const QString kConnected = QStringLiteral("connected");

// The connections whose status is "connected", in list order; no other is shown or counted.
QList<ChannelConnectionModel> activeConnections(const QList<ChannelConnectionModel> &connections);
// An active connection of the provider exists.
bool isBound(const QString &provider, const QList<ChannelConnectionModel> &connections);
// The server's status of the provider (a later entry wins), else one made here: enabled,
// configured, no reason, the table's label and icon.
ChannelProviderStatus statusFor(const QString &provider, const QList<ChannelProviderStatus> &providers);

struct ProviderCard {
    QString provider;
    QString label;        // the table's, not the server's display name
    QString icon;         // the status's icon
    QString description;  // the unavailable reason, else the provider's own line
    bool available = false;
    bool bound = false;
    bool operator==(const ProviderCard &) const = default;
};

// The cards of "email" then "feishu-webhook"; the server can neither add nor remove one.
QList<ProviderCard> providerCards(const QList<ChannelProviderStatus> &providers,
                                  const QList<ChannelConnectionModel> &connections);

// "确定要解绑「<label> - <masked>」吗？\n解绑后将不再通过该渠道接收推送通知。"
QString unbindQuestion(const ChannelConnectionModel &connection);

// What a connection card shows under its label.
QString displayLine(const ChannelConnectionModel &connection);

}  // namespace channelcards
