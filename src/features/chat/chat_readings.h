#pragma once

// What the chat session and its parts share: the log tag and a few small readings of bubbles and
// runs. Included by their source files only.

#include "data/models/chat_message.h"
#include "data/models/conversation_models.h"
#include "utils/logger.h"

#include <QList>
#include <QString>
#include <algorithm>
#include <exception>
#include <functional>
#include <optional>

namespace chat_readings {

inline const QString kTag = QStringLiteral("ChatPage");

inline QString orNull(const std::optional<QString> &text) {
    return text ? *text : QStringLiteral("null");
}
inline bool hasText(const std::optional<QString> &text) {
    return text && !text->isEmpty();
}
inline QString flagText(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Content, reasoning, tool steps or files.
inline bool hasBody(const ChatMessage &message) {
    return !message.content.isEmpty() || hasText(message.reasoningContent) || !message.toolSteps.isEmpty() ||
           !message.attachedFiles.isEmpty();
}
inline bool isAssistant(const ChatMessage &message) {
    return message.role == QLatin1String("assistant");
}

inline int lastIndexWhere(const QList<ChatMessage> &messages, const std::function<bool(const ChatMessage &)> &match) {
    for (qsizetype row = messages.size() - 1; row >= 0; --row) {
        if (match(messages[row])) return int(row);
    }
    return -1;
}

inline QList<ChatMessage> withoutStreaming(const QList<ChatMessage> &messages) {
    QList<ChatMessage> kept;
    for (const ChatMessage &message : messages) {
        if (!message.streaming) kept << message;
    }
    return kept;
}

// Newest first by the creation time text; a run without one counts as "".
inline QList<Run> newestFirst(QList<Run> runs) {
    std::stable_sort(runs.begin(), runs.end(), [](const Run &left, const Run &right) {
        return left.createdAt.value_or(QString()) > right.createdAt.value_or(QString());
    });
    return runs;
}

}  // namespace chat_readings
