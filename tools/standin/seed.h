#pragma once

// The stand-in's demo data: one JSON resource per area (tools/standin/seed/<area>.json). Routes
// build their state from it, and tests read the values they need through the accessors below
// instead of repeating demo strings.

#include <QJsonObject>
#include <QList>
#include <QString>

namespace standin {

// The seed of an area (":/standin/seed/<area>.json"); aborts when it is missing or not an object,
// since every route of that area would be wrong without it.
QJsonObject seed(const QString &area);

// The client's packaged stock dictionary (assets/stockDict.json), which the stand-in serves as its
// own, sorted by code, so a demo's first dictionary refresh keeps every stock the client ships with.
const QList<QJsonObject> &packagedStockDictionary();

// The demo account that scripts/run prints and the sign-in tests use.
struct DemoAccount {
    QString userId, username, password, nickname, email, refreshToken;
};
const DemoAccount &demoAccount();

// The demo conversations, in seed order.
struct DemoThread {
    QString id;
    QString title;  // the thread's metadata title
    bool pinned = false;
};
const QList<DemoThread> &demoThreads();

// The release the update manifest offers.
struct DemoRelease {
    QString version;
    qint64 build = 0;
    QString releaseNotes;
};
const DemoRelease &demoRelease();

}  // namespace standin
