#pragma once

// Turning an agent run's messages into chat bubbles, and merging a running run's progress into the
// placeholder bubble. Everything here is a pure function of its arguments (the clock aside): the
// chat session calls these and owns the state.

#include "data/models/chat_message.h"
#include "data/models/conversation_models.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

namespace run_transcript {

// The answer of a chain that used tools but produced neither text nor reasoning.
QString stepLimitText();

// Run statuses: finished ("completed", "success"), failed ("error", "failed", "cancelled",
// "interrupted"); anything else is still active.
bool isFinishedStatus(const QString &status);
bool isFailedStatus(const QString &status);
bool isActiveStatus(const QString &status);

// Messages written by the agent's middleware (metadata "caller" starting with "middleware:") are
// never shown.
bool isMiddlewareMessage(const RunMessage &message);
QList<RunMessage> dropMiddleware(const QList<RunMessage> &messages);

// The visible text of a message record: its text parts, cleaned of the agent framework's wrappers,
// memory and reminder blocks, to-do chatter, think blocks and "report saved at ..." lines; trimmed.
QString extractContent(const QJsonObject &record);
// The reasoning of a message record, or none.
std::optional<QString> extractReasoning(const QJsonObject &record);
// "HH:mm" for a time of today, "MM-dd HH:mm" otherwise, "" for none or an unparsable text.
QString formatMsgTime(const std::optional<QString> &time, const QDateTime &nowLocal);
QString formatMsgTime(const std::optional<QString> &time);

// "tool:<tool_call_id>", else "message:<id>", else none.
std::optional<QString> runMessageIdentity(const QJsonObject &record);
// The key under which an incremental collection remembers a run message: its identity, else
// "<run id>:seq:<seq>".
QString seenKey(const RunMessage &message);
// Keeps only the last copy of each "<run id>:<identity>", at its own position.
QList<RunMessage> dedupeRunMessages(const QList<RunMessage> &messages);
// A thread-state entry as a run message (no run id, seq 0, no metadata).
RunMessage stateEntryMessage(const QJsonObject &entry);

// One user bubble per human message, one assistant bubble per chain of AI turns. A record holding a
// value of an unexpected kind fails the whole conversion (json::KindError).
QList<ChatMessage> convertRunMessagesToChatMessages(const QList<RunMessage> &messages,
                                                    const std::optional<QString> &threadId);
// The assistant bubble of the chain of AI turns starting at `start`, or none when it gathered
// nothing; marks the turns it used in `consumed`.
std::optional<ChatMessage> mergeAssistantChain(const QList<RunMessage> &messages, int start,
                                               const QString &groupAgentId, QSet<int> &consumed,
                                               const std::optional<QString> &threadId);

// An assistant bubble that carries nothing to show.
bool isEmptyAssistantMessage(const ChatMessage &message);
// Drops assistant bubbles that carry nothing to show.
QList<ChatMessage> filterEmptyAssistantMessages(const QList<ChatMessage> &messages);
// Same length and, position by position, the same id and name.
bool toolStepsEqual(const QList<ToolStep> &left, const QList<ToolStep> &right);

// An answer that reports a failure (content `text`, error `code`).
ChatMessage errorAnswer(const QString &text, const QString &code);
// What a streaming bubble becomes when its run ends without an answer: one with something to show
// stays, no longer streaming, followed by the error answer; an empty one is replaced by it.
QList<ChatMessage> endStreamingBubble(const ChatMessage &bubble, const QString &text, const QString &code);

// Incremental merge. The newest assistant answer of a converted page, unless it repeats the last
// finished answer (content, reasoning, tool step ids and names) or is empty.
std::optional<ChatMessage> freshAnswer(const QList<ChatMessage> &messages, const QList<ChatMessage> &converted);
// The target bubble with the fresh answer merged in. Steps and files the target does not show yet
// are added (by id, by server path); one already shown keeps its first state.
ChatMessage mergeBubble(const ChatMessage &target, const ChatMessage &fresh, bool isStreaming);
// Reasoning of two polls of one run: the longer when one continues the other, else both.
std::optional<QString> mergeReasoning(const std::optional<QString> &target, const std::optional<QString> &fresh);

}  // namespace run_transcript
