#pragma once

// The agent server's thread, run and message records, and the history row the app keeps. Missing
// keys and nulls give defaults; a present value of another kind fails the read (json::KindError).

#include "data/models/json_writer.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// Strips the agent's "report saved at /mnt/user-data/outputs/..." sentence from a title, then trims.
QString filterTitleSuffix(const QString &title);

// One row of the conversation history.
struct HistItem {
    QString id;
    QString threadId;
    QString title;
    QString time;
    QString status = QStringLiteral("ok");
    bool active = false;
    bool pinned = false;
    QString mode = QStringLiteral("chat");  // "chat" or "agent"
    bool isAgentDirect = false;

    // "id" of any kind as text; the flags are true only for JSON true or the number 1.
    static HistItem fromJson(const QJsonObject &o);
    // "id", "thread_id", "title", "time", "status", "active", "pinned", "mode", "is_agent_direct".
    json::ObjectWriter toOrderedJson() const;
    QJsonObject toJson() const { return toOrderedJson().toObject(); }
    bool operator==(const HistItem &) const = default;
};

struct Thread {
    QString threadId;  // required
    std::optional<QJsonObject> metadata;
    std::optional<QJsonObject> values;
    std::optional<QString> createdAt;
    std::optional<QString> updatedAt;

    static Thread fromJson(const QJsonObject &o);
    // metadata "user_title" (a rename) when it is text, else values "title" (filtered) when that
    // leaves text, else metadata "title", else "新对话".
    QString title() const;
    QString mode() const;        // "agent" when metadata "taskType" is "agent", else "chat"
    bool isAgentDirect() const;  // metadata "agent_name" is non-empty text
    QString agentName() const;   // that name of a direct agent thread, else empty
    bool operator==(const Thread &) const = default;
};

struct ThreadState {
    QJsonObject values;

    // Needs "values" or "next".
    static ThreadState fromJson(const QJsonObject &o);
};

struct Run {
    QString runId;
    QString status;  // "pending", "running", "success", "completed", "error", ...
    std::optional<QString> createdAt;
    std::optional<QString> updatedAt;
    std::optional<QJsonObject> metadata;
    std::optional<QString> error;

    // Needs a non-empty "run_id".
    static Run fromJson(const QJsonObject &o);
    bool operator==(const Run &) const = default;
};

struct RunMessage {
    QString runId;
    qint64 seq = 0;
    QJsonObject content;   // the message record itself
    QJsonObject metadata;  // "caller" is read by the restore
    std::optional<QString> createdAt;

    // createdAt: content.additional_kwargs.created_at, else content.created_at, else created_at.
    static RunMessage fromJson(const QJsonObject &o);
    bool operator==(const RunMessage &) const = default;
};

struct RunMessagesPageResponse {
    QList<RunMessage> data;
    bool hasMore = false;

    // Needs "data" (a list of messages), "has_more" or "hasMore"; "has_more" when it is a bool,
    // else "hasMore" when it is a bool; another kind fails.
    static RunMessagesPageResponse fromJson(const QJsonObject &o);
};
