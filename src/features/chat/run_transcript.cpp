#include "features/chat/run_transcript.h"

#include "data/models/json_reader.h"
#include "utils/clock.h"
#include "utils/logger.h"

#include <QHash>
#include <QJsonArray>
#include <QRegularExpression>
#include <algorithm>
#include <vector>

namespace run_transcript {

namespace {

const QString kRunTranscriptTag = QStringLiteral("ChatPage");

// \s must also cover the ideographic space U+3000, as in the agent's own texts.
constexpr auto kUnicode = QRegularExpression::UseUnicodePropertiesOption;
constexpr auto kNoCase = QRegularExpression::CaseInsensitiveOption;
constexpr auto kMultiLine = QRegularExpression::MultilineOption;

// Compiled once and shared through patterns(); extractContent walks list by index, so the saved-at
// entry must stay at the index kSavedAtPattern names.
struct CleanupPatterns {
    // Applied in this order. Without the multi-line flag "^" and "\z" are the ends of the whole
    // text. The two "report" line patterns keep their optional tails on their own line
    // ([^\S\n] is white space without a line break), so they never swallow the line after them.
    // The sixth, the "saved at <output path>" announcement, is removed by removeSavedAt.
    QList<QRegularExpression> list{
        QRegularExpression(QStringLiteral("^\\s*---\\s*BEGIN USER INPUT\\s*---\\s*\\n?"), kUnicode),
        QRegularExpression(QStringLiteral("\\n?\\s*---\\s*END USER INPUT\\s*---\\s*\\z"), kUnicode),
        QRegularExpression(QStringLiteral("<memory>[\\s\\S]*?</memory>"), kUnicode | kNoCase),
        QRegularExpression(QStringLiteral("<system[-_]reminder>[\\s\\S]*?</system[-_]reminder>"), kUnicode | kNoCase),
        QRegularExpression(QStringLiteral("^\\s*(?:完整)?报告(?:全文)?已(?:完成|生成|保存)(?:在?)"
                                          "(?:[^\\S\\n]*[：:][^\\S\\n]*.*)?\\s*$"),
                           kUnicode | kNoCase | kMultiLine),
        QRegularExpression(QStringLiteral("(?:已(?:生成并)?(?:保存至|保存在|保存于)\\s+)?/mnt/user-data/outputs\\S+"
                                          "(?:[^\\S\\n]*(?:[，,。]|[^\\S\\n]).*)?(?:\\n|\\z)"),
                           kUnicode | kNoCase),
        QRegularExpression(QStringLiteral("<todo_list_system>[\\s\\S]*?</todo_list_system>"), kUnicode | kNoCase),
        QRegularExpression(QStringLiteral("your todo list[\\s\\S]*?(?=\\n\\S|\\n\\n|\\z)"), kUnicode | kNoCase),
        QRegularExpression(QStringLiteral("Here.*?todo list[\\s\\S]*?(?=\\n\\S|\\n\\n|\\z)"), kUnicode | kNoCase),
        QRegularExpression(QStringLiteral("<think>\\s*[\\s\\S]*?\\s*</think>"), kUnicode | kNoCase),
    };
    // Collapses three or more line breaks left by the removals into one blank line.
    QRegularExpression blankLines{QStringLiteral("\\n{3,}")};
    // Unlike the list's last entry, this one captures the block's inner text, which
    // extractReasoning returns for string content.
    QRegularExpression thinkBlock{QStringLiteral("<think>\\s*([\\s\\S]*?)\\s*</think>"), kUnicode};
};

// A function-local static, so the expressions are compiled on first use, and C++ makes that
// initialisation thread-safe.
const CleanupPatterns &patterns() {
    static const CleanupPatterns compiled;
    return compiled;
}

// The index in CleanupPatterns::list of the output-path announcement; extractContent passes that
// entry to removeSavedAt instead of removing it plainly.
constexpr qsizetype kSavedAtPattern = 5;

// The announcement goes with the line break after it; one that begins inside a line ("全文已生成并
// 保存在 <path>") leaves that line break, so the next line does not run into the text before it.
QString removeSavedAt(const QString &text, const QRegularExpression &pattern) {
    QString out;
    qsizetype from = 0;
    QRegularExpressionMatchIterator matches = pattern.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        const qsizetype start = match.capturedStart();
        out += QStringView(text).mid(from, start - from);
        // Example: in "see 已保存至 /mnt/user-data/outputs/r.md\nnext" the match starts after "see ",
        // so insideLine holds and the consumed "\n" is put back, giving "see \nnext".
        const bool insideLine = start > 0 && text[start - 1] != QLatin1Char('\n');
        if (insideLine && match.capturedView().endsWith(QLatin1Char('\n'))) out += QLatin1Char('\n');
        from = match.capturedEnd();
    }
    out += QStringView(text).mid(from);
    return out;
}

const QString kThink = QStringLiteral("<think>");

bool isHumanKind(const QString &kind) {
    return kind == QLatin1String("human") || kind == QLatin1String("user");
}
bool isAiKind(const QString &kind) {
    return kind == QLatin1String("ai") || kind == QLatin1String("assistant");
}

// A missing key and JSON null are treated alike, so an explicit null never reaches the type
// checks.
bool runTranscriptAbsent(const QJsonValue &value) {
    return value.isUndefined() || value.isNull();
}

// "type", or "role" when there is no type; a present value that is no text fails.
QString recordKind(const QJsonObject &record) {
    const QJsonValue type = record.value(QStringLiteral("type"));
    if (!runTranscriptAbsent(type)) {
        if (!type.isString()) json::throwKind(QStringLiteral("type"), QStringLiteral("String"), type);
        return type.toString();
    }
    const QJsonValue role = record.value(QStringLiteral("role"));
    // With neither type nor role, the kind is empty, which is neither human nor AI, so every walk
    // passes over the record.
    if (runTranscriptAbsent(role)) return {};
    if (!role.isString()) json::throwKind(QStringLiteral("role"), QStringLiteral("String"), role);
    return role.toString();
}

// Absent or null gives none; a present non-string value is passed to json::throwKind with the key
// and the expected kind.
std::optional<QString> runTranscriptOptionalText(const QJsonObject &object, const QString &key) {
    const QJsonValue value = object.value(key);
    if (runTranscriptAbsent(value)) return std::nullopt;
    if (!value.isString()) json::throwKind(key, QStringLiteral("String"), value);
    return value.toString();
}

// String content is returned as it is. In a list, only object parts typed "text" count, joined by
// line breaks. Any other content gives empty text.
QString runTranscriptRawText(const QJsonObject &record) {
    const QJsonValue content = record.value(QStringLiteral("content"));
    if (content.isString()) return content.toString();
    if (!content.isArray()) return {};
    QStringList parts;
    const QJsonArray list = content.toArray();
    for (const QJsonValue &part : list) {
        if (!part.isObject()) continue;
        const QJsonObject textPart = part.toObject();
        if (textPart.value(QStringLiteral("type")) != QJsonValue(QStringLiteral("text"))) continue;
        if (const auto text = runTranscriptOptionalText(textPart, QStringLiteral("text"))) parts << *text;
    }
    return parts.join(QLatin1Char('\n'));
}

bool runTranscriptHasText(const std::optional<QString> &text) {
    return text && !text->isEmpty();
}

// Precomputed facts about one list of run messages, so a chain finds its tool results without
// rescanning the list for every call.
class Walk {
public:
    // Holds a reference to the list, so a Walk must not outlive its messages. Every row's kind is
    // read here, so a malformed type or role throws at construction.
    Walk(const QList<RunMessage> &messages) : messages_(messages) {
        kinds_.reserve(messages.size());
        for (const RunMessage &m : messages) kinds_.push_back(recordKind(m.content));
    }
    const QString &kind(int row) const { return kinds_[size_t(row)]; }
    int size() const { return int(messages_.size()); }
    const RunMessage &at(int row) const { return messages_[row]; }

    // The first "tool" record after `after` that answers the call `id` (none: a record without a
    // call id).
    int toolResultIndex(int after, const std::optional<QString> &id) {
        // The tool index is built on the first lookup only, so a chain without tool calls never
        // scans for results.
        if (!indexed_) buildToolIndex();
        const std::vector<int> *list = nullptr;
        if (!id)
            list = &nullIds_;
        else if (auto it = byId_.find(*id); it != byId_.end())
            list = &it.value();
        if (!list) return -1;
        // Row lists are ascending because buildToolIndex visits rows in order, so upper_bound
        // finds the first result strictly after the calling row. Example: results for "c1" at rows
        // 4 and 9 and a call at row 5 give 9.
        const auto pos = std::upper_bound(list->begin(), list->end(), after);
        return pos == list->end() ? -1 : *pos;
    }

private:
    void buildToolIndex() {
        indexed_ = true;
        const QJsonValue tool(QStringLiteral("tool"));
        for (int row = 0; row < size(); ++row) {
            const QJsonObject &record = messages_[row].content;
            // Only "type" is checked, so a record marked "tool" by role alone is never a result; a
            // call id that is present but not a string goes into neither list.
            if (record.value(QStringLiteral("type")) != tool) continue;
            const QJsonValue callId = record.value(QStringLiteral("tool_call_id"));
            if (runTranscriptAbsent(callId))
                nullIds_.push_back(row);
            else if (callId.isString())
                byId_[callId.toString()].push_back(row);
        }
    }

    const QList<RunMessage> &messages_;
    // Parallel to messages_: entry row is recordKind of that row.
    std::vector<QString> kinds_;
    bool indexed_ = false;
    // Result rows per call id, ascending.
    QHash<QString, std::vector<int>> byId_;
    // Result rows with an absent or null call id, ascending; calls without an id are matched
    // against these.
    std::vector<int> nullIds_;
};

// Folds an AI record and the following AI records into one bubble, stopping at a human record.
// Each visited row goes into consumed, which keeps the caller from starting another bubble from
// it. Tool and other rows in between are stepped over, not consumed; groupAgentId appears only in
// the log line.
std::optional<ChatMessage> chainAt(Walk &walk, int start, const QString &groupAgentId, QSet<int> &consumed,
                                   const std::optional<QString> &threadId) {
    QString content;
    std::optional<QString> reasoning;
    QList<ToolStep> steps;
    int current = start;
    int merged = 0;
    std::optional<QString> lastTime;
    Logger::i(kRunTranscriptTag, QStringLiteral("[Chain] start index=%1 agent=%2").arg(start).arg(groupAgentId));
    // The loop ends when next is -1, the row is already consumed or the row is not AI; a non-AI
    // start merges nothing.
    while (current >= 0 && current < walk.size() && !consumed.contains(current) && isAiKind(walk.kind(current))) {
        consumed.insert(current);
        ++merged;
        const RunMessage &message = walk.at(current);
        const QJsonObject &record = message.content;
        lastTime = message.createdAt;
        const QString text = extractContent(record);
        const std::optional<QString> turnReasoning = extractReasoning(record);
        const QJsonValue callsValue = record.value(QStringLiteral("tool_calls"));
        if (!runTranscriptAbsent(callsValue) && !callsValue.isArray())
            json::throwKind(QStringLiteral("tool_calls"), QStringLiteral("List"), callsValue);
        const QJsonArray calls = callsValue.toArray();
        // Only a turn with text and no tool calls sets the content, and a later such turn replaces
        // an earlier one, so text sent alongside tool calls is not shown as the answer.
        if (!text.isEmpty() && calls.isEmpty()) content = text;
        // The reasoning of every turn is appended without a separator.
        if (runTranscriptHasText(turnReasoning)) reasoning = reasoning.value_or(QString()) + *turnReasoning;
        for (const QJsonValue &callValue : calls) {
            if (!callValue.isObject()) continue;
            const QJsonObject call = callValue.toObject();
            const std::optional<QString> id = runTranscriptOptionalText(call, QStringLiteral("id"));
            const std::optional<QString> name = runTranscriptOptionalText(call, QStringLiteral("name"));
            const QJsonValue argsValue = call.value(QStringLiteral("args"));
            if (!runTranscriptAbsent(argsValue) && !argsValue.isObject())
                json::throwKind(QStringLiteral("args"), QStringLiteral("Map"), argsValue);
            ToolStep step;
            step.id = id.value_or(QString());
            step.name = name.value_or(QString());
            step.args = argsValue.toObject();
            // A result is searched for after the AI row that made the call, so a result stored
            // before it is never matched.
            const int resultAt = walk.toolResultIndex(current, id);
            if (resultAt >= 0) step.result = extractContent(walk.at(resultAt).content);
            steps << step;
        }
        int next = -1;
        // Looks ahead for the next unconsumed AI record, passing over tool and other rows; a human
        // row ends the chain.
        for (int later = current + 1; later < walk.size(); ++later) {
            if (consumed.contains(later)) continue;
            const QString &laterKind = walk.kind(later);
            if (isAiKind(laterKind)) {
                next = later;
                break;
            }
            if (isHumanKind(laterKind)) break;
        }
        current = next;
    }

    // Files come only from the "filepaths" argument of present_files steps; empty and non-string
    // entries are skipped, and each path is bound to the thread.
    QList<AttachedFile> files;
    for (const ToolStep &step : std::as_const(steps)) {
        if (step.name != QLatin1String("present_files")) continue;
        const QJsonValue paths = step.args.value(QStringLiteral("filepaths"));
        if (!paths.isArray()) continue;
        for (const QJsonValue &path : paths.toArray()) {
            if (path.isString() && !path.toString().isEmpty())
                files << AttachedFile::fromServerPath(path.toString(), threadId);
        }
    }
    const bool noReasoning = !runTranscriptHasText(reasoning);
    // A chain that called tools but produced neither text nor reasoning gets the step-limit notice
    // as its content; mergeBubble later reads that notice as empty text.
    if (content.isEmpty() && noReasoning && !steps.isEmpty()) content = stepLimitText();
    Logger::i(kRunTranscriptTag,
              QStringLiteral("[Chain] end index=%1 merged=%2 content=%3 reasoning=%4 steps=%5 files=%6")
                  .arg(start)
                  .arg(merged)
                  .arg(content.size())
                  .arg(reasoning ? reasoning->size() : 0)
                  .arg(steps.size())
                  .arg(files.size()));
    // With nothing to show there is no bubble, but the chain's rows stay consumed.
    if (content.isEmpty() && noReasoning && steps.isEmpty() && files.isEmpty()) return std::nullopt;
    ChatMessage bubble;
    bubble.role = QStringLiteral("assistant");
    bubble.content = content;
    bubble.reasoningContent = noReasoning ? std::nullopt : reasoning;
    bubble.toolSteps = steps;
    bubble.attachedFiles = files;
    // The bubble takes the time of the last merged turn.
    bubble.time = formatMsgTime(lastTime);
    return bubble;
}

// The same test as chainAt's final empty check, applied to a bubble already built.
bool hasBody(const ChatMessage &message) {
    return !message.content.isEmpty() || runTranscriptHasText(message.reasoningContent) ||
           !message.toolSteps.isEmpty() || !message.attachedFiles.isEmpty();
}

}  // namespace

QString stepLimitText() {
    return QStringLiteral("本次回答未能在限定步骤内完成，请重试或简化问题。");
}

bool isFinishedStatus(const QString &status) {
    return status == QLatin1String("completed") || status == QLatin1String("success");
}
bool isFailedStatus(const QString &status) {
    return status == QLatin1String("error") || status == QLatin1String("failed") ||
           status == QLatin1String("cancelled") || status == QLatin1String("interrupted");
}
// Any status outside both lists, including an empty one, counts as still running.
bool isActiveStatus(const QString &status) {
    return !isFinishedStatus(status) && !isFailedStatus(status);
}

// Only a string "caller" in the metadata that begins with "middleware:" marks such a message.
bool isMiddlewareMessage(const RunMessage &message) {
    const QJsonValue caller = message.metadata.value(QStringLiteral("caller"));
    return caller.isString() && caller.toString().startsWith(QLatin1String("middleware:"));
}

QList<RunMessage> dropMiddleware(const QList<RunMessage> &messages) {
    QList<RunMessage> out;
    out.reserve(messages.size());
    for (const RunMessage &m : messages) {
        if (!isMiddlewareMessage(m)) out << m;
    }
    return out;
}

// The cleanup runs in list order. Everything from the first remaining "<think>" on is then cut;
// closed blocks were already removed, so only an unclosed one is left. Blank-line runs are
// collapsed and the ends trimmed. Example: "answer\n\n\n\n<think>plan" gives "answer".
QString extractContent(const QJsonObject &record) {
    QString text = runTranscriptRawText(record);
    // Empty raw text skips every regular expression.
    if (text.isEmpty()) return text;
    const CleanupPatterns &compiled = patterns();
    for (qsizetype index = 0; index < compiled.list.size(); ++index) {
        if (index == kSavedAtPattern)
            text = removeSavedAt(text, compiled.list[index]);
        else
            text.remove(compiled.list[index]);
    }
    const qsizetype think = text.indexOf(kThink);
    if (think >= 0) text = text.left(think).trimmed();
    text.replace(compiled.blankLines, QStringLiteral("\n\n"));
    return text.trimmed();
}

// The first non-empty source wins, in this order: additional_kwargs.reasoning_content, then the
// first "thinking" part of list content. For string content, the last source is a closed think
// block's trimmed inner text, or else the text after an unclosed "<think>".
std::optional<QString> extractReasoning(const QJsonObject &record) {
    const QJsonValue kwargs = record.value(QStringLiteral("additional_kwargs"));
    if (kwargs.isObject()) {
        const QJsonValue reasoning = kwargs.toObject().value(QStringLiteral("reasoning_content"));
        if (reasoning.isString() && !reasoning.toString().isEmpty()) return reasoning.toString();
    }
    const QJsonValue content = record.value(QStringLiteral("content"));
    if (content.isArray()) {
        for (const QJsonValue &part : content.toArray()) {
            if (!part.isObject()) continue;
            const QJsonObject partObject = part.toObject();
            if (partObject.value(QStringLiteral("type")) != QJsonValue(QStringLiteral("thinking"))) continue;
            const QJsonValue thinking = partObject.value(QStringLiteral("thinking"));
            if (thinking.isString() && !thinking.toString().isEmpty()) return thinking.toString();
        }
    } else if (content.isString()) {
        const QString text = content.toString();
        // A closed block with only white space inside gives none, and the unclosed case is then
        // not tried.
        const QRegularExpressionMatch match = patterns().thinkBlock.match(text);
        if (match.hasMatch()) {
            const QString inner = match.captured(1).trimmed();
            if (!inner.isEmpty()) return inner;
        } else if (const qsizetype at = text.indexOf(kThink); at >= 0) {
            // An unclosed think block: the reasoning is what follows it.
            const QString after = text.mid(at + kThink.size()).trimmed();
            if (!after.isEmpty()) return after;
        }
    }
    return std::nullopt;
}

// Shown in local time, as "HH:mm" when the date matches nowLocal's date, otherwise as "MM-dd
// HH:mm"; empty or unparsable input gives empty text.
QString formatMsgTime(const std::optional<QString> &time, const QDateTime &nowLocal) {
    if (!time || time->isEmpty()) return {};
    const auto parsed = json::parseIsoDateTime(*time);
    if (!parsed) return {};
    const QDateTime local = parsed->toLocalTime();
    if (local.date() == nowLocal.date()) return local.toString(QStringLiteral("HH:mm"));
    return local.toString(QStringLiteral("MM-dd HH:mm"));
}

QString formatMsgTime(const std::optional<QString> &time) {
    if (!time || time->isEmpty()) return {};
    // The clock is read only when there is a time to format.
    return formatMsgTime(time, Clock::nowLocal());
}

// A tool call id wins over the record id; the prefixes keep a call id and a message id with the
// same text apart.
std::optional<QString> runMessageIdentity(const QJsonObject &record) {
    const QJsonValue callId = record.value(QStringLiteral("tool_call_id"));
    if (callId.isString() && !callId.toString().isEmpty()) return QStringLiteral("tool:") + callId.toString();
    const QJsonValue id = record.value(QStringLiteral("id"));
    if (id.isString() && !id.toString().isEmpty()) return QStringLiteral("message:") + id.toString();
    return std::nullopt;
}

QString seenKey(const RunMessage &message) {
    if (auto identity = runMessageIdentity(message.content)) return *identity;
    // Records with neither id fall back to run and sequence, for example "r1:seq:7".
    return QStringLiteral("%1:seq:%2").arg(message.runId).arg(message.seq);
}

// Within one run, records with the same identity keep only their last occurrence, at its position;
// records without an identity are all kept. Example: rows 0 and 3 of run r1 with id "m" keep row 3
// only. The key includes the run id, so the same identity in two runs is kept twice.
QList<RunMessage> dedupeRunMessages(const QList<RunMessage> &messages) {
    std::vector<std::optional<QString>> keys;
    keys.reserve(size_t(messages.size()));
    QHash<QString, qsizetype> last;
    for (qsizetype index = 0; index < messages.size(); ++index) {
        const auto identity = runMessageIdentity(messages[index].content);
        if (identity) {
            const QString key = messages[index].runId + QLatin1Char(':') + *identity;
            last.insert(key, index);
            keys.push_back(key);
        } else {
            keys.push_back(std::nullopt);
        }
    }
    QList<RunMessage> out;
    out.reserve(messages.size());
    for (qsizetype index = 0; index < messages.size(); ++index) {
        const auto &key = keys[size_t(index)];
        if (!key || last.value(*key) == index) out << messages[index];
    }
    return out;
}

// The entry becomes the content. The time comes from a string additional_kwargs.created_at, or
// else a string top-level created_at. runId and seq are not set here.
RunMessage stateEntryMessage(const QJsonObject &entry) {
    RunMessage message;
    message.content = entry;
    const QJsonValue kwargs = entry.value(QStringLiteral("additional_kwargs"));
    if (kwargs.isObject()) {
        const QJsonValue time = kwargs.toObject().value(QStringLiteral("created_at"));
        if (time.isString()) message.createdAt = time.toString();
    }
    if (!message.createdAt) {
        const QJsonValue time = entry.value(QStringLiteral("created_at"));
        if (time.isString()) message.createdAt = time.toString();
    }
    return message;
}

// Rows consumed by an earlier chain are skipped, so each AI record lands in at most one bubble.
// Human records named "summary", human records with empty cleaned text, and tool or unknown
// records make no bubble here.
QList<ChatMessage> convertRunMessagesToChatMessages(const QList<RunMessage> &messages,
                                                    const std::optional<QString> &threadId) {
    Walk walk(messages);
    QSet<int> consumed;
    QList<ChatMessage> out;
    for (int index = 0; index < walk.size(); ++index) {
        if (consumed.contains(index)) continue;
        const QString &kind = walk.kind(index);
        const QJsonObject &record = walk.at(index).content;
        if (isHumanKind(kind)) {
            if (record.value(QStringLiteral("name")) == QJsonValue(QStringLiteral("summary"))) continue;
            const QString text = extractContent(record);
            if (text.isEmpty()) continue;
            ChatMessage bubble;
            bubble.role = QStringLiteral("user");
            bubble.content = text;
            bubble.time = formatMsgTime(walk.at(index).createdAt);
            out << bubble;
        } else if (isAiKind(kind)) {
            const QJsonValue meta = record.value(QStringLiteral("metadata"));
            // The agent_id of the record's metadata object, which chainAt uses only for logging.
            const QString agentId =
                meta.isObject() ? json::toText(meta.toObject().value(QStringLiteral("agent_id"))) : QString();
            auto bubble = chainAt(walk, index, agentId, consumed, threadId);
            Logger::i(kRunTranscriptTag, QStringLiteral("[Convert] index=%1 chain=%2")
                                             .arg(index)
                                             .arg(bubble ? QStringLiteral("bubble") : QStringLiteral("none")));
            if (bubble) out << *bubble;
        }
    }
    return out;
}

std::optional<ChatMessage> mergeAssistantChain(const QList<RunMessage> &messages, int start,
                                               const QString &groupAgentId, QSet<int> &consumed,
                                               const std::optional<QString> &threadId) {
    // Each call builds its own Walk, which rereads every kind and rebuilds the tool index;
    // consumed is the caller's, so rows taken by earlier calls are not merged again.
    Walk walk(messages);
    return chainAt(walk, start, groupAgentId, consumed, threadId);
}

// White-space-only text and reasoning count as empty here, but a streaming bubble, or one with an
// error or hint, is always kept.
bool isEmptyAssistantMessage(const ChatMessage &message) {
    return message.role == QLatin1String("assistant") && !runTranscriptHasText(message.error) &&
           message.content.trimmed().isEmpty() &&
           (!message.reasoningContent || message.reasoningContent->trimmed().isEmpty()) &&
           message.toolSteps.isEmpty() && message.attachedFiles.isEmpty() && !runTranscriptHasText(message.hintText) &&
           !message.streaming;
}

QList<ChatMessage> filterEmptyAssistantMessages(const QList<ChatMessage> &messages) {
    QList<ChatMessage> out;
    out.reserve(messages.size());
    for (const ChatMessage &m : messages) {
        if (!isEmptyAssistantMessage(m)) out << m;
    }
    return out;
}

// Compares only ids and names, in order; arguments and results are ignored, so a step whose result
// arrived later still compares equal.
bool toolStepsEqual(const QList<ToolStep> &left, const QList<ToolStep> &right) {
    if (left.size() != right.size()) return false;
    for (qsizetype i = 0; i < left.size(); ++i) {
        if (left[i].id != right[i].id || left[i].name != right[i].name) return false;
    }
    return true;
}

ChatMessage errorAnswer(const QString &text, const QString &code) {
    ChatMessage answer;
    answer.role = QStringLiteral("assistant");
    answer.content = text;
    answer.error = code;
    return answer;
}

// A bubble with anything in it is kept, no longer streaming, before the error answer; an empty one
// is replaced by the error answer alone.
QList<ChatMessage> endStreamingBubble(const ChatMessage &bubble, const QString &text, const QString &code) {
    if (hasBody(bubble)) return {bubble.copyWith({.streaming = false}), errorAnswer(text, code)};
    return {errorAnswer(text, code)};
}

// Takes the last assistant bubble of converted and compares it with the last non-streaming
// assistant bubble on screen. Equal content, reasoning and steps mean it is already shown, and
// none is returned. An empty fresh answer also gives none.
std::optional<ChatMessage> freshAnswer(const QList<ChatMessage> &messages, const QList<ChatMessage> &converted) {
    const ChatMessage *fresh = nullptr;
    for (const ChatMessage &candidate : converted) {
        if (candidate.role == QLatin1String("assistant")) fresh = &candidate;
    }
    if (!fresh) return std::nullopt;
    for (qsizetype row = messages.size() - 1; row >= 0; --row) {
        const ChatMessage &shown = messages[row];
        if (shown.role != QLatin1String("assistant") || shown.streaming) continue;
        if (shown.content == fresh->content && shown.reasoningContent == fresh->reasoningContent &&
            toolStepsEqual(shown.toolSteps, fresh->toolSteps))
            return std::nullopt;
        break;
    }
    if (fresh->content.isEmpty() && !runTranscriptHasText(fresh->reasoningContent) && fresh->toolSteps.isEmpty() &&
        fresh->attachedFiles.isEmpty())
        return std::nullopt;
    return *fresh;
}

// A fresh text that extends target replaces it, and one already at target's end is dropped;
// otherwise the two are joined by a line break. Example: "ab" then "abc" gives "abc"; "abc" then
// "c" gives "abc"; "ab" then "x" gives "ab\nx".
std::optional<QString> mergeReasoning(const std::optional<QString> &target, const std::optional<QString> &fresh) {
    if (!runTranscriptHasText(fresh)) return target;
    if (!runTranscriptHasText(target)) return fresh;
    if (fresh->startsWith(*target)) return fresh;
    if (target->endsWith(*fresh)) return target;
    return *target + QLatin1Char('\n') + *fresh;
}

ChatMessage mergeBubble(const ChatMessage &target, const ChatMessage &fresh, bool isStreaming) {
    ChatMessage merged = target;
    // Fresh content replaces the old outright, except that the step-limit notice becomes empty
    // text.
    merged.content = fresh.content == stepLimitText() ? QString() : fresh.content;
    merged.reasoningContent = mergeReasoning(target.reasoningContent, fresh.reasoningContent);
    // Checked against the target's own list only: new calls that share an id (or have none) are
    // all new, so they are all added.
    for (const ToolStep &step : fresh.toolSteps) {
        const bool known = std::any_of(target.toolSteps.cbegin(), target.toolSteps.cend(),
                                       [&](const ToolStep &shown) { return shown.id == step.id; });
        if (!known) merged.toolSteps << step;
    }
    for (const AttachedFile &file : fresh.attachedFiles) {
        const bool known = std::any_of(target.attachedFiles.cbegin(), target.attachedFiles.cend(),
                                       [&](const AttachedFile &shown) { return shown.serverPath == file.serverPath; });
        if (!known) merged.attachedFiles << file;
    }
    // The time is replaced only by a non-empty fresh one; streaming can be switched on here but
    // never off, and any error message is cleared.
    if (runTranscriptHasText(fresh.time)) merged.time = fresh.time;
    merged.streaming = isStreaming ? true : target.streaming;
    merged.errorMessage.reset();
    return merged;
}

}  // namespace run_transcript
