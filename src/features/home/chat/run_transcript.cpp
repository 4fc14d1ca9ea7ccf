/*
 * Turns run messages (JSON records of an agent run) into chat bubbles and helps fold them into
 * what the page already shows. convertRunMessagesToChatMessages walks the list once. Each human
 * record with text becomes a user bubble. Each AI record starts a chain that absorbs later AI
 * records up to the next human one, pairing tool calls with their tool results through Walk's
 * lazily built index. extractContent and extractReasoning strip injected markup using the shared
 * CleanupPatterns. The remaining helpers dedupe records, classify run status, and merge a fresh
 * answer into a shown bubble or close a streaming one with an error answer.
 */
#include "features/home/chat/run_transcript.h"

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

const QString kTag = QStringLiteral("ChatPage");

// \s must also cover the ideographic space U+3000, as in the agent's own texts.
constexpr auto kUnicode = QRegularExpression::UseUnicodePropertiesOption;
constexpr auto kNoCase = QRegularExpression::CaseInsensitiveOption;
constexpr auto kMultiLine = QRegularExpression::MultilineOption;

// Holds three things: list, the removal patterns extractContent runs in order; blankLines, which
// matches runs of three or more line breaks; and thinkBlock, whose group 1 is the inside of a
// closed think block, read by extractReasoning.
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
    QRegularExpression blankLines{QStringLiteral("\\n{3,}")};
    QRegularExpression thinkBlock{QStringLiteral("<think>\\s*([\\s\\S]*?)\\s*</think>"), kUnicode};
};

// A function-local static, so the patterns are compiled once on first use; C++ guarantees that
// this initialization runs once even if the first calls race.
const CleanupPatterns &patterns() {
    static const CleanupPatterns p;
    return p;
}

// The zero-based index of the saved-at pattern in list; extractContent routes that index through
// removeSavedAt, so it must move with the list order.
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
        // The match sits inside a line when it starts neither at the text's start nor right after
        // a line break.
        const bool insideLine = start > 0 && text[start - 1] != QLatin1Char('\n');
        // For example, "Done /mnt/user-data/outputs/a.md\nNext" starts its match after a space and
        // ends with a line break, so the output is "Done \nNext" rather than "Done Next".
        if (insideLine && match.capturedView().endsWith(QLatin1Char('\n'))) out += QLatin1Char('\n');
        from = match.capturedEnd();
    }
    // The tail after the last match; with no match, the whole text is returned unchanged.
    out += QStringView(text).mid(from);
    return out;
}

const QString kThink = QStringLiteral("<think>");

// Both naming styles count. Any other kind, "tool" included, is neither human nor AI.
bool isHumanKind(const QString &k) {
    return k == QLatin1String("human") || k == QLatin1String("user");
}
bool isAiKind(const QString &k) {
    return k == QLatin1String("ai") || k == QLatin1String("assistant");
}

// A missing key and a JSON null are treated alike.
bool absent(const QJsonValue &v) {
    return v.isUndefined() || v.isNull();
}

// "type", or "role" when there is no type; a present value that is no text fails.
QString recordKind(const QJsonObject &record) {
    const QJsonValue type = record.value(QStringLiteral("type"));
    if (!absent(type)) {
        if (!type.isString()) json::throwKind(QStringLiteral("type"), QStringLiteral("String"), type);
        return type.toString();
    }
    const QJsonValue role = record.value(QStringLiteral("role"));
    // With neither field, the kind is empty, which matches neither human nor AI, so conversion
    // skips the record.
    if (absent(role)) return {};
    if (!role.isString()) json::throwKind(QStringLiteral("role"), QStringLiteral("String"), role);
    return role.toString();
}

// Missing or null gives nullopt, while an empty string stays an empty string; any other value type
// fails through json::throwKind.
std::optional<QString> optionalText(const QJsonObject &o, const QString &key) {
    const QJsonValue v = o.value(key);
    if (absent(v)) return std::nullopt;
    if (!v.isString()) json::throwKind(key, QStringLiteral("String"), v);
    return v.toString();
}

// String content is returned as is. Array content joins its "text" parts with line breaks,
// skipping non-objects and other part types; for example, text "a", an image, and text "b" give
// "a\nb". Any other content gives empty text.
QString rawText(const QJsonObject &record) {
    const QJsonValue content = record.value(QStringLiteral("content"));
    if (content.isString()) return content.toString();
    if (!content.isArray()) return {};
    QStringList parts;
    const QJsonArray list = content.toArray();
    for (const QJsonValue &part : list) {
        if (!part.isObject()) continue;
        const QJsonObject p = part.toObject();
        if (p.value(QStringLiteral("type")) != QJsonValue(QStringLiteral("text"))) continue;
        if (const auto text = optionalText(p, QStringLiteral("text"))) parts << *text;
    }
    return parts.join(QLatin1Char('\n'));
}

// Both nullopt and an empty string count as no text.
bool hasText(const std::optional<QString> &s) {
    return s && !s->isEmpty();
}

// Precomputed facts about one list of run messages, so a chain finds its tool results without
// rescanning the list for every call.
class Walk {
public:
    // Each record's kind is computed once up front; a type or role that is present but not text
    // fails here, before any bubble is built.
    Walk(const QList<RunMessage> &messages) : messages_(messages) {
        kinds_.reserve(messages.size());
        for (const RunMessage &m : messages) kinds_.push_back(recordKind(m.content));
    }
    const QString &kind(int i) const { return kinds_[size_t(i)]; }
    int size() const { return int(messages_.size()); }
    const RunMessage &at(int i) const { return messages_[i]; }

    // The first "tool" record after `after` that answers the call `id` (none: a record without a
    // call id).
    int toolResultIndex(int after, const std::optional<QString> &id) {
        // The index is built on the first lookup, once per Walk.
        if (!indexed_) buildToolIndex();
        const std::vector<int> *list = nullptr;
        // A call without an id is answered by tool records without a call id; an id never seen
        // gives -1.
        if (!id)
            list = &nullIds_;
        else if (auto it = byId_.find(*id); it != byId_.end())
            list = &it.value();
        if (!list) return -1;
        // Each list is ascending because it was filled in record order, so upper_bound finds the
        // first index strictly after after. With {3, 9}, after 5 gives 9, and after 9 gives -1.
        const auto pos = std::upper_bound(list->begin(), list->end(), after);
        return pos == list->end() ? -1 : *pos;
    }

private:
    void buildToolIndex() {
        indexed_ = true;
        const QJsonValue tool(QStringLiteral("tool"));
        for (int i = 0; i < size(); ++i) {
            const QJsonObject &r = messages_[i].content;
            if (r.value(QStringLiteral("type")) != tool) continue;
            const QJsonValue callId = r.value(QStringLiteral("tool_call_id"));
            // Only records whose "type" is exactly "tool" are indexed. A call id that is present
            // but not text is indexed in neither list.
            if (absent(callId))
                nullIds_.push_back(i);
            else if (callId.isString())
                byId_[callId.toString()].push_back(i);
        }
    }

    // A reference, so the list must outlive the Walk.
    const QList<RunMessage> &messages_;
    std::vector<QString> kinds_;
    bool indexed_ = false;
    QHash<QString, std::vector<int>> byId_;
    std::vector<int> nullIds_;
};

// Merges the AI records reachable from start into one assistant bubble. Each merged index goes
// into consumed so the caller and later chains skip it. Tool steps gather across the chain with
// their results, and the list of presented files is derived from those steps.
std::optional<ChatMessage> chainAt(Walk &walk, int start, const QString &groupAgentId, QSet<int> &consumed,
                                   const std::optional<QString> &threadId) {
    QString content;
    std::optional<QString> reasoning;
    QList<ToolStep> steps;
    int current = start;
    int merged = 0;
    std::optional<QString> lastTime;
    Logger::i(kTag, QStringLiteral("[Chain] start index=%1 agent=%2").arg(start).arg(groupAgentId));
    // The chain ends at an index out of range, already consumed, or not AI; next = -1 covers the
    // out-of-range case.
    while (current >= 0 && current < walk.size() && !consumed.contains(current) && isAiKind(walk.kind(current))) {
        consumed.insert(current);
        ++merged;
        const RunMessage &message = walk.at(current);
        const QJsonObject &record = message.content;
        // Overwritten on each record, so the bubble shows the time of the chain's last record.
        lastTime = message.createdAt;
        const QString text = extractContent(record);
        const std::optional<QString> r = extractReasoning(record);
        const QJsonValue callsValue = record.value(QStringLiteral("tool_calls"));
        // A missing tool_calls gives an empty array through toArray; present but not a list fails.
        if (!absent(callsValue) && !callsValue.isArray())
            json::throwKind(QStringLiteral("tool_calls"), QStringLiteral("List"), callsValue);
        const QJsonArray calls = callsValue.toArray();
        // Only text from a record without tool calls becomes content, and a later such record
        // overwrites an earlier one. Records "A", then "B" with a call, then "C" give "C".
        if (!text.isEmpty() && calls.isEmpty()) content = text;
        // Reasoning pieces are joined with no separator.
        if (hasText(r)) reasoning = reasoning.value_or(QString()) + *r;
        for (const QJsonValue &callValue : calls) {
            if (!callValue.isObject()) continue;
            const QJsonObject call = callValue.toObject();
            const std::optional<QString> id = optionalText(call, QStringLiteral("id"));
            const std::optional<QString> name = optionalText(call, QStringLiteral("name"));
            const QJsonValue argsValue = call.value(QStringLiteral("args"));
            if (!absent(argsValue) && !argsValue.isObject())
                json::throwKind(QStringLiteral("args"), QStringLiteral("Map"), argsValue);
            ToolStep step;
            // The step stores empty strings for a missing id or name, but the lookup below still
            // uses the optional id, so a call without an id pairs with a tool record without a
            // call id.
            step.id = id.value_or(QString());
            step.name = name.value_or(QString());
            step.args = argsValue.toObject();
            // The result is the first matching tool record after the calling record.
            const int resultAt = walk.toolResultIndex(current, id);
            if (resultAt >= 0) step.result = extractContent(walk.at(resultAt).content);
            steps << step;
        }
        int next = -1;
        // Looks ahead for the next unconsumed AI record, stepping over tool and other records but
        // stopping at a human one. With AI 0, tool 1, AI 2, human 3, AI 4, the chain from 0 takes
        // 0 and 2, and 4 starts its own chain.
        for (int j = current + 1; j < walk.size(); ++j) {
            if (consumed.contains(j)) continue;
            const QString &k = walk.kind(j);
            if (isAiKind(k)) {
                next = j;
                break;
            }
            if (isHumanKind(k)) break;
        }
        current = next;
    }

    QList<AttachedFile> files;
    // Only present_files steps attach files, one per non-empty string in their filepaths argument.
    for (const ToolStep &step : std::as_const(steps)) {
        if (step.name != QLatin1String("present_files")) continue;
        const QJsonValue paths = step.args.value(QStringLiteral("filepaths"));
        if (!paths.isArray()) continue;
        for (const QJsonValue &p : paths.toArray()) {
            if (p.isString() && !p.toString().isEmpty()) files << AttachedFile::fromServerPath(p.toString(), threadId);
        }
    }
    const bool noReasoning = !hasText(reasoning);
    // Tool steps with no text or reasoning get stepLimitText as content; mergeBubble later drops
    // that text again.
    if (content.isEmpty() && noReasoning && !steps.isEmpty()) content = stepLimitText();
    Logger::i(kTag, QStringLiteral("[Chain] end index=%1 merged=%2 content=%3 reasoning=%4 steps=%5 files=%6")
                        .arg(start)
                        .arg(merged)
                        .arg(content.size())
                        .arg(reasoning ? reasoning->size() : 0)
                        .arg(steps.size())
                        .arg(files.size()));
    // Such records stay consumed even though no bubble is returned.
    if (content.isEmpty() && noReasoning && steps.isEmpty() && files.isEmpty()) return std::nullopt;
    ChatMessage bubble;
    bubble.role = QStringLiteral("assistant");
    bubble.content = content;
    // Reasoning that is empty after merging is stored as nullopt.
    bubble.reasoningContent = noReasoning ? std::nullopt : reasoning;
    bubble.toolSteps = steps;
    bubble.attachedFiles = files;
    bubble.time = formatMsgTime(lastTime);
    return bubble;
}

bool hasBody(const ChatMessage &m) {
    return !m.content.isEmpty() || hasText(m.reasoningContent) || !m.toolSteps.isEmpty() || !m.attachedFiles.isEmpty();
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
// Any status outside the two known sets, including an empty one, counts as active.
bool isActiveStatus(const QString &status) {
    return !isFinishedStatus(status) && !isFailedStatus(status);
}

// A message is middleware when metadata.caller is text starting with "middleware:"; dropMiddleware
// keeps all the other messages in order.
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

QString extractContent(const QJsonObject &record) {
    QString text = rawText(record);
    if (text.isEmpty()) return text;
    const CleanupPatterns &p = patterns();
    // The patterns run in list order, so later patterns see text already stripped by earlier ones.
    for (qsizetype index = 0; index < p.list.size(); ++index) {
        if (index == kSavedAtPattern)
            text = removeSavedAt(text, p.list[index]);
        else
            text.remove(p.list[index]);
    }
    // Closed think blocks were already removed, so a remaining "<think>" (a case-sensitive search)
    // opens an unclosed block, and everything from it on is dropped: "Answer<think>plan" gives
    // "Answer".
    const qsizetype think = text.indexOf(kThink);
    if (think >= 0) text = text.left(think).trimmed();
    // Three or more line breaks in a row shrink to one blank line.
    text.replace(p.blankLines, QStringLiteral("\n\n"));
    return text.trimmed();
}

// Sources are tried in order: additional_kwargs.reasoning_content, then the first non-empty
// "thinking" part of array content, then a think block in string content. A closed but empty block
// yields nullopt without checking for an unclosed one.
std::optional<QString> extractReasoning(const QJsonObject &record) {
    const QJsonValue kwargs = record.value(QStringLiteral("additional_kwargs"));
    if (kwargs.isObject()) {
        const QJsonValue r = kwargs.toObject().value(QStringLiteral("reasoning_content"));
        if (r.isString() && !r.toString().isEmpty()) return r.toString();
    }
    const QJsonValue content = record.value(QStringLiteral("content"));
    if (content.isArray()) {
        for (const QJsonValue &part : content.toArray()) {
            if (!part.isObject()) continue;
            const QJsonObject p = part.toObject();
            if (p.value(QStringLiteral("type")) != QJsonValue(QStringLiteral("thinking"))) continue;
            const QJsonValue thinking = p.value(QStringLiteral("thinking"));
            if (thinking.isString() && !thinking.toString().isEmpty()) return thinking.toString();
        }
    } else if (content.isString()) {
        const QString c = content.toString();
        const QRegularExpressionMatch m = patterns().thinkBlock.match(c);
        if (m.hasMatch()) {
            const QString inner = m.captured(1).trimmed();
            if (!inner.isEmpty()) return inner;
        } else if (const qsizetype at = c.indexOf(kThink); at >= 0) {
            // An unclosed think block: the reasoning is what follows it.
            const QString after = c.mid(at + kThink.size()).trimmed();
            if (!after.isEmpty()) return after;
        }
    }
    return std::nullopt;
}

QString formatMsgTime(const std::optional<QString> &time, const QDateTime &nowLocal) {
    if (!time || time->isEmpty()) return {};
    const auto parsed = json::parseIsoDateTime(*time);
    if (!parsed) return {};
    const QDateTime local = parsed->toLocalTime();
    // The day is compared in local time: on the same local day as nowLocal only hour and minute
    // are shown, on any other day month and day are added, and the year is never shown. An
    // unparsable time gives empty text.
    if (local.date() == nowLocal.date()) return local.toString(QStringLiteral("HH:mm"));
    return local.toString(QStringLiteral("MM-dd HH:mm"));
}

QString formatMsgTime(const std::optional<QString> &time) {
    if (!time || time->isEmpty()) return {};
    // The clock is read only when there is a time to format.
    return formatMsgTime(time, Clock::nowLocal());
}

// tool_call_id wins over id. The prefixes keep a call id and a message id with the same text
// apart: "x" gives "tool:x" or "message:x".
std::optional<QString> runMessageIdentity(const QJsonObject &record) {
    const QJsonValue callId = record.value(QStringLiteral("tool_call_id"));
    if (callId.isString() && !callId.toString().isEmpty()) return QStringLiteral("tool:") + callId.toString();
    const QJsonValue id = record.value(QStringLiteral("id"));
    if (id.isString() && !id.toString().isEmpty()) return QStringLiteral("message:") + id.toString();
    return std::nullopt;
}

QString seenKey(const RunMessage &message) {
    if (auto identity = runMessageIdentity(message.content)) return *identity;
    // Without an identity, the key is built from the run and sequence number, e.g. "r1:seq:7".
    return QStringLiteral("%1:seq:%2").arg(message.runId).arg(message.seq);
}

// For each identity scoped to its run, only the last occurrence is kept, at its own position.
// Records without an identity are all kept. With [m1, B, m1'] in one run the result is [B, m1'];
// the same id in two runs keeps both.
QList<RunMessage> dedupeRunMessages(const QList<RunMessage> &messages) {
    std::vector<std::optional<QString>> keys;
    keys.reserve(size_t(messages.size()));
    QHash<QString, qsizetype> last;
    for (qsizetype i = 0; i < messages.size(); ++i) {
        const auto identity = runMessageIdentity(messages[i].content);
        if (identity) {
            const QString key = messages[i].runId + QLatin1Char(':') + *identity;
            last.insert(key, i);
            keys.push_back(key);
        } else {
            keys.push_back(std::nullopt);
        }
    }
    QList<RunMessage> out;
    out.reserve(messages.size());
    for (qsizetype i = 0; i < messages.size(); ++i) {
        const auto &key = keys[size_t(i)];
        // last.value(*key) == i holds only for the last index stored for that key.
        if (!key || last.value(*key) == i) out << messages[i];
    }
    return out;
}

// Wraps a state entry as a run message. The time comes from additional_kwargs.created_at first and
// falls back to the top-level created_at; values that are not text are ignored. Other fields keep
// their defaults.
RunMessage stateEntryMessage(const QJsonObject &entry) {
    RunMessage m;
    m.content = entry;
    const QJsonValue kwargs = entry.value(QStringLiteral("additional_kwargs"));
    if (kwargs.isObject()) {
        const QJsonValue t = kwargs.toObject().value(QStringLiteral("created_at"));
        if (t.isString()) m.createdAt = t.toString();
    }
    if (!m.createdAt) {
        const QJsonValue t = entry.value(QStringLiteral("created_at"));
        if (t.isString()) m.createdAt = t.toString();
    }
    return m;
}

QList<ChatMessage> convertRunMessagesToChatMessages(const QList<RunMessage> &messages,
                                                    const std::optional<QString> &threadId) {
    Walk walk(messages);
    QSet<int> consumed;
    QList<ChatMessage> out;
    for (int i = 0; i < walk.size(); ++i) {
        if (consumed.contains(i)) continue;
        const QString &kind = walk.kind(i);
        const QJsonObject &record = walk.at(i).content;
        if (isHumanKind(kind)) {
            // Human records named "summary" never become bubbles.
            if (record.value(QStringLiteral("name")) == QJsonValue(QStringLiteral("summary"))) continue;
            const QString text = extractContent(record);
            // A user record left empty after cleanup gives no bubble.
            if (text.isEmpty()) continue;
            ChatMessage bubble;
            bubble.role = QStringLiteral("user");
            bubble.content = text;
            bubble.time = formatMsgTime(walk.at(i).createdAt);
            out << bubble;
        } else if (isAiKind(kind)) {
            // A missing metadata object gives an empty agent id.
            const QJsonValue meta = record.value(QStringLiteral("metadata"));
            const QString agentId =
                meta.isObject() ? json::toText(meta.toObject().value(QStringLiteral("agent_id"))) : QString();
            auto bubble = chainAt(walk, i, agentId, consumed, threadId);
            Logger::i(kTag, QStringLiteral("[Convert] index=%1 chain=%2")
                                .arg(i)
                                .arg(bubble ? QStringLiteral("bubble") : QStringLiteral("none")));
            if (bubble) out << *bubble;
        }
    }
    return out;
}

// Each call builds a new Walk, so kinds and the tool index are recomputed for every chain;
// consumed is shared with the caller.
std::optional<ChatMessage> mergeAssistantChain(const QList<RunMessage> &messages, int start,
                                               const QString &groupAgentId, QSet<int> &consumed,
                                               const std::optional<QString> &threadId) {
    Walk walk(messages);
    return chainAt(walk, start, groupAgentId, consumed, threadId);
}

// Streaming bubbles and bubbles carrying an error or hint text never count as empty;
// whitespace-only content and reasoning do.
bool isEmptyAssistantMessage(const ChatMessage &m) {
    return m.role == QLatin1String("assistant") && !hasText(m.error) && m.content.trimmed().isEmpty() &&
           (!m.reasoningContent || m.reasoningContent->trimmed().isEmpty()) && m.toolSteps.isEmpty() &&
           m.attachedFiles.isEmpty() && !hasText(m.hintText) && !m.streaming;
}

QList<ChatMessage> filterEmptyAssistantMessages(const QList<ChatMessage> &messages) {
    QList<ChatMessage> out;
    out.reserve(messages.size());
    for (const ChatMessage &m : messages) {
        if (!isEmptyAssistantMessage(m)) out << m;
    }
    return out;
}

// Compares only id and name, in order; args and results are ignored.
bool toolStepsEqual(const QList<ToolStep> &a, const QList<ToolStep> &b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].id != b[i].id || a[i].name != b[i].name) return false;
    }
    return true;
}

// The error code goes into error, so isEmptyAssistantMessage never drops this bubble.
ChatMessage errorAnswer(const QString &text, const QString &code) {
    ChatMessage answer;
    answer.role = QStringLiteral("assistant");
    answer.content = text;
    answer.error = code;
    return answer;
}

QList<ChatMessage> endStreamingBubble(const ChatMessage &bubble, const QString &text, const QString &code) {
    // A bubble with any body is kept, ended, and followed by the error answer; an empty one is
    // replaced by the error answer alone.
    if (hasBody(bubble)) return {bubble.copyWith({.streaming = false}), errorAnswer(text, code)};
    return {errorAnswer(text, code)};
}

// Takes the last assistant bubble of converted. It returns nothing when that bubble matches the
// nearest non-streaming assistant row in messages (content, reasoning and tool step ids and
// names), or when it has no body at all.
std::optional<ChatMessage> freshAnswer(const QList<ChatMessage> &messages, const QList<ChatMessage> &converted) {
    const ChatMessage *fresh = nullptr;
    for (const ChatMessage &m : converted) {
        if (m.role == QLatin1String("assistant")) fresh = &m;
    }
    if (!fresh) return std::nullopt;
    // Checks from the end, stepping over user and streaming rows, and compares only the first
    // settled assistant row found.
    for (qsizetype i = messages.size() - 1; i >= 0; --i) {
        const ChatMessage &m = messages[i];
        if (m.role != QLatin1String("assistant") || m.streaming) continue;
        if (m.content == fresh->content && m.reasoningContent == fresh->reasoningContent &&
            toolStepsEqual(m.toolSteps, fresh->toolSteps))
            return std::nullopt;
        break;
    }
    if (fresh->content.isEmpty() && !hasText(fresh->reasoningContent) && fresh->toolSteps.isEmpty() &&
        fresh->attachedFiles.isEmpty())
        return std::nullopt;
    return *fresh;
}

// Keeps whichever reasoning already contains the other at its edge, or joins them with a line
// break. "ab" with "abc" gives "abc", "abc" with "bc" gives "abc", and "a" with "b" gives "a\nb".
std::optional<QString> mergeReasoning(const std::optional<QString> &target, const std::optional<QString> &fresh) {
    if (!hasText(fresh)) return target;
    if (!hasText(target)) return fresh;
    if (fresh->startsWith(*target)) return fresh;
    if (target->endsWith(*fresh)) return target;
    return *target + QLatin1Char('\n') + *fresh;
}

ChatMessage mergeBubble(const ChatMessage &target, const ChatMessage &fresh, bool isStreaming) {
    ChatMessage merged = target;
    // Content is taken whole from fresh, except that stepLimitText becomes empty.
    merged.content = fresh.content == stepLimitText() ? QString() : fresh.content;
    merged.reasoningContent = mergeReasoning(target.reasoningContent, fresh.reasoningContent);
    // Checked against the target's own list only: new calls that share an id (or have none) are
    // all new, so they are all added.
    for (const ToolStep &step : fresh.toolSteps) {
        const bool known = std::any_of(target.toolSteps.cbegin(), target.toolSteps.cend(),
                                       [&](const ToolStep &shown) { return shown.id == step.id; });
        // A step whose id is already shown keeps the target's copy, including the target's result.
        if (!known) merged.toolSteps << step;
    }
    for (const AttachedFile &file : fresh.attachedFiles) {
        const bool known = std::any_of(target.attachedFiles.cbegin(), target.attachedFiles.cend(),
                                       [&](const AttachedFile &shown) { return shown.serverPath == file.serverPath; });
        if (!known) merged.attachedFiles << file;
    }
    // The target's time stays when fresh has none.
    if (hasText(fresh.time)) merged.time = fresh.time;
    // Passing false keeps the target's flag rather than clearing it.
    merged.streaming = isStreaming ? true : target.streaming;
    merged.errorMessage.reset();
    return merged;
}

}  // namespace run_transcript
