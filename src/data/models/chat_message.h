#pragma once

// One bubble of a transcript and the tool calls inside an answer. Reads are lenient about missing
// keys and nulls and strict about kinds: a value of another kind fails the read (json::KindError).

#include "data/models/attached_file.h"
#include "data/models/json_writer.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

struct ToolStep {
    QString id;
    QString name;
    QJsonObject args;               // any other kind reads as an empty object
    std::optional<QString> result;  // none: the call has not finished

    static ToolStep fromJson(const QJsonObject &o);
    json::ObjectWriter toOrderedJson() const;  // "id", "name", "args", "result"
    QJsonObject toJson() const { return toOrderedJson().toObject(); }
    bool operator==(const ToolStep &) const = default;
};

struct ChatMessage {
    QString role = QStringLiteral("assistant");  // "user" or "assistant"
    QString content;
    std::optional<QString> reasoningContent;
    QList<ToolStep> toolSteps;
    QList<AttachedFile> attachedFiles;
    std::optional<qint64> thinkingDuration;  // seconds
    std::optional<QString> threadId;
    std::optional<QString> messageId;
    std::optional<QString> time;  // display time text
    bool streaming = false;
    std::optional<QString> error;  // "credit_insufficient", "run_error", ...
    // Shown only, never stored:
    std::optional<QString> errorMessage;
    std::optional<QString> hintText;
    bool isResumePlaceholder = false;

    static ChatMessage fromJson(const QJsonObject &o);
    // Eleven keys: "role", "content", "reasoningContent", "toolSteps", "attachedFiles",
    // "thinkingDuration", "threadId", "messageId", "time", "streaming", "error"; none as null.
    json::ObjectWriter toOrderedJson() const;
    QJsonObject toJson() const { return toOrderedJson().toObject(); }

    // Each value given replaces its field; a value left empty keeps the field (so no field can be
    // cleared this way).
    struct Changes {
        std::optional<QList<AttachedFile>> attachedFiles;
        std::optional<QString> error;
        std::optional<QString> errorMessage;
        std::optional<QString> hintText;
        std::optional<bool> isResumePlaceholder;
        std::optional<bool> streaming;
        std::optional<QList<ToolStep>> toolSteps;
    };
    ChatMessage copyWith(const Changes &changes) const;

    bool operator==(const ChatMessage &) const = default;
};
