#pragma once

// The agent server's threads and runs in memory: a question sent as a run really runs, one step per
// listing of the thread's runs, and leaves reasoning, tool calls with their results, a report file
// and a final answer behind. Seeded with a few demo threads.

#include "standin/server.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace standin {

struct ChatRunsState {
    struct Message {
        qint64 seq = 0;
        QString runId;
        QJsonObject content;   // the message record (type, id, content, tool_calls, ...)
        QJsonObject metadata;  // "caller" marks middleware messages
        QString createdAt;
        QJsonObject toJson() const;
    };
    struct RunRecord {
        QString runId;
        QString threadId;
        QString status = QStringLiteral("pending");
        QString createdAt;
        QString updatedAt;
        QJsonObject metadata;
        QString error;
        QString question;
        QString scenario;  // the marker word that chose the run's course; "" for a normal run
        int step = 0;      // listings seen so far
        QJsonObject toJson() const;
    };
    struct ThreadRecord {
        QString threadId;
        QJsonObject metadata;
        QString createdAt;
        QString updatedAt;
        QStringList runIds;  // oldest first
        QJsonArray artifacts;
        QJsonObject toJson() const;
    };

    QMap<QString, ThreadRecord> threads;
    QMap<QString, RunRecord> runs;
    QList<Message> messages;  // in seq order, across all threads
    qint64 nextSeq = 1;
    int nextId = 1;
    bool seeded = false;

    QString newId(const QString &prefix) { return QStringLiteral("%1-%2").arg(prefix).arg(nextId++, 4, 10, QLatin1Char('0')); }
    Message &append(const QString &runId, QJsonObject content, QJsonObject metadata = {});
    QList<Message> messagesOf(const QString &threadId) const;
    // Moves an active run one step on its course.
    void advance(RunRecord &run);
};

void installChatRunRoutes(Server &server);

}  // namespace standin
