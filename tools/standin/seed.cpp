#include "standin/seed.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtGlobal>
#include <algorithm>

static void initSeedResources() {
    Q_INIT_RESOURCE(seed);
}

namespace standin {

QJsonObject seed(const QString &area) {
    // The cache is keyed by area name, so later calls for the same area, such as "update" from
    // both UpdateState and demoRelease, skip the file read.
    static QHash<QString, QJsonObject> loaded;
    if (const auto it = loaded.constFind(area); it != loaded.constEnd()) return *it;
    // Registers the compiled-in resource before the file is opened, because the
    // ":/standin/seed/..." path cannot be found until then.
    initSeedResources();
    QFile file(QStringLiteral(":/standin/seed/%1.json").arg(area));
    if (!file.open(QIODevice::ReadOnly)) qFatal("stand-in seed %s is missing", qPrintable(area));
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (!doc.isObject()) qFatal("stand-in seed %s: %s", qPrintable(area), qPrintable(error.errorString()));
    // insert returns an iterator to the stored entry, so the same call both caches the object and
    // returns it.
    return loaded.insert(area, doc.object()).value();
}

const QList<QJsonObject> &packagedStockDictionary() {
    static const QList<QJsonObject> entries = [] {
        initSeedResources();
        QFile file(QStringLiteral(":/standin/seed/stockDict.json"));
        if (!file.open(QIODevice::ReadOnly)) qFatal("stand-in: the packaged stock dictionary is missing");
        const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
        if (!doc.isArray()) qFatal("stand-in: the packaged stock dictionary is not a list");
        QList<QJsonObject> out;
        // An element that is not an object becomes an empty QJsonObject, so the list has one entry
        // per array element.
        for (const QJsonValue &e : doc.array()) out.append(e.toObject());
        const auto byCode = [](const QJsonObject &a, const QJsonObject &b) {
            return a.value(QStringLiteral("code")).toString() < b.value(QStringLiteral("code")).toString();
        };
        // Codes are compared as strings, so "10" sorts before "9"; the sort runs only when the
        // file is not already in that order.
        if (!std::is_sorted(out.begin(), out.end(), byCode)) std::sort(out.begin(), out.end(), byCode);
        return out;
    }();
    return entries;
}

const DemoAccount &demoAccount() {
    static const DemoAccount account = [] {
        const QJsonObject auth = seed(QStringLiteral("auth"));
        // Only the first entry of "accounts" becomes the demo account.
        const QJsonObject first = auth.value(QStringLiteral("accounts")).toArray().first().toObject();
        DemoAccount a;
        a.userId = first.value(QStringLiteral("userId")).toString();
        a.username = first.value(QStringLiteral("username")).toString();
        a.password = first.value(QStringLiteral("password")).toString();
        a.nickname = first.value(QStringLiteral("nickname")).toString();
        a.email = first.value(QStringLiteral("email")).toString();
        const QJsonObject refresh = auth.value(QStringLiteral("refreshTokens")).toObject();
        // refreshTokens maps each token to a user id. If several tokens belong to this user, the
        // last one visited wins.
        for (auto it = refresh.begin(); it != refresh.end(); ++it) {
            if (it.value().toString() == a.userId) a.refreshToken = it.key();
        }
        return a;
    }();
    return account;
}

const QList<DemoThread> &demoThreads() {
    static const QList<DemoThread> threads = [] {
        QList<DemoThread> out;
        for (const QJsonValue &value : seed(QStringLiteral("chat")).value(QStringLiteral("threads")).toArray()) {
            const QJsonObject thread = value.toObject();
            const QJsonObject metadata = thread.value(QStringLiteral("metadata")).toObject();
            out.append(DemoThread{thread.value(QStringLiteral("id")).toString(),
                                  metadata.value(QStringLiteral("title")).toString(),
                                  metadata.value(QStringLiteral("pinned")).toBool()});
        }
        return out;
    }();
    return threads;
}

const DemoRelease &demoRelease() {
    static const DemoRelease release = [] {
        // Reads the same "latest" object that UpdateState uses to build its manifest, so tests and
        // the update routes agree on version and build.
        const QJsonObject latest = seed(QStringLiteral("update")).value(QStringLiteral("latest")).toObject();
        return DemoRelease{latest.value(QStringLiteral("version")).toString(),
                           latest.value(QStringLiteral("build")).toInteger(),
                           latest.value(QStringLiteral("releaseNotes")).toString()};
    }();
    return release;
}

}  // namespace standin
