#pragma once

#include <QString>
#include <QUrl>
#include <QUrlQuery>

// A query with one parameter whose value reaches the server exactly as given: the value is
// percent-encoded up front, so "+", "&", "=", "#" and "%41" stay literal text.
inline QUrlQuery exactQuery(const QString &key, const QString &value) {
    QUrlQuery q;
    q.addQueryItem(key, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    return q;
}
