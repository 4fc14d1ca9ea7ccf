#pragma once

#include "data/models/channel_models.h"
#include "data/network/dio_client.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <chrono>
#include <optional>

// The user's notification channels. Each call is bounded by callLimit on top of the client's own
// time-outs. The Feishu webhook URL is a secret: it travels in the bind request's body only and
// is never logged, kept or put into a message.
class ChannelApi {
public:
    static inline std::chrono::milliseconds callLimit{15000};

    explicit ChannelApi(DioClient &client = DioClient::instance()) : client_(client) {}

    QCoro::Task<QList<ChannelProviderStatus>> listProviders();
    QCoro::Task<QList<ChannelConnectionModel>> listConnections();
    // Every failure becomes one ApiException with a message for the user.
    QCoro::Task<ChannelConnectionModel> feishuWebhookConnect(QString webhookUrl);
    // An empty id sends nothing and fails.
    QCoro::Task<> disconnect(QString connectionId);
    QCoro::Task<> sendTestNotification(QString connectionId);

    // The server's envelope: an object without "code" and "message" is the payload itself; one
    // whose "data" is no object stays the payload; else a copy of "data", taking the outer
    // "message" and "resend_after_seconds" when it has none of its own.
    static QJsonObject unwrapPayload(const QJsonObject &outer);
    // The list of a list answer: a bare array; or, of the unwrapped object, the first present of
    // `firstKey`, "data", "records", "items" (an array, else nothing), else its first array value.
    // `raw` is the answer's text and gives the key order for that last rule; with `rawList` the
    // text of each element is handed out too.
    static QJsonArray extractList(const QJsonValue &body, const QString &firstKey, const QByteArray &raw = {},
                                  QList<QByteArray> *rawList = nullptr);
    // The same, none when the answer holds no list at all ({} or a gateway's object say nothing
    // about the user's channels).
    static std::optional<QJsonArray> findList(const QJsonValue &body, const QString &firstKey,
                                              const QByteArray &raw = {}, QList<QByteArray> *rawList = nullptr);

private:
    DioClient &client_;
};
