/*
 * Restores a thread's bubbles in a fixed order of steps: the mode from the local history row, then
 * the cached file, the server's run list, the mode and agent, each run's messages paged backwards,
 * and fallbacks on the thread's messages and state. Restored rows carry send id 0 and are laid
 * before the rows the host keeps for the page's own sends, whose runs are left out. Every await is
 * followed by a RestoreScope::current check, so a thread switch drops late answers. isLoading_ and
 * error_ drive the shown state, and changes to them are followed by notifyChanged.
 */
#include "features/chat/chat_thread_restorer.h"

#include "data/models/json_reader.h"
#include "features/chat/chat_readings.h"
#include "features/chat/chat_run_texts.h"
#include "features/chat/run_transcript.h"
#include "utils/async.h"
#include "utils/coro_guard.h"
#include "utils/logger.h"

#include <QMap>
#include <QRegularExpression>

namespace rt = run_transcript;
using namespace chat_readings;

namespace {

// Uses the record's type and falls back to its role only when type is missing or null, so a record
// with both reports its type.
QString recordKindText(const QJsonObject &record) {
    const QJsonValue type = record.value(QStringLiteral("type"));
    return json::toText(type.isUndefined() || type.isNull() ? record.value(QStringLiteral("role")) : type);
}

// One diagnostic line per message in restore order: position, seq, kind, agent, calls, reasoning.
QString describeOrder(const QList<RunMessage> &ordered) {
    QStringList rows;
    for (qsizetype position = 0; position < ordered.size(); ++position) {
        const QJsonObject &record = ordered[position].content;
        const QJsonValue meta = record.value(QStringLiteral("metadata"));
        const QJsonValue kwargs = record.value(QStringLiteral("additional_kwargs"));
        const QJsonValue reasoning =
            kwargs.isObject() ? kwargs.toObject().value(QStringLiteral("reasoning_content")) : QJsonValue();
        rows << QStringLiteral("#%1 seq=%2 type=%3 agent=%4 tools=%5 reasoning=%6")
                    .arg(position)
                    .arg(ordered[position].seq)
                    .arg(recordKindText(record),
                         meta.isObject() ? json::toText(meta.toObject().value(QStringLiteral("agent_id"))) : QString())
                    .arg(record.value(QStringLiteral("tool_calls")).toArray().size())
                    .arg(reasoning.isString() ? reasoning.toString().size() : 0);
    }
    return rows.join(QStringLiteral("; "));
}

}  // namespace

// A standing scope answers at once. Otherwise the drop is logged only while the scope is alive,
// because the log line reads the host's current thread id through it.
bool RestoreScope::current(bool logDropped) const {
    if (scope.stands()) return true;
    if (logDropped && scope.alive())
        Logger::w(kTag, QStringLiteral("_loadThreadMessages: threadId 已变, 丢弃旧结果 old=%1 new=%2")
                            .arg(threadId, orNull(scope.host()->threadId())));
    return false;
}

// ---- What a restore keeps ----

int ThreadRestorer::restoredRowCount(SendId mark) const {
    // Counts the rows the restore does not keep, which are the restored ones. With 5 rows of which
    // 2 belong to the page's own sends, the result is 3.
    const ChatTranscript &transcript = s_.shownTranscript();
    int count = 0;
    for (int row = 0; row < transcript.size(); ++row) count += !s_.keptByRestore(transcript.sendAt(row), mark);
    return count;
}

// Rebuilds the whole model: restored bubbles first with send id 0, then every kept row in its old
// order with its own send id. For example, 3 restored plus one kept row give sends {0, 0, 0, s}.
void ThreadRestorer::showRestored(const QList<ChatMessage> &restored, SendId mark) {
    QList<ChatMessage> rows = restored;
    // Starts as long as the restored list, so each appended send lines up with its row; a length
    // mismatch would make reset zero every send id.
    std::vector<SendId> sends(size_t(restored.size()), 0);
    ChatTranscript &transcript = s_.shownTranscript();
    for (int row = 0; row < transcript.size(); ++row) {
        const SendId send = transcript.sendAt(row);
        if (!s_.keptByRestore(send, mark)) continue;
        rows << transcript.at(row);
        sends.push_back(send);
    }
    transcript.reset(std::move(rows), std::move(sends));
}

// ---- Restore ----

void ThreadRestorer::expect(bool loading) {
    isLoading_ = loading;
    error_.reset();
}

void ThreadRestorer::retry() {
    error_.reset();
    // Notifies first so the error state clears. The load then shows the loading state unless a
    // cached file is shown.
    s_.notifyChanged();
    detach(load(true));
}

QCoro::Task<> ThreadRestorer::load(bool showLoading) {
    if (!s_.threadId()) {
        Logger::w(kTag, QStringLiteral("_loadThreadMessages: threadId is null"));
        co_return;
    }
    // Bubbles of sends from here on, and of the send being submitted or followed, are the page's own.
    const RestoreScope restore{s_.scope(s_.threadId()), *s_.threadId(), s_.newestSend()};
    Logger::i(kTag, QStringLiteral("开始加载历史消息 threadId=%1 _isLoadingHistory=%2")
                        .arg(restore.threadId, flagText(isLoading_)));
    s_.forgetRestoredAgent();
    s_.settleAgent(std::nullopt);

    // Runs before any await, so the mode is set while the server is still being asked. It is
    // skipped when the inputs already name an agent.
    if (!s_.hasAgentName()) restoreModeFromHistory(restore.threadId);
    const bool cacheShown = showCachedMessages(restore);
    // The loading state is shown only when no cached bubbles are on screen and the caller asked
    // for it.
    if (!cacheShown && showLoading) {
        isLoading_ = true;
        error_.reset();
    }
    s_.notifyChanged();

    try {
        const std::optional<QList<Run>> runs = co_await listRestoreRuns(restore);
        // A listRuns failure arrives as an empty list, so only a dropped restore ends here.
        if (!runs) co_return;
        if (!s_.hasAgentName()) {
            const bool stillCurrent = co_await restoreModeAndAgent(restore, *runs);
            if (!stillCurrent) co_return;
        }
        // With no runs, the thread's messages and state are tried instead, and that path ends the
        // load.
        if (runs->isEmpty()) {
            co_await restoreWithoutRuns(restore);
            co_return;
        }
        const std::optional<QList<RunMessage>> collected = co_await collectRunMessages(restore, *runs);
        if (!collected) co_return;
        // finished ends the load. nothingFound still converts the empty collection, so the page
        // shows only kept rows and the file is written. keepsShown skips the conversion but still
        // checks for a failed run and resumes.
        bool convert = true;
        if (collected->isEmpty()) {
            const FallbackEnd end = co_await restoreFromFallback(restore);
            if (end == FallbackEnd::finished) co_return;
            convert = end == FallbackEnd::nothingFound;
        }
        if (convert) showRestoredRuns(restore, convertRestoredRuns(restore, *collected));
        if (restore.current()) {
            appendFailurePlaceholderIfNeeded(*runs, restore.mark);
            detach(s_.resumeIfNeeded(restore));
        }
    } catch (const std::exception &error) {
        Logger::e(kTag, QStringLiteral("加载历史消息失败"), errorText(error));
        if (!restore.current(false)) co_return;
        isLoading_ = false;
        if (!cacheShown) error_ = QStringLiteral("加载失败: ") + errorText(error);
        s_.notifyChanged();
        detach(s_.resumeIfNeeded(restore));
    }
}

// The first history row with this thread id decides: mode agent or an agent-direct row gives
// agent, and anything else gives professional. The mode is changed only when it differs. With no
// signed-in user or no matching row, the mode stays as it is.
void ThreadRestorer::restoreModeFromHistory(const QString &threadId) {
    // From the history row, before anything is asked of the server; a failure changes nothing.
    try {
        const auto userId = store_->signedInUserId();
        if (!userId || userId->isEmpty()) return;
        for (const HistItem &row : store_->loadHistory(*userId)) {
            if (row.threadId != threadId) continue;
            const ChatMode mode =
                row.mode == QLatin1String("agent") || row.isAgentDirect ? ChatMode::agent : ChatMode::professional;
            if (mode != s_.chatMode()) {
                Logger::i(kTag,
                          QStringLiteral("缓存优先恢复会话模式 threadId=%1 -> %2%3")
                              .arg(threadId, chatModeLabel(mode),
                                   row.isAgentDirect ? QStringLiteral("（智能体直接对话强制 agent）") : QString()));
                s_.restoreChatMode(mode);
            }
            return;
        }
    } catch (const std::exception &) {
    }
}

// Returns false when there is no file, the file is empty or reading throws, so load may show the
// loading state. On a hit, empty assistant answers are filtered out and the kept rows follow the
// cached ones.
bool ThreadRestorer::showCachedMessages(const RestoreScope &restore) {
    try {
        const auto cached = store_->loadMessages(restore.threadId);
        if (!cached || cached->isEmpty()) return false;
        Logger::i(kTag, QStringLiteral("缓存命中，展示 %1 条缓存消息").arg(cached->size()));
        showRestored(rt::filterEmptyAssistantMessages(*cached), restore.mark);
        isLoading_ = false;
        error_.reset();
        s_.notifyChanged();
        s_.scrollToBottom(true);
        return true;
    } catch (const std::exception &error) {
        Logger::e(kTag, QStringLiteral("读取消息缓存失败"), errorText(error));
        return false;
    }
}

// Copies the backend pointer so it stays alive across the suspension. A failed call is logged and
// treated as no runs; nullopt means only that the restore was dropped.
QCoro::Task<std::optional<QList<Run>>> ThreadRestorer::listRestoreRuns(RestoreScope restore) {
    auto backend = backend_;
    QList<Run> runs;
    try {
        runs = co_await backend->listRuns(restore.threadId);
    } catch (const std::exception &error) {
        Logger::e(kTag, QStringLiteral("listRuns 接口调用失败"), errorText(error));
    }
    if (!restore.current()) co_return std::nullopt;
    QStringList ids;
    for (const Run &run : std::as_const(runs)) ids << run.runId;
    Logger::i(kTag, QStringLiteral("[HistLoad] >>> threadId=%1 listRuns 返回 %2 条 runs: %3 ")
                        .arg(restore.threadId)
                        .arg(runs.size())
                        .arg(ids.join(QLatin1Char(','))));
    co_return runs;
}

// Reads taskType from the first listed run: agent or chat decide the mode, and anything else
// leaves it to the thread details. A non-empty agent_name there is restored, and without one the
// thread details are asked. A restored agent name forces agent mode, so taskType chat with an
// agent restored gives agent. Server errors are logged and ignored; false only means dropped.
QCoro::Task<bool> ThreadRestorer::restoreModeAndAgent(RestoreScope restore, QList<Run> runs) {
    auto backend = backend_;
    std::optional<ChatMode> mode;
    if (!runs.isEmpty()) {
        const QJsonObject meta = runs.first().metadata.value_or(QJsonObject());
        const QJsonValue taskType = meta.value(QStringLiteral("taskType"));
        if (taskType == QJsonValue(QStringLiteral("agent")))
            mode = ChatMode::agent;
        else if (taskType == QJsonValue(QStringLiteral("chat")))
            mode = ChatMode::professional;
        const QJsonValue agent = meta.value(QStringLiteral("agent_name"));
        if (agent.isString() && !agent.toString().isEmpty()) s_.restoreAgent(agent.toString());
    }
    if (!mode) {
        try {
            const Thread thread = co_await backend->getThread(restore.threadId);
            if (!restore.current()) co_return false;
            mode = thread.mode() == QLatin1String("agent") ? ChatMode::agent : ChatMode::professional;
        } catch (const std::exception &error) {
            if (!restore.current()) co_return false;
            Logger::w(kTag, QStringLiteral("thread 详情恢复会话模式失败（忽略）: ") + errorText(error));
        }
    }
    if (!s_.restoredAgentName()) {
        try {
            const Thread thread = co_await backend->getThread(restore.threadId);
            if (!restore.current()) co_return false;
            s_.settleAgent(restore.threadId);
            if (const QString name = thread.agentName(); !name.isEmpty()) s_.restoreAgent(name);
        } catch (const std::exception &error) {
            if (!restore.current()) co_return false;
            Logger::w(kTag, QStringLiteral("thread 详情恢复智能体名称失败（忽略）: ") + errorText(error));
        }
    }
    if (mode) {
        const ChatMode next =
            *mode == ChatMode::agent || hasText(s_.restoredAgentName()) ? ChatMode::agent : ChatMode::professional;
        if (next != s_.chatMode()) {
            Logger::i(kTag,
                      QStringLiteral("恢复会话模式 threadId=%1 -> %2%3")
                          .arg(restore.threadId, chatModeLabel(next),
                               s_.restoredAgentName() ? QStringLiteral("（智能体直接对话强制 agent）") : QString()));
            s_.restoreChatMode(next);
            s_.notifyChanged();
        }
    }
    co_return true;
}

// There are three ends. No fallback leaves the shown bubbles and clears loading. A fallback that
// filters to nothing does the same and logs how many restored rows stay. Otherwise the fallback
// replaces the restored rows and is written to the file. Each end hands over to resume unless the
// restore was dropped.
QCoro::Task<> ThreadRestorer::restoreWithoutRuns(RestoreScope restore) {
    Logger::w(kTag, QStringLiteral("listRuns 返回空，降级尝试 getThreadMessages"));
    const auto fallback = co_await tryFallbackMessages(restore);
    if (!restore.current()) co_return;
    const QList<ChatMessage> filled = fallback ? rt::filterEmptyAssistantMessages(*fallback) : QList<ChatMessage>();
    if (!fallback) {
        Logger::w(kTag, QStringLiteral("所有降级方法均返回空，显示空状态 threadId=") + restore.threadId);
        isLoading_ = false;
        s_.notifyChanged();
    } else if (filled.isEmpty()) {
        // Nothing to show: what the file showed stays, and the file keeps it.
        Logger::w(kTag, QStringLiteral("降级结果为空，保留已展示的 %1 条消息").arg(restoredRowCount(restore.mark)));
        isLoading_ = false;
        s_.notifyChanged();
    } else {
        showRestored(filled, restore.mark);
        isLoading_ = false;
        s_.notifyChanged();
        s_.scrollToBottom(true);
        s_.saveTranscript(restore.threadId);
    }
    detach(s_.resumeIfNeeded(restore));
}

// For each run, asks for pages with before set to the smallest seq of the previous page: a first
// page with seqs 40 to 59 and hasMore sets before to 40. A run stops on an empty page, on hasMore
// false, on a failed call (logged, then the next run), or on a page that does not go below before.
// Middleware messages are dropped before keeping and counting.
QCoro::Task<std::optional<QList<RunMessage>>> ThreadRestorer::collectRunMessages(RestoreScope restore,
                                                                                 QList<Run> runs) {
    // Every run's messages, paged backwards from the newest.
    auto backend = backend_;
    QList<RunMessage> all;
    QStringList perRun;
    for (const Run &run : std::as_const(runs)) {
        std::optional<qint64> before;
        bool more = true;
        int count = 0;
        while (more) {
            RunMessagesPageResponse page;
            try {
                page = co_await backend->getRunMessages(restore.threadId, run.runId, before);
            } catch (const std::exception &error) {
                if (!restore.current()) co_return std::nullopt;
                Logger::e(kTag, QStringLiteral("getRunMessages 失败 runId=") + run.runId, errorText(error));
                break;
            }
            if (!restore.current()) co_return std::nullopt;
            if (page.data.isEmpty()) break;
            // The smallest seq comes from the raw page, middleware included, so paging moves on
            // even when every message on a page is dropped.
            qint64 smallest = page.data.first().seq;
            for (const RunMessage &message : std::as_const(page.data)) smallest = std::min(smallest, message.seq);
            // The first page has no before, so this check applies only from the second page on.
            if (before && smallest >= *before) {
                // A server that answers the same page again would be asked forever.
                Logger::w(kTag, QStringLiteral("getRunMessages 分页未前移 runId=%1 before_seq=%2，停止翻页")
                                    .arg(run.runId)
                                    .arg(*before));
                break;
            }
            const QList<RunMessage> kept = rt::dropMiddleware(page.data);
            all += kept;
            count += int(kept.size());
            more = page.hasMore;
            before = smallest;
        }
        perRun << QStringLiteral("%1: %2").arg(run.runId).arg(count);
    }
    Logger::i(kTag, QStringLiteral("[HistLoad] threadId=%1 逐run加载完成: perRun={%2}, allRunMessages共%3条")
                        .arg(restore.threadId, perRun.join(QStringLiteral(", ")))
                        .arg(all.size()));
    if (!restore.current()) co_return std::nullopt;
    co_return all;
}

// When a fallback arrives and restored rows are already shown, for example from the cached file,
// they stay rather than being replaced by a possibly shorter list. Otherwise the fallback is
// shown, and it is written to the file only when it is not empty; either way the restore ends with
// resume. No fallback gives nothingFound when no restored row is shown and keepsShown when some
// are.
QCoro::Task<ThreadRestorer::FallbackEnd> ThreadRestorer::restoreFromFallback(RestoreScope restore) {
    Logger::w(kTag, QStringLiteral("所有 run 的 getRunMessages 均为空，降级尝试 getThreadMessages → getState"));
    const auto fallback = co_await tryFallbackMessages(restore);
    if (!restore.current()) co_return FallbackEnd::finished;
    if (fallback) {
        const QList<ChatMessage> filled = rt::filterEmptyAssistantMessages(*fallback);
        if (restoredRowCount(restore.mark) > 0) {
            Logger::w(kTag, QStringLiteral(
                                "step3.5 兜底路径跳过覆盖：_messages 已有 %1 条历史，兜底只拿到 %2 条，避免历史被吞")
                                .arg(restoredRowCount(restore.mark))
                                .arg(fallback->size()));
        } else {
            showRestored(filled, restore.mark);
            isLoading_ = false;
            s_.notifyChanged();
            s_.scrollToBottom(true);
            if (!filled.isEmpty()) s_.saveTranscript(restore.threadId);
            Logger::w(kTag, QStringLiteral("step3.5 兜底路径首次填充 _messages: %1 条").arg(filled.size()));
        }
        detach(s_.resumeIfNeeded(restore));
        co_return FallbackEnd::finished;
    }
    if (restoredRowCount(restore.mark) == 0) co_return FallbackEnd::nothingFound;
    // What the file showed stays, and the file is not rewritten.
    isLoading_ = false;
    s_.notifyChanged();
    co_return FallbackEnd::keepsShown;
}

// Takes collected by value to remove the page's own runs from it. It then dedupes and sorts stably
// by seq, so equal seqs keep their deduped order, converts, and filters out empty assistant
// answers. For example, seqs 7, 3, 5 become 3, 5, 7.
QList<ChatMessage> ThreadRestorer::convertRestoredRuns(const RestoreScope &restore, QList<RunMessage> collected) const {
    // The runs of the page's own sends are shown by their own bubbles.
    const QSet<QString> ownRuns = s_.runsKeptByRestore(restore.mark);
    if (!ownRuns.isEmpty())
        collected.removeIf([&ownRuns](const RunMessage &message) { return ownRuns.contains(message.runId); });
    const qsizetype collectedCount = collected.size();
    QList<RunMessage> ordered = rt::dedupeRunMessages(collected);
    Logger::i(kTag, QStringLiteral("[HistLoad] threadId=%1 去重: %2 -> %3 条")
                        .arg(restore.threadId)
                        .arg(collectedCount)
                        .arg(ordered.size()));
    // The order relies on the server numbering seq across the whole thread.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const RunMessage &left, const RunMessage &right) { return left.seq < right.seq; });
    Logger::i(kTag, QStringLiteral("[HistLoad] threadId=%1 排序后: %2").arg(restore.threadId, describeOrder(ordered)));

    const QList<ChatMessage> converted = rt::convertRunMessagesToChatMessages(ordered, restore.threadId);
    Logger::i(kTag, QStringLiteral("转换后得到 %1 条 ChatMessage").arg(converted.size()));
    return rt::filterEmptyAssistantMessages(converted);
}

// Does nothing for a dropped restore. Starts attaching report files without waiting, then scrolls,
// logs role counts and the number of assistant answers with tool steps, and writes the transcript
// to the file.
void ThreadRestorer::showRestoredRuns(const RestoreScope &restore, const QList<ChatMessage> &restored) {
    if (!restore.current()) return;
    showRestored(restored, restore.mark);
    isLoading_ = false;
    s_.notifyChanged();
    detach(attachThreadArtifacts(restore, restored));
    s_.scrollToBottom(true);
    Logger::i(kTag, QStringLiteral("_loadThreadMessages 完成，加载了 %1 条消息").arg(restored.size()));
    QMap<QString, int> roles;
    int withSteps = 0;
    for (const ChatMessage &message : restored) {
        roles[message.role] += 1;
        if (isAssistant(message) && !message.toolSteps.isEmpty()) ++withSteps;
    }
    QStringList distribution;
    for (auto it = roles.cbegin(); it != roles.cend(); ++it)
        distribution << QStringLiteral("%1: %2").arg(it.key()).arg(it.value());
    Logger::i(kTag, QStringLiteral("[HistLoad] <<< threadId=%1 最终分布: {%2}, 有toolSteps的AI=%3个")
                        .arg(restore.threadId, distribution.join(QStringLiteral(", ")))
                        .arg(withSteps));
    s_.saveTranscript(restore.threadId);
}

// Tries the thread's messages first and uses them when the page is not empty. An empty page or a
// thrown error moves on to the thread state, whose values.messages object entries are converted
// and other entries skipped. nullopt means the restore was dropped or both sources were empty or
// failed; a non-empty source may still convert to an empty list.
QCoro::Task<std::optional<QList<ChatMessage>>> ThreadRestorer::tryFallbackMessages(RestoreScope restore) {
    const QString threadId = restore.threadId;
    auto backend = backend_;
    auto current = [&] { return restore.current(); };
    try {
        const RunMessagesPageResponse page = co_await backend->getThreadMessages(threadId);
        if (!current()) co_return std::nullopt;
        if (!page.data.isEmpty()) {
            Logger::w(kTag, QStringLiteral("getThreadMessages 降级成功，加载到 %1 条消息").arg(page.data.size()));
            co_return rt::convertRunMessagesToChatMessages(page.data, threadId);
        }
    } catch (const std::exception &error) {
        Logger::e(kTag, QStringLiteral("getThreadMessages 降级失败"), errorText(error));
    }
    if (!current()) co_return std::nullopt;
    Logger::w(kTag, QStringLiteral("getThreadMessages 也为空，降级尝试 getState"));
    try {
        const ThreadState state = co_await backend->getState(threadId);
        if (!current()) co_return std::nullopt;
        const QJsonArray entries = state.values.value(QStringLiteral("messages")).toArray();
        if (!entries.isEmpty()) {
            Logger::w(kTag, QStringLiteral("getState 降级成功，state 中有 %1 条消息").arg(entries.size()));
            QList<RunMessage> list;
            for (const QJsonValue &entry : entries) {
                if (entry.isObject()) list << rt::stateEntryMessage(entry.toObject());
            }
            QList<ChatMessage> converted = rt::convertRunMessagesToChatMessages(list, threadId);
            Logger::w(kTag, QStringLiteral("getState 降级完成，加载了 %1 条 ChatMessage").arg(converted.size()));
            co_return converted;
        }
    } catch (const std::exception &error) {
        Logger::e(kTag, QStringLiteral("getState 降级失败"), errorText(error));
    }
    co_return std::nullopt;
}

// Looks only at runs not started by the page's own sends and picks the newest of them. When it
// failed, an error answer dated by its updatedAt, else its createdAt, is inserted with send id 0
// before the first kept row. This is skipped when the row above is already an assistant answer
// with an error.
void ThreadRestorer::appendFailurePlaceholderIfNeeded(const QList<Run> &listed, SendId mark) {
    // The page's own runs end in their own bubbles.
    const QSet<QString> ownRuns = s_.runsKeptByRestore(mark);
    QList<Run> runs;
    for (const Run &run : listed) {
        if (!ownRuns.contains(run.runId)) runs << run;
    }
    if (runs.isEmpty()) return;
    const Run newest = newestFirst(runs).first();
    if (!rt::isFailedStatus(newest.status)) return;
    // After the restored bubbles, before those of the page's own sends.
    ChatTranscript &transcript = s_.shownTranscript();
    const int kept = transcript.firstRowWhere(
        [this, mark](const ChatMessage &, SendId rowSend) { return s_.keptByRestore(rowSend, mark); });
    // With rows r0, r1 and a kept row at 2, the bubble goes to row 2; with no kept row it is
    // appended.
    const int row = kept < 0 ? transcript.size() : kept;
    if (row > 0 && isAssistant(transcript.at(row - 1)) && hasText(transcript.at(row - 1).error)) return;
    ChatMessage bubble = rt::errorAnswer(chat_texts::runFailureText(newest), chat_texts::kRunError);
    bubble.time = rt::formatMsgTime(newest.updatedAt ? newest.updatedAt : newest.createdAt);
    transcript.insert(row, {bubble}, 0);
    s_.notifyChanged();
    s_.scrollToBottom(false);
}

// Targets the last restored assistant answer, and only when it has no files yet. The artifacts are
// listed through a guard built from the scope's owner and current(), and names ending in a report
// extension, in any case, become files. The row is found again as the last row with send id 0
// still equal to the target, so a changed answer gets nothing. Errors are logged.
QCoro::Task<> ThreadRestorer::attachThreadArtifacts(RestoreScope restore, QList<ChatMessage> restored) {
    const int at = lastIndexWhere(restored, isAssistant);
    if (at < 0 || !restored[at].attachedFiles.isEmpty()) co_return;
    const ChatMessage target = restored[at];
    const QString threadId = restore.threadId;
    auto backend = backend_;
    // \z anchors at the very end of the name, so report.md matches and report.md.bak does not.
    static const QRegularExpression kReportName(QStringLiteral("\\.(md|pdf|html|csv|txt|xlsx|docx|pptx)\\z"),
                                                QRegularExpression::CaseInsensitiveOption);
    CoroGuard guard(restore.scope.owner(), [&restore] { return restore.current(); });
    try {
        const QJsonArray artifacts = co_await guard(backend->listThreadArtifacts(threadId));
        QList<AttachedFile> files;
        for (const QJsonValue &entry : artifacts) {
            const QJsonObject artifact = json::requireObject(entry, QStringLiteral("artifact"));
            const QJsonValue name = artifact.value(QStringLiteral("name"));
            if (!name.isString() || !kReportName.match(name.toString()).hasMatch()) continue;
            const QJsonValue path = artifact.value(QStringLiteral("virtual_path"));
            files << AttachedFile::fromServerPath(path.isString() ? path.toString() : QString(), threadId);
        }
        if (files.isEmpty()) co_return;
        ChatTranscript &transcript = s_.shownTranscript();
        const int row = transcript.lastRowWhere(
            [&target](const ChatMessage &message, SendId rowSend) { return rowSend == 0 && message == target; });
        if (row < 0) co_return;
        transcript.replace(row, transcript.at(row).copyWith({.attachedFiles = target.attachedFiles + files}));
        s_.notifyChanged();
    } catch (const std::exception &error) {
        Logger::w(kTag, QStringLiteral("_attachThreadArtifacts 失败: ") + errorText(error));
    }
}
