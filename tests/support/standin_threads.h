#pragma once

// Conversations of a known number in the stand-in, in place of its demo threads, and its search
// answer computed the way its route does (for a script that holds the answer back).

#include "standin/chat_state.h"
#include "standin/server.h"

#include <QJsonArray>
#include <QStringList>
#include <algorithm>

namespace standinthreads {

// Exactly `count` threads "c00", "c01", ... titled "对话 <n>", newest first, a minute apart.
inline QStringList seed(standin::Server &server, int count) {
    standin::ChatState &chat = server.state<standin::ChatState>();
    chat.threads.clear();
    chat.runs.clear();
    const QDateTime newest = QDateTime::currentDateTimeUtc().addSecs(-3600);
    QStringList ids;
    for (int i = 0; i < count; ++i) {
        const QString id = QStringLiteral("c%1").arg(i, 2, 10, QLatin1Char('0'));
        chat.createThread(id, QJsonObject{{QStringLiteral("title"), QStringLiteral("对话 %1").arg(i)}},
                          newest.addSecs(-60 * i));
        ids << id;
    }
    return ids;
}

// The thread ids the stand-in holds, as its search orders them.
inline QStringList ids(standin::Server &server) {
    QList<QJsonObject> all;
    for (const standin::ChatState::ThreadRec &t : std::as_const(server.state<standin::ChatState>().threads))
        all << t.thread;
    std::sort(all.begin(), all.end(), [](const QJsonObject &a, const QJsonObject &b) {
        return a.value(QStringLiteral("updated_at")).toString() > b.value(QStringLiteral("updated_at")).toString();
    });
    QStringList out;
    for (const QJsonObject &t : std::as_const(all)) out << t.value(QStringLiteral("thread_id")).toString();
    return out;
}

// The search's answer for `request` as the stand-in's route gives it now.
inline QJsonArray searchAnswer(standin::Server &server, const standin::Request &request) {
    const QJsonObject body = request.json().toObject();
    const int limit = body.value(QStringLiteral("limit")).toInt(20);
    const int offset = body.value(QStringLiteral("offset")).toInt();
    QJsonArray out;
    for (const QString &id : ids(server).mid(offset, limit))
        out.append(server.state<standin::ChatState>().threads.value(id).thread);
    return out;
}

}  // namespace standinthreads
