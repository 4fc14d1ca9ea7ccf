#pragma once

// One HTTP answer as the client hands it to its callers.

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonValue>
#include <QList>
#include <QPair>

using RawHeaders = QList<QPair<QByteArray, QByteArray>>;

struct HttpResponse {
    int status = 0;
    QJsonValue data;  // decoded JSON, else the body as a string, else null
    QByteArray body;
    RawHeaders headers;
    QByteArray header(QByteArrayView name) const;
};
