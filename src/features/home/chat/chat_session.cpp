/*
 * Drives one chat page's conversation: it submits a question as a run on the chat backend, follows
 * that run by polling until its answer arrives, and rebuilds a thread's history from the local
 * store and then the server, resuming the display of a run that is still active. Every transcript
 * row carries the SendId of the send that added it, or 0 for restored rows, so each later step
 * finds its own placeholder by id even after rows move or are replaced. Each async step records
 * generation_, and for polls a poll id, before it awaits; after the await it checks a QPointer to
 * itself and those values, and drops its result when the page has moved on. start() runs once
 * after construction, and setInputs() then applies each change of the page's inputs.
 */
#include "features/home/chat/chat_session.h"

#include "data/local/cache_event_bus.h"
#include "data/models/json_reader.h"
#include "features/home/chat/chat_run_texts.h"
#include "features/home/chat/run_transcript.h"
#include "utils/async.h"
#include "utils/clock.h"
#include "utils/logger.h"

#include <QGuiApplication>
#include <QMap>
#include <QRegularExpression>
#include <algorithm>

namespace rt = run_transcript;

namespace {

// Tag passed to every Logger call that takes one in this file.
const QString kTag = QStringLiteral("ChatPage");

// Exception messages are read as UTF-8 and used both in log lines and in the visible load error
// text.
QString errText(const std::exception &e) {
    return QString::fromUtf8(e.what());
}
// A missing id is written as the word null, so log lines show absent thread and run ids instead of
// an empty gap.
QString orNull(const std::optional<QString> &s) {
    return s ? *s : QStringLiteral("null");
}
// An absent text and an empty one count the same; prompts, hints, reasoning, errors and agent
// names are all tested this way.
bool hasText(const std::optional<QString> &s) {
    return s && !s->isEmpty();
}
QString flag(bool b) {
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

// A message has a body when any of text, reasoning, tool steps or attached files is present; a
// placeholder without one still gets the background hint, and a resumed run reuses only an answer
// that has one.
bool hasBody(const ChatMessage &m) {
    return !m.content.isEmpty() || hasText(m.reasoningContent) || !m.toolSteps.isEmpty() || !m.attachedFiles.isEmpty();
}

bool isAssistant(const ChatMessage &m) {
    return m.role == QLatin1String("assistant");
}

// Scans from the end and returns the first hit, so for [user, assistant, user] with a user test
// the result is 2; -1 on an empty list or when nothing matches.
int lastIndexWhere(const QList<ChatMessage> &list, const std::function<bool(const ChatMessage &)> &pred) {
    for (qsizetype i = list.size() - 1; i >= 0; --i) {
        if (pred(list[i])) return int(i);
    }
    return -1;
}

// Newest first by the creation time text; a run without one counts as "".
QList<Run> newestFirst(QList<Run> runs) {
    // Compares the creation texts as plain strings, descending; stable_sort keeps the listed order
    // among runs whose texts are equal, so the pick made by callers with first() is repeatable.
    std::stable_sort(runs.begin(), runs.end(), [](const Run &a, const Run &b) {
        return a.createdAt.value_or(QString()) > b.createdAt.value_or(QString());
    });
    return runs;
}

// Keeps every message whose streaming flag is off, in the original order.
QList<ChatMessage> withoutStreaming(const QList<ChatMessage> &list) {
    QList<ChatMessage> out;
    for (const ChatMessage &m : list) {
        if (!m.streaming) out << m;
    }
    return out;
}

// Prefers the record's type and falls back to its role when type is missing or null; used only to
// build the restore log line.
QString recordKindText(const QJsonObject &r) {
    const QJsonValue type = r.value(QStringLiteral("type"));
    return json::toText(type.isUndefined() || type.isNull() ? r.value(QStringLiteral("role")) : type);
}

}  // namespace

// Missing backend, store and timers are replaced by defaults here, so the rest of the class uses
// them without null checks; the callback members of deps_ stay optional and are tested at each
// call.
ChatSession::ChatSession(ChatPageInputs inputs, ChatSessionDeps deps, QObject *parent)
    : QObject(parent), inputs_(std::move(inputs)), deps_(std::move(deps)) {
    if (!deps_.backend) deps_.backend = std::make_shared<RestChatBackend>();
    if (!deps_.store) deps_.store = std::make_shared<ChatStore>();
    if (!deps_.timers) deps_.timers = std::make_shared<ChatTimers>();
}

// The timers are dropped explicitly; their callbacks capture this and call into the session.
ChatSession::~ChatSession() {
    // Teardown: the run goes on on the server; its answer shows at the next restore.
    pollTimer_.reset();
    hintTimer_.reset();
    creditTimers_.clear();
}

// Local wall time as 24-hour hours and minutes with leading zeros, for example 09:05; stamped on
// each user message.
QString ChatSession::formatNow() {
    return Clock::nowLocal().toString(QStringLiteral("HH:mm"));
}

// Only a request: the view scrolls. Restores pass again as true, single sends and answers use the
// default.
void ChatSession::scrollToBottom(bool again) {
    Q_EMIT scrollToBottomRequested(again);
}

// The optional callback is told first, then the signal goes out; sendMessage also copies the
// callback so it can clear the busy state after the session is gone.
void ChatSession::setModelRunning(bool running) {
    if (deps_.setModelRunning) deps_.setModelRunning(running);
    Q_EMIT modelRunningChanged(running);
}

// An equal text emits nothing, so a view that writes the received text back into the session does
// not loop.
void ChatSession::setInputText(const QString &text) {
    if (inputText_ == text) return;
    inputText_ = text;
    Q_EMIT inputTextChanged(text);
}

// Mode changes through this setter emit changed(); several methods here assign chatMode_ directly
// and emit changed() themselves later.
void ChatSession::setChatMode(ChatMode mode) {
    if (chatMode_ == mode) return;
    chatMode_ = mode;
    Q_EMIT changed();
}

// ---- Page creation and new inputs ----

void ChatSession::start() {
    // Runs once; a second call returns. The thread id is copied from the inputs before the history
    // load, because loadThreadMessages returns at once when threadId_ is empty.
    if (started_) return;
    started_ = true;
    // Application state is followed only when deps ask for it and a QGuiApplication exists; the
    // handler refreshes a resumed run when the window becomes active.
    if (deps_.followApplicationState && qGuiApp)
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &ChatSession::handleApplicationState);
    Logger::i(kTag, QStringLiteral("initState activeThreadId=") + orNull(inputs_.activeThreadId));
    threadId_ = inputs_.activeThreadId;
    // An agent entry forces agent mode before the load, and the load leaves the mode alone because
    // it restores a mode only when hasAgentName() is false.
    if (hasAgentName()) chatMode_ = ChatMode::agent;
    if (threadId_) {
        // Set before the load begins, so the first changed() below already shows the loading
        // state.
        isLoadingHistory_ = true;
        detach(loadThreadMessages());
    }
    // The agent's default prompt is looked up in the cached agents only when the inputs carry
    // none; a failed lookup gives none and the field stays unset.
    if (hasAgentName() && !hasText(inputs_.agentDefaultPrompt)) {
        const auto prompt = resolveAgentDefaultPrompt(*inputs_.agentName);
        if (hasText(prompt) && prompt != resolvedDefaultPrompt_) resolvedDefaultPrompt_ = prompt;
    }
    detach(loadModels());
    // A cleared cache empties the model list at once and loads it again; the connection uses this
    // as its context, so it ends with the session.
    connect(&CacheEventBus::instance(), &CacheEventBus::cacheCleared, this, [this] {
        Logger::i(kTag, QStringLiteral("收到缓存清除事件，清空模型列表并重新加载"));
        models_.clear();
        Q_EMIT changed();
        detach(loadModels());
    });
    // The prompt is also remembered as prefilledPrompt_, so a later switch of thread or agent can
    // clear it if the user has not edited it.
    if (hasText(inputs_.initialPrompt)) {
        setInputText(*inputs_.initialPrompt);
        prefilledPrompt_ = inputs_.initialPrompt;
        Q_EMIT focusInputRequested();
    }
    Q_EMIT changed();
}

// Applies the difference between the old and the new inputs. The order matters: the prompt is
// placed first, because the stale-prompt check further down must know whether this update placed
// one; mode changes come after the thread switch so they see the final thread id.
void ChatSession::setInputs(const ChatPageInputs &next) {
    const ChatPageInputs old = inputs_;
    inputs_ = next;

    // Only a non-empty prompt that differs from the previous one is placed, so handing in the same
    // inputs again never overwrites what the user typed.
    const bool promptPlaced = hasText(next.initialPrompt) && next.initialPrompt != old.initialPrompt;
    if (promptPlaced) {
        setInputText(*next.initialPrompt);
        prefilledPrompt_ = next.initialPrompt;
        Q_EMIT focusInputRequested();
    }

    const bool threadChanged = next.activeThreadId != old.activeThreadId;
    if (threadChanged) {
        Logger::i(kTag, QStringLiteral("activeThreadId 变化 old=%1 new=%2 _isStreaming=%3 _isLoadingHistory=%4")
                            .arg(orNull(old.activeThreadId), orNull(next.activeThreadId), flag(isStreaming_),
                                 flag(isLoadingHistory_)));
        // An id equal to threadId_ comes from this page's own send: sendMessage sets threadId_
        // before it emits threadCreated, so the transcript and the poll are kept.
        if (next.activeThreadId != threadId_) {
            // Switching away during a submission stops following it here; the run is not cancelled
            // on the server.
            if (isStreaming_) {
                Logger::w(kTag,
                          QStringLiteral("切换会话，停止轮询 (runId=%1)，后端 run 继续后台执行").arg(orNull(runId_)));
                pollTimer_.reset();
                isStreaming_ = false;
                runId_.reset();
                setModelRunning(false);
            }
            // Everything still under way for the old thread is dropped when it comes back.
            ++generation_;
            // A resumed run of the old thread is forgotten, so a window activation cannot refresh
            // it on the new page.
            resumeRunId_.reset();
            isRefreshingActiveRun_ = false;
            threadId_ = next.activeThreadId;
            // Every row, with its send tag, is dropped, and runOfSend_ with it, so no send of the
            // old thread is kept by the new thread's restore.
            transcript_.reset({});
            runOfSend_.clear();
            loadError_.reset();
            // Only a thread that has an id is loaded; a blank new chat shows no loading state.
            isLoadingHistory_ = next.activeThreadId.has_value();
            restoredAgentName_.reset();
            restoredAgentDisplayName_.reset();
            restoredAgentDefaultPrompt_.reset();
            Q_EMIT changed();
            // A blank new chat loads nothing; a chosen thread loads its history in the background.
            if (next.activeThreadId && !isStreaming_) detach(loadThreadMessages());
        } else {
            Logger::w(kTag, QStringLiteral(
                                "onThreadCreated 回调更新 activeThreadId，保留消息列表（_isStreaming=%1, 消息数=%2）")
                                .arg(flag(isStreaming_))
                                .arg(transcript_.size()));
        }
    }

    const bool agentChanged = next.agentName != old.agentName;
    // Example: opening an agent from the list while in quick mode switches to agent mode, whatever
    // the thread.
    if (hasText(next.agentName) && agentChanged && chatMode_ != ChatMode::agent) {
        Logger::i(kTag, QStringLiteral("切到智能体入口 agentName=%1，强制切换为深度(agent)模式").arg(*next.agentName));
        chatMode_ = ChatMode::agent;
    }
    // Example: leaving a thread for a blank chat with no agent and no thread id sets quick
    // (professional) mode, even if the last thread was in agent mode.
    if (!next.agentName && !next.activeThreadId && (agentChanged || threadChanged) &&
        chatMode_ != ChatMode::professional) {
        Logger::i(kTag, QStringLiteral("切到新对话，重置为速答模式"));
        chatMode_ = ChatMode::professional;
    }
    // Only an earlier prompt is stale: the one this update placed (a new chat about a stock, opened
    // from another thread) stays.
    if ((agentChanged || threadChanged) && !promptPlaced && hasText(prefilledPrompt_) &&
        inputText_.trimmed() == prefilledPrompt_->trimmed()) {
        // Example: the page prefilled a question and the user only added a space; after a switch
        // of thread the trimmed texts still match, so the box empties. Any real edit keeps it.
        setInputText(QString());
        prefilledPrompt_.reset();
    }
    // A new agent gets its default prompt from the cache unless the inputs carry one; leaving the
    // agent, or an explicit prompt, clears the resolved one.
    if (agentChanged) {
        if (hasText(next.agentName) && !hasText(next.agentDefaultPrompt)) {
            const auto prompt = resolveAgentDefaultPrompt(*next.agentName);
            if (prompt != resolvedDefaultPrompt_) resolvedDefaultPrompt_ = prompt;
        } else {
            resolvedDefaultPrompt_.reset();
        }
    }
    Q_EMIT changed();
}

// Acts only when the window becomes active, a resumed run is shown, a thread is open, no refresh
// is under way and no send is being submitted; then it refreshes that run once.
void ChatSession::handleApplicationState(Qt::ApplicationState state) {
    if (state != Qt::ApplicationActive) return;
    if (!resumeRunId_ || !threadId_ || isRefreshingActiveRun_ || isStreaming_) return;
    Logger::i(kTag, QStringLiteral("窗口恢复可见，触发历史活跃 run 一次性刷新 runId=%1").arg(*resumeRunId_));
    detach(refreshActiveRun());
}

// ---- Models ----

QCoro::Task<> ChatSession::loadModels() {
    // The cached list is shown first and the server's list replaces it. store and backend are held
    // in locals so they stay alive across the await even if the session is destroyed, which self
    // detects after it.
    QPointer<ChatSession> self(this);
    auto store = deps_.store;
    auto backend = deps_.backend;
    try {
        const QList<ModelInfo> cached = store->loadModels();
        if (!cached.isEmpty()) {
            models_ = cached;
            // A first model is chosen only when none is selected yet, so a user's choice survives
            // both the cached and the server list.
            if (!selectedModelName_) selectedModelName_ = cached.first().name;
            Q_EMIT changed();
        }
    } catch (const std::exception &e) {
        Logger::w(kTag, QStringLiteral("加载缓存的模型列表失败: ") + errText(e));
    }
    try {
        const ModelsResponse answer = co_await backend->listModels();
        if (!self) co_return;
        // The server list replaces the current one even when empty, but an empty list is neither
        // chosen from nor written to the store, so the store keeps the last non-empty list.
        models_ = answer.models;
        if (!selectedModelName_ && !models_.isEmpty()) selectedModelName_ = models_.first().name;
        if (!models_.isEmpty()) store->saveModels(models_);
        Q_EMIT changed();
    } catch (const std::exception &e) {
        Logger::e(kTag, QStringLiteral("加载模型失败"), errText(e));
    }
}

// ---- Send, stop, retry ----

json::ObjectWriter ChatSession::runContext(bool agent, const QString &threadId,
                                           const std::optional<QString> &agentName) const {
    // Agent mode turns thinking, plan mode and subagents on with effort 1.0 and task type agent;
    // quick mode sends them all off with 0.0 and chat. Model and agent name are added only when
    // known.
    json::ObjectWriter context;
    context.add(u"thinking_enabled", agent)
        .add(u"is_plan_mode", agent)
        .add(u"subagent_enabled", agent)
        .add(u"reasoning_effort", agent ? 1.0 : 0.0)
        .add(u"task_type", agent ? QStringLiteral("agent") : QStringLiteral("chat"))
        .add(u"thread_id", threadId);
    if (selectedModelName_) context.add(u"model_name", *selectedModelName_);
    if (agentName) context.add(u"agent_name", *agentName);
    return context;
}

QCoro::Task<> ChatSession::sendMessage(QString text) {
    // Ignored while a send is being submitted or for an empty text. Stages: drop a resumed run,
    // check credit, add the question and a placeholder, create the thread if needed, start the
    // run, start polling; after each await the send checks whether the result is still its own.
    if (isStreaming_ || text.isEmpty()) co_return;
    QPointer<ChatSession> self(this);
    // Both are copied so the branches taken after the session is destroyed can still clear the
    // busy state.
    auto backend = deps_.backend;
    const auto setRunning = deps_.setModelRunning;

    // A new send ends the display of a resumed run: its placeholder is removed and resumeRunId_ is
    // cleared, so neither a window activation nor a refresh touches it again.
    if (resumeRunId_) {
        resumeRunId_.reset();
        transcript_.removeIf([](const ChatMessage &m, SendId) { return m.streaming && m.isResumePlaceholder; });
        Q_EMIT changed();
    }

    // A critical status stops the send before any row is added; a warning only shows a snackbar
    // and the send goes on.
    const CreditGate gate = deps_.creditStatus ? deps_.creditStatus() : CreditGate{};
    if (gate.status == QLatin1String("critical")) {
        Q_EMIT creditExhaustedDialogRequested(gate.message);
        co_return;
    }
    if (gate.status == QLatin1String("warning"))
        Q_EMIT rechargeSnackbarRequested(gate.message.isEmpty() ? QStringLiteral("余额不足，建议充值") : gate.message);

    ChatMessage user;
    user.role = QStringLiteral("user");
    user.content = text;
    user.time = formatNow();
    ChatMessage placeholder;
    placeholder.role = QStringLiteral("assistant");
    placeholder.streaming = true;
    // Both rows carry this send id; every later step finds this send's placeholder by it, even
    // after other rows were inserted or removed.
    const SendId send = ++sendSeq_;
    transcript_.append(user, send);
    transcript_.append(placeholder, send);
    // Blocks new sends until the final step below clears it.
    isStreaming_ = true;
    Q_EMIT changed();
    scrollToBottom();
    setModelRunning(true);

    const quint64 gen = generation_;
    // The thread the send began in; replaced by the new thread's id when one is created for it.
    std::optional<QString> origin = threadId_;
    // Read once: the thread's metadata, the run's context and its metadata always agree, whatever
    // the mode or the inputs become while the requests are under way.
    const ChatMode mode = chatMode_;
    const bool agent = mode == ChatMode::agent;
    // Only agent mode names the lead agent as assistant; quick mode sends none.
    const std::optional<QString> assistantId = agent ? std::optional<QString>(kLeadAgent) : std::nullopt;
    const std::optional<QString> agentName = hasAgentName() ? inputs_.agentName : std::nullopt;
    const QString taskType = agent ? QStringLiteral("agent") : QStringLiteral("chat");

    try {
        if (threadId_) {
            Logger::w(kTag, QStringLiteral("_sendMessage: 复用已有线程 threadId=") + *threadId_);
        } else {
            Logger::w(kTag, QStringLiteral("_sendMessage: 首次发送，创建线程..."));
            json::ObjectWriter metadata;
            metadata.add(u"title", chat_texts::threadTitle(text)).add(u"taskType", taskType);
            if (agentName) metadata.add(u"agent_name", *agentName);
            const Thread thread = co_await backend->createThread(assistantId, metadata);
            // The session is gone: only the copied callback can still clear the busy state.
            if (!self) {
                if (setRunning) setRunning(false);
                co_return;
            }
            if (generation_ != gen) {
                // The user left this new chat: the thread stays empty on the server.
                Logger::w(kTag, QStringLiteral("_sendMessage: 会话已切换，丢弃新建线程 threadId=") + thread.threadId);
            } else {
                // threadId_ is set before the signal, so when the page feeds the new id back
                // through setInputs it equals threadId_ and the transcript is kept.
                threadId_ = thread.threadId;
                origin = thread.threadId;
                Q_EMIT threadCreated(thread.threadId);
                Logger::w(kTag, QStringLiteral("_sendMessage: 线程已创建 threadId=") + thread.threadId);
            }
        }
        // With the generation unchanged, threadId_ was set either before the send or just above,
        // so it has a value here.
        if (self && generation_ == gen) {
            const QString threadId = *threadId_;
            const json::ObjectWriter context = runContext(agent, threadId, agentName);
            Logger::f(QStringLiteral("[SEND] agentName=%1 mode=%2 context=%3")
                          .arg(orNull(agentName), chatModeName(mode), QString::fromUtf8(context.bytes())));
            // The input is one human message whose content is a list holding one text part with
            // the question.
            json::ObjectWriter part;
            part.add(u"type", QStringLiteral("text")).add(u"text", text);
            json::ObjectWriter human;
            human.add(u"type", QStringLiteral("human")).add(u"content", json::ArrayWriter().append(part));
            json::ObjectWriter input;
            input.add(u"messages", json::ArrayWriter().append(human));
            json::ObjectWriter metadata;
            metadata.add(u"taskType", taskType);
            if (agentName) metadata.add(u"agent_name", *agentName);
            Logger::w(kTag, QStringLiteral("非流式提交运行 threadId=") + orNull(origin));

            const QString runId = co_await backend->startRun(threadId, assistantId, context, input, metadata);
            if (!self) {
                if (setRunning) setRunning(false);
                co_return;
            }
            // The run is accepted on the server but the page shows another thread now; its result
            // appears there at the next restore.
            if (generation_ != gen || threadId_ != origin) {
                Logger::w(kTag, QStringLiteral("运行已提交但会话已切换，丢弃 runId=") + runId);
            } else if (sendSeq_ != send) {
                // Stopped during its submission, and a newer send owns the run id and the poll by now.
                runOfSend_.insert(send, runId);
                Logger::w(kTag, QStringLiteral("已停止的发送稍后被接受，不接管较新的运行 runId=") + runId);
            } else {
                // Only the newest send takes runId_, which stopStreaming cancels, and the poll.
                runId_ = runId;
                runOfSend_.insert(send, runId);
                Logger::w(kTag, QStringLiteral("运行已提交 runId=") + runId);
                Q_EMIT runSubmitted();
                if (self && generation_ == gen) {
                    // From here the poll follows the run; the final step clears isStreaming_, so a
                    // new question can be sent while this run's placeholder still spins.
                    setModelRunning(false);
                    startPollRunResult(threadId, runId, origin, send);
                }
            }
        }
    } catch (const std::exception &e) {
        if (self) {
            // A failure is shown only when the send still owns the page: same generation, same
            // thread, and no newer send since.
            if (generation_ != gen || (origin && threadId_ != origin)) {
                Logger::w(kTag, QStringLiteral("提交运行失败，但会话已切换，丢弃: ") + errText(e));
            } else if (sendSeq_ != send) {
                // Stopped during its submission: the newer send's bubbles and busy flag are not its own.
                Logger::w(kTag, QStringLiteral("已停止的发送稍后失败，丢弃: ") + errText(e));
            } else {
                Logger::e(kTag, QStringLiteral("提交运行失败"), errText(e), Logger::currentStack());
                handleSubmitFailure(e, send);
            }
        }
    }

    // Final step, always. A later send (after a stop or a thread switch) owns the flags by now.
    if (!self) {
        if (setRunning) setRunning(false);
        co_return;
    }
    // A newer send has run its own setup by now; this send must not clear its flags.
    if (sendSeq_ != send) co_return;
    setModelRunning(false);
    if (isStreaming_) {
        isStreaming_ = false;
        Q_EMIT changed();
    }
}

void ChatSession::handleSubmitFailure(const std::exception &error, SendId send) {
    // The error text and code are chosen from the exception by chat_texts.
    const chat_texts::SubmitFailure failure = chat_texts::describeSubmitFailure(error);
    // The send's placeholder becomes the error answer, right after its question. The other spinners
    // go, except the placeholder of a run still being followed: its answer is still to come.
    const ChatMessage answer = rt::errorAnswer(failure.detail, failure.code);
    const int own = transcript_.placeholderRowOf(send);
    if (own >= 0)
        transcript_.replace(own, answer);
    else
        transcript_.append(answer, send);
    // A followed value of 0 means no run is being polled, so every spinner goes. Example: send 3
    // fails while send 2's run is polled; send 3's row becomes the error answer, send 2's
    // placeholder keeps spinning, any other spinner is removed.
    const SendId followed = followedSend();
    transcript_.removeIf([followed](const ChatMessage &m, SendId rowSend) {
        return m.streaming && (followed == 0 || rowSend != followed);
    });
    isStreaming_ = false;
    Q_EMIT changed();
    // Credit account and status are fetched again after every submission failure.
    if (deps_.fetchCreditAccount) deps_.fetchCreditAccount();
    if (deps_.fetchCreditStatus) deps_.fetchCreditStatus();
}

// Cancels the current run on the server, ends the poll, turns a partly answered bubble into a
// cancelled answer and removes every spinner.
void ChatSession::stopStreaming() {
    if (runId_ && threadId_) {
        auto backend = deps_.backend;
        // The coroutine lambda captures nothing and takes its arguments by value, so they are
        // copied into its frame and outlive this call; a failed cancel is only logged.
        detach([](std::shared_ptr<ChatBackend> backend, QString threadId, QString runId) -> QCoro::Task<> {
            try {
                co_await backend->cancelRun(threadId, runId);
            } catch (const std::exception &e) {
                Logger::w(kTag, QStringLiteral("取消运行失败 runId=%1: %2").arg(runId, errText(e)));
            }
        }(backend, *threadId_, *runId_));
    }
    // The poll of the last run is abandoned: a tick still under way changes nothing.
    pollTimer_.reset();
    hintTimer_.reset();
    poll_.reset();

    // Example: the last row is a streaming assistant with half an answer; it stays as a cancelled
    // answer with the stopped text and its tool steps cleared. An empty placeholder is removed
    // with the other spinners below.
    const int last = transcript_.size() - 1;
    if (last >= 0) {
        const ChatMessage &tail = transcript_.at(last);
        if (tail.streaming && isAssistant(tail) &&
            (!tail.content.isEmpty() || hasText(tail.reasoningContent) || !tail.attachedFiles.isEmpty())) {
            transcript_.replace(last, tail.copyWith({.error = chat_texts::kTaskCancelled,
                                                     .errorMessage = chat_texts::stopped(),
                                                     .streaming = false,
                                                     .toolSteps = QList<ToolStep>()}));
        }
    }
    transcript_.removeIf([](const ChatMessage &m, SendId) { return m.streaming; });
    isStreaming_ = false;
    Q_EMIT changed();
    if (deps_.fetchCreditAccount) deps_.fetchCreditAccount();
    if (deps_.fetchCreditStatus) deps_.fetchCreditStatus();
}

// Finds the last question and, when an assistant row comes after it, removes that row and every
// row after it, then sends the question's text again. Example: [u1, a1, u2, a2] gives question 2
// and answer 3, so one row is removed.
QCoro::Task<> ChatSession::regenerate() {
    const QList<ChatMessage> &shown = transcript_.messages();
    const int question = lastIndexWhere(shown, [](const ChatMessage &m) { return m.role == QLatin1String("user"); });
    if (question < 0) co_return;
    const QString prompt = shown[question].content;
    const int answer = lastIndexWhere(shown, isAssistant);
    if (question < answer) {
        transcript_.remove(answer, transcript_.size() - answer);
        Q_EMIT changed();
    }
    co_await sendMessage(prompt);
}

// ---- Poll ----

bool ChatSession::pollCurrent(quint64 pollId) const {
    return poll_ && poll_->id == pollId;
}

void ChatSession::endPoll() {
    pollTimer_.reset();
    hintTimer_.reset();
    poll_.reset();
}

// Resets the per-run state before the new poll: the seen message keys, the error count and the
// start time used by the give-up check. The Poll record keeps the generation and the send's origin
// thread so each tick can tell whether the page moved on.
void ChatSession::startPollRunResult(const QString &threadId, const QString &runId,
                                     const std::optional<QString> &originThreadId, SendId send) {
    pollTimer_.reset();
    hintTimer_.reset();
    seenRunMessageKeys_.clear();
    pollErrorCount_ = 0;
    pollStartedAtMs_ = Clock::nowMs();
    const quint64 id = ++pollSeq_;
    poll_ = Poll{id, generation_, threadId, runId, originThreadId, send, false};
    hintTimer_ = deps_.timers->start(hintDelay, false, [this, id] { hintStep(id); });
    pollTimer_ = deps_.timers->start(pollInterval, true, [this, id] { onPollTimer(id); });
}

// Only in agent mode, only for the current poll on the same generation, and only while the
// followed send's placeholder still has no body; the placeholder then shows the background hint
// instead of a bare spinner.
void ChatSession::hintStep(quint64 pollId) {
    if (!pollCurrent(pollId) || poll_->generation != generation_ || !agentMode()) return;
    // Only the placeholder of the run being followed, never that of a send still being submitted.
    const int row = transcript_.placeholderRowOf(poll_->send);
    if (row < 0 || hasBody(transcript_.at(row))) return;
    transcript_.replace(row, transcript_.at(row).copyWith({.hintText = chat_texts::backgroundHint()}));
    Q_EMIT changed();
}

void ChatSession::onPollTimer(quint64 pollId) {
    // Stale timer callbacks of an ended poll return here without doing anything.
    if (!pollCurrent(pollId)) return;
    // Ticks never overlap: one still waiting for the network lets this one pass.
    if (poll_->tickRunning) {
        Logger::i(kTag, QStringLiteral("[INC-POLL] 上一次轮询尚未结束，跳过本次 run=") + poll_->runId);
        return;
    }
    detach(pollTick(pollId));
}

// The poll is copied before any await because poll_ may be reset or replaced meanwhile; later
// checks compare against the copy.
QCoro::Task<> ChatSession::pollTick(quint64 pollId) {
    QPointer<ChatSession> self(this);
    auto backend = deps_.backend;
    const Poll poll = *poll_;

    // The page shows another thread: this poll ends here without touching anything.
    if (threadId_ != poll.threadId || generation_ != poll.generation ||
        (poll.originThreadId && threadId_ != poll.originThreadId)) {
        // The page shows another thread: this poll ends here without touching anything.
        pollTimer_.reset();
        hintTimer_.reset();
        poll_.reset();
        co_return;
    }
    // The time is measured from startPollRunResult; after pollGiveUp the run is given up even if
    // the server still reports it running.
    if (pollStartedAtMs_ && Clock::nowMs() - *pollStartedAtMs_ >= pollGiveUp.count()) {
        Logger::w(kTag, QStringLiteral("轮询超时 300s，停止轮询 threadId=") + poll.threadId);
        giveUpEnd(poll, chat_texts::kPollTimeout);
        co_return;
    }

    // Marks a tick as under way, so the next timer tick is skipped until this one is done.
    poll_->tickRunning = true;
    // Re-checked after each await: session alive, same poll, same generation and same thread.
    auto following = [&] {
        return self && pollCurrent(pollId) && generation_ == poll.generation && threadId_ == poll.threadId;
    };
    try {
        const QList<Run> runs = co_await backend->listRuns(poll.threadId);
        if (following()) {
            // A good list resets the error count. A run that is not in the list changes nothing,
            // and the next tick asks again.
            pollErrorCount_ = 0;
            const auto it =
                std::find_if(runs.cbegin(), runs.cend(), [&](const Run &r) { return r.runId == poll.runId; });
            if (it != runs.cend()) {
                const Run run = *it;
                Logger::f(QStringLiteral("[INC-POLL] tick run=%1 status=%2").arg(poll.runId, run.status));
                // Finished runs load their answers, failed runs end their placeholder, and a run
                // still going merges its latest progress into the placeholder.
                if (rt::isFinishedStatus(run.status)) {
                    co_await completionEnd(poll, run.status);
                } else if (rt::isFailedStatus(run.status)) {
                    failureEnd(poll, run.status);
                } else {
                    co_await loadIncrementalRunMessages(poll.threadId, poll.runId, poll.send);
                }
            }
        }
    } catch (const std::exception &e) {
        if (following()) {
            Logger::e(kTag, QStringLiteral("轮询运行结果失败"), errText(e));
            // Errors count only in a row. The poll gives up on the failure that takes the count
            // past kMaxPollErrors.
            ++pollErrorCount_;
            if (pollErrorCount_ > kMaxPollErrors) giveUpEnd(poll, chat_texts::kPollError);
        }
    }
    // The flag is cleared only if this poll is still current; an ended poll has no record left to
    // clear.
    if (self && pollCurrent(pollId)) poll_->tickRunning = false;
}

// poll and status are taken by value, so the coroutine owns copies. endPoll runs first, so no
// other tick starts while the answers load.
QCoro::Task<> ChatSession::completionEnd(Poll poll, QString status) {
    QPointer<ChatSession> self(this);
    auto backend = deps_.backend;
    endPoll();
    Logger::w(kTag, QStringLiteral("运行完成: status=%1 runId=%2").arg(status, poll.runId));

    // Still this poll's page: same thread, and no newer run of this page is being followed.
    auto current = [&] {
        // pollSeq_ equal to the poll's id also rules out a newer run of this page being followed
        // by now.
        return self && generation_ == poll.generation && threadId_ == poll.threadId && pollSeq_ == poll.id;
    };
    bool success = false;
    try {
        const RunMessagesPageResponse page = co_await backend->getRunMessages(poll.threadId, poll.runId, std::nullopt);
        if (current() && !page.data.isEmpty()) {
            const QList<RunMessage> kept = rt::dropMiddleware(page.data);
            if (!kept.isEmpty()) {
                const QList<ChatMessage> converted = rt::convertRunMessagesToChatMessages(kept, poll.threadId);
                if (!converted.isEmpty()) {
                    // The hint of this run's placeholder, else of any spinner but a submitting send's.
                    std::optional<QString> hint;
                    // Example: the run's own placeholder shows the background hint, so every
                    // answer keeps that hint; if that placeholder is gone, the hint comes from the
                    // first other hinted spinner that is not the submitting send's.
                    const SendId submitting = submittingSend();
                    const int own = transcript_.placeholderRowOf(poll.send);
                    if (own >= 0) {
                        hint = transcript_.at(own).hintText;
                    } else {
                        const int row = transcript_.firstRowWhere([submitting](const ChatMessage &m, SendId rowSend) {
                            return m.streaming && hasText(m.hintText) && (submitting == 0 || rowSend != submitting);
                        });
                        if (row >= 0) hint = transcript_.at(row).hintText;
                    }
                    if (!hasText(hint)) hint.reset();
                    QList<ChatMessage> answers;
                    for (const ChatMessage &m : converted) {
                        // Only assistant messages are taken; the question is already in the
                        // transcript as the send's user row.
                        if (isAssistant(m)) answers << (hint ? m.copyWith({.hintText = hint}) : m);
                    }
                    if (!answers.isEmpty()) {
                        showRunAnswers(poll.send, answers);
                        scrollToBottom();
                        success = true;
                    }
                    saveTranscript(poll.threadId);
                }
            }
        }
    } catch (const std::exception &e) {
        Logger::e(kTag, QStringLiteral("直接加载 run 消息失败"), errText(e));
    }
    // The page moved on: nothing is shown, but the delayed credit refresh is still scheduled.
    if (!current()) {
        if (self) onRunFinish();
        co_return;
    }
    if (!success) {
        if (isStreaming_) {
            // While a newer send is being submitted, the full reload is skipped; it would put
            // history back under that send's bubbles.
            Logger::w(kTag, QStringLiteral("轮询: getRunMessages 无数据但 _isStreaming=true，跳过 _loadThreadMessages "
                                           "兜底避免闪回历史 reportId=") +
                                poll.runId);
        } else {
            // The reload keeps rows of sends after this mark and of any send being submitted or
            // followed; other spinners and empty assistant rows are removed afterwards.
            const SendId mark = sendSeq_;
            co_await loadThreadMessages(false);
            if (current()) {
                // A send that began during the restore keeps its bubbles.
                transcript_.removeIf([this, mark](const ChatMessage &m, SendId rowSend) {
                    return (m.streaming && !keptByRestore(rowSend, mark)) || rt::isEmptyAssistantMessage(m);
                });
                Q_EMIT changed();
            }
        }
    }
    // The busy flag is left alone: when it is set, it is a later send's, still being submitted.
    if (self) onRunFinish();
}

// Replaces the run's own placeholder with the answers.
void ChatSession::showRunAnswers(SendId send, const QList<ChatMessage> &answers) {
    // The answers take the place of the run's placeholder. The other spinners go (their runs are no
    // longer followed), except the placeholder of a send still being submitted.
    const int own = transcript_.placeholderRowOf(send);
    if (own >= 0)
        transcript_.replaceWith(own, answers);
    else
        transcript_.insert(rowBeforeSubmitting(), answers, send);
    const SendId submitting = submittingSend();
    transcript_.removeIf([submitting](const ChatMessage &m, SendId rowSend) {
        return (m.streaming && (submitting == 0 || rowSend != submitting)) || rt::isEmptyAssistantMessage(m);
    });
    Q_EMIT changed();
}

// The failed run's placeholder becomes a finished bubble with the run-failed text, and credit is
// refreshed later.
void ChatSession::failureEnd(const Poll &poll, const QString &status) {
    endPoll();
    Logger::w(kTag, QStringLiteral("运行异常终止: status=%1 runId=%2").arg(status, poll.runId));
    endPlaceholder(poll.send, chat_texts::runFailed(), chat_texts::kRunError);
    Q_EMIT changed();
    onRunFinish();
}

void ChatSession::giveUpEnd(const Poll &poll, const QString &code) {
    endPoll();
    // A quick answer keeps its spinner: only the deep agent says that monitoring stopped.
    if (agentMode()) endPlaceholder(poll.send, chat_texts::monitoringLost(), code);
    Q_EMIT changed();
    onRunFinish();
}

// The placeholder is ended through endStreamingBubble with the given text and code; without one,
// an error answer tagged with the send is inserted before a submitting send's rows.
void ChatSession::endPlaceholder(SendId send, const QString &text, const QString &code) {
    const int own = transcript_.placeholderRowOf(send);
    if (own >= 0)
        transcript_.replaceWith(own, rt::endStreamingBubble(transcript_.at(own), text, code));
    else
        transcript_.insert(rowBeforeSubmitting(), {rt::errorAnswer(text, code)}, send);
}

// Timers that report themselves inactive are dropped, then one delayed credit refresh is added, so
// each finished run keeps its own timer until it fires.
void ChatSession::onRunFinish() {
    creditTimers_.erase(std::remove_if(creditTimers_.begin(), creditTimers_.end(),
                                       [](const std::unique_ptr<ChatTimer> &t) { return !t->isActive(); }),
                        creditTimers_.end());
    creditTimers_.push_back(deps_.timers->start(creditRefreshDelay, false, [this] {
        if (deps_.fetchCreditAccount) deps_.fetchCreditAccount();
        if (deps_.fetchCreditStatus) deps_.fetchCreditStatus();
    }));
}

// ---- Incremental merge ----

QCoro::Task<QList<RunMessage>> ChatSession::collectIncrementalMessages(QString threadId, QString runId) {
    // Asks for the run's messages first and records the key of each one in seenRunMessageKeys_.
    // Only when that gives nothing, after failing or coming back empty, does it read the thread
    // state, where already seen keys are skipped; so the state path returns only messages not yet
    // taken.
    QPointer<ChatSession> self(this);
    auto backend = deps_.backend;
    const quint64 gen = generation_;
    auto alive = [&] { return self && generation_ == gen; };
    QList<RunMessage> result;
    try {
        const RunMessagesPageResponse page = co_await backend->getRunMessages(threadId, runId, std::nullopt);
        // A thread switch during the await drops the whole result.
        if (!alive()) co_return QList<RunMessage>();
        Logger::f(QStringLiteral("[INC-POLL] getRunMessages run=%1 返回 %2 条 (thread=%3)")
                      .arg(runId)
                      .arg(page.data.size())
                      .arg(threadId));
        if (!page.data.isEmpty()) {
            result = rt::dropMiddleware(page.data);
            for (const RunMessage &m : std::as_const(result)) seenRunMessageKeys_.insert(rt::seenKey(m));
        }
    } catch (const std::exception &e) {
        Logger::e(kTag, QStringLiteral("[INC-POLL] getRunMessages 异常 run=%1 error=%2").arg(runId, errText(e)));
    }
    if (!alive()) co_return QList<RunMessage>();
    if (!result.isEmpty()) co_return result;

    Logger::w(kTag, QStringLiteral("[INC-POLL] getRunMessages 为空, 尝试 getState 回退 (run=%1)").arg(runId));
    try {
        const ThreadState state = co_await backend->getState(threadId);
        if (!alive()) co_return QList<RunMessage>();
        // A missing messages field reads as an empty array, so the loop does nothing.
        const QJsonArray entries = state.values.value(QStringLiteral("messages")).toArray();
        Logger::f(QStringLiteral("[INC-POLL] getState 返回 %1 条 state 消息").arg(entries.size()));
        for (qsizetype i = 0; i < entries.size(); ++i) {
            if (!entries[i].isObject()) continue;
            const RunMessage m = rt::stateEntryMessage(entries[i].toObject());
            // A message without an identity is keyed by its position, for example state:seq:2 for
            // the third entry, so entries without ids are still taken once per poll.
            const QString key = rt::runMessageIdentity(m.content).value_or(QStringLiteral("state:seq:%1").arg(i));
            if (seenRunMessageKeys_.contains(key)) continue;
            seenRunMessageKeys_.insert(key);
            result << m;
        }
    } catch (const std::exception &) {
        // A failed state read gives an empty list, which leaves the placeholder as it is.
        co_return QList<RunMessage>();
    }
    co_return result;
}

// Merges the newest answer of a run into its placeholder: the send's own for a submitted run, or
// the resume placeholder when send is 0.
QCoro::Task<> ChatSession::loadIncrementalRunMessages(QString threadId, QString runId, SendId send) {
    QPointer<ChatSession> self(this);
    const quint64 gen = generation_;
    try {
        const QList<RunMessage> collected = co_await collectIncrementalMessages(threadId, runId);
        if (!self || generation_ != gen || threadId_ != threadId) co_return;
        QList<RunMessage> ofRun;
        for (const RunMessage &m : collected) {
            // Messages of this run are preferred; when none carry its id, those with an empty run
            // id are taken instead.
            if (m.runId == runId) ofRun << m;
        }
        Logger::f(QStringLiteral("[INC-POLL] _loadIncremental run=%1 collected=%2, 其中 runId 匹配 %3")
                      .arg(runId)
                      .arg(collected.size())
                      .arg(ofRun.size()));
        if (collected.isEmpty()) co_return;
        if (ofRun.isEmpty()) {
            for (const RunMessage &m : collected) {
                if (m.runId.isEmpty()) ofRun << m;
            }
        }
        ofRun = rt::dropMiddleware(ofRun);
        if (ofRun.isEmpty()) co_return;
        const QList<ChatMessage> converted = rt::convertRunMessagesToChatMessages(ofRun, threadId);
        if (converted.isEmpty()) co_return;
        // freshAnswer compares the converted messages with the transcript; when it gives nothing,
        // the placeholder stays as it is.
        const std::optional<ChatMessage> fresh = rt::freshAnswer(transcript_.messages(), converted);
        if (!fresh) co_return;
        // The target is found anew after the fetch: the placeholder of this run's own send, or the
        // resume placeholder. A newer send's placeholder never takes an earlier run's progress.
        const int target =
            send != 0 ? transcript_.placeholderRowOf(send) : transcript_.lastRowWhere([](const ChatMessage &m, SendId) {
                return m.streaming && m.isResumePlaceholder && isAssistant(m);
            });
        // Progress for the followed send cancels the pending hint, even when no placeholder row is
        // left to update.
        if (send != 0 && send == followedSend()) hintTimer_.reset();
        if (target < 0) co_return;
        // mergeBubble gets isStreaming_ as its third argument.
        transcript_.replace(target, rt::mergeBubble(transcript_.at(target), *fresh, isStreaming_));
        Q_EMIT changed();
    } catch (const std::exception &e) {
        Logger::w(kTag, QStringLiteral("增量加载消息失败: ") + errText(e));
    }
}

// ---- What a restore keeps ----

bool ChatSession::keptByRestore(SendId send, SendId mark) const {
    return send != 0 && (send > mark || send == submittingSend() || send == followedSend());
}

// True when a send is being submitted, a run is followed, or a send began after the mark; a resume
// check then leaves the page to that send.
bool ChatSession::liveSendSince(SendId mark) const {
    return isStreaming_ || followedSend() != 0 || sendSeq_ != mark;
}

// The runs of kept sends; their messages are left out of the restored history, so those answers
// are not shown twice.
QSet<QString> ChatSession::runsKeptByRestore(SendId mark) const {
    QSet<QString> runs;
    for (auto it = runOfSend_.cbegin(); it != runOfSend_.cend(); ++it) {
        if (keptByRestore(it.key(), mark)) runs.insert(it.value());
    }
    return runs;
}

// Counts the rows a restore would replace, that is every row not kept; 0 means the page shows
// nothing restored yet.
int ChatSession::restoredRowCount(SendId mark) const {
    int count = 0;
    for (int row = 0; row < transcript_.size(); ++row) count += !keptByRestore(transcript_.sendAt(row), mark);
    return count;
}

// The new transcript is the restored rows, all tagged 0, followed by the kept rows in their old
// order with their own tags. Example: restored [u1, a1] and kept rows of send 6 give [u1, a1, u6,
// p6] tagged 0, 0, 6, 6.
void ChatSession::showRestored(const QList<ChatMessage> &restored, SendId mark) {
    QList<ChatMessage> rows = restored;
    std::vector<SendId> sends(size_t(restored.size()), 0);
    for (int row = 0; row < transcript_.size(); ++row) {
        const SendId send = transcript_.sendAt(row);
        if (!keptByRestore(send, mark)) continue;
        rows << transcript_.at(row);
        sends.push_back(send);
    }
    transcript_.reset(std::move(rows), std::move(sends));
}

// Example: rows [u1, a1, u7, p7] with send 7 being submitted give row 2; with no submitting send,
// or none of its rows left, the result is the row count, which means append.
int ChatSession::rowBeforeSubmitting() const {
    const SendId submitting = submittingSend();
    const int row = submitting == 0 ? -1 : transcript_.firstRowWhere([submitting](const ChatMessage &, SendId rowSend) {
        return rowSend == submitting;
    });
    return row < 0 ? transcript_.size() : row;
}

void ChatSession::saveTranscript(const QString &threadId) {
    // A spinner in the file would spin for ever when the file is all a later restore can show.
    deps_.store->saveMessages(threadId, withoutStreaming(transcript_.messages()));
}

// ---- Restore and resume ----

bool ChatSession::restoreCurrent(const QPointer<ChatSession> &self, quint64 generation, const QString &threadId,
                                 bool logDropped) {
    if (!self) return false;
    if (self->generation_ == generation && self->threadId_ == threadId) return true;
    if (logDropped)
        Logger::w(kTag, QStringLiteral("_loadThreadMessages: threadId 已变, 丢弃旧结果 old=%1 new=%2")
                            .arg(threadId, orNull(self->threadId_)));
    return false;
}

// One non-empty text of the cached agent called `name`; a failed read of the cache is logged and
// gives none.
std::optional<QString> ChatSession::agentText(const QString &name, QString Agent::*field,
                                              const QString &failure) const {
    // An empty name looks nothing up. The pointer to member picks which field is read, and the
    // first agent with that name and a non-empty field wins.
    if (name.isEmpty()) return std::nullopt;
    try {
        for (const Agent &a : deps_.store->loadAgents()) {
            if (a.name == name && !(a.*field).isEmpty()) return a.*field;
        }
    } catch (const std::exception &e) {
        Logger::w(kTag, failure + errText(e));
    }
    return std::nullopt;
}

std::optional<QString> ChatSession::resolveAgentDisplayName(const QString &name) const {
    return agentText(name, &Agent::displayName, QStringLiteral("解析智能体显示名失败（忽略，回退英文名）: "));
}

std::optional<QString> ChatSession::resolveAgentDefaultPrompt(const QString &name) const {
    return agentText(name, &Agent::defaultPrompt, QStringLiteral("解析智能体默认提示失败（忽略，不展示提示）: "));
}

// Sets all three restored agent fields together from the cached agents, each lookup falling back
// to none.
void ChatSession::restoreAgent(const QString &name) {
    restoredAgentName_ = name;
    restoredAgentDisplayName_ = resolveAgentDisplayName(name);
    restoredAgentDefaultPrompt_ = resolveAgentDefaultPrompt(name);
    Q_EMIT changed();
}

// Clears the visible error and loads again with the loading state shown.
void ChatSession::retryLoad() {
    loadError_.reset();
    Q_EMIT changed();
    detach(loadThreadMessages(true));
}

// Rebuilds the open thread's transcript in steps: mode from the signed-in user's history cache,
// cached messages, the run list, mode and agent from the server, every run's messages or a
// fallback, then dedupe, sort, convert and show, attach files, mark a failed last run and check
// for an active run. Each step after an await first checks that the page still shows thread T.
QCoro::Task<> ChatSession::loadThreadMessages(bool showLoading) {
    if (!threadId_) {
        Logger::w(kTag, QStringLiteral("_loadThreadMessages: threadId is null"));
        co_return;
    }
    QPointer<ChatSession> self(this);
    auto backend = deps_.backend;
    auto store = deps_.store;
    // The thread id is copied, so later awaits keep working on this thread even if threadId_
    // changes.
    const QString T = *threadId_;
    const quint64 gen = generation_;
    // Bubbles of sends from here on, and of the send being submitted or followed, are the page's own.
    const SendId mark = sendSeq_;
    auto current = [&] { return restoreCurrent(self, gen, T); };

    Logger::i(kTag,
              QStringLiteral("开始加载历史消息 threadId=%1 _isLoadingHistory=%2").arg(T, flag(isLoadingHistory_)));
    // Agent fields of the previous load are cleared before this thread restores its own.
    restoredAgentName_.reset();
    restoredAgentDisplayName_.reset();
    restoredAgentDefaultPrompt_.reset();

    // Mode from the history row, before anything is asked of the server.
    if (!hasAgentName()) {
        try {
            const auto userId = store->signedInUserId();
            if (userId && !userId->isEmpty()) {
                for (const HistItem &row : store->loadHistory(*userId)) {
                    if (row.threadId != T) continue;
                    // The first history row of this thread decides: agent mode when its mode text
                    // is agent or it is a direct agent chat, quick mode otherwise.
                    const ChatMode mode = row.mode == QLatin1String("agent") || row.isAgentDirect
                                              ? ChatMode::agent
                                              : ChatMode::professional;
                    if (mode != chatMode_) {
                        Logger::i(kTag, QStringLiteral("缓存优先恢复会话模式 threadId=%1 -> %2%3")
                                            .arg(T, chatModeLabel(mode),
                                                 row.isAgentDirect ? QStringLiteral("（智能体直接对话强制 agent）")
                                                                   : QString()));
                        chatMode_ = mode;
                    }
                    break;
                }
            }
        } catch (const std::exception &) {
        }
    }

    // The cache is shown only when it holds messages. When shown, the loading state is off, and a
    // later failure does not replace what is shown with an error text.
    bool cacheShown = false;
    try {
        const auto cached = store->loadMessages(T);
        if (cached && !cached->isEmpty()) {
            Logger::i(kTag, QStringLiteral("缓存命中，展示 %1 条缓存消息").arg(cached->size()));
            showRestored(rt::filterEmptyAssistantMessages(*cached), mark);
            isLoadingHistory_ = false;
            loadError_.reset();
            cacheShown = true;
            Q_EMIT changed();
            scrollToBottom(true);
        }
    } catch (const std::exception &e) {
        Logger::e(kTag, QStringLiteral("读取消息缓存失败"), errText(e));
    }
    // The loading state is shown only when the cache showed nothing and the caller asked for it;
    // completionEnd and the resume path reload with it off.
    if (!cacheShown && showLoading) {
        isLoadingHistory_ = true;
        loadError_.reset();
    }
    Q_EMIT changed();

    QList<Run> runs;
    bool proceed = true;
    try {
        // A failed run list is logged and treated as no runs, which leads to the fallback path
        // below.
        try {
            runs = co_await backend->listRuns(T);
        } catch (const std::exception &e) {
            Logger::e(kTag, QStringLiteral("listRuns 接口调用失败"), errText(e));
        }
        if (!current()) co_return;
        QStringList ids;
        for (const Run &r : std::as_const(runs)) ids << r.runId;
        Logger::i(kTag, QStringLiteral("[HistLoad] >>> threadId=%1 listRuns 返回 %2 条 runs: %3 ")
                            .arg(T)
                            .arg(runs.size())
                            .arg(ids.join(QLatin1Char(','))));

        // Mode and agent from the server.
        if (!hasAgentName()) {
            std::optional<ChatMode> mode;
            // Task type and agent come from the metadata of the first listed run; agent sets agent
            // mode, chat sets quick mode, anything else leaves the mode to the thread details.
            if (!runs.isEmpty()) {
                const QJsonObject meta = runs.first().metadata.value_or(QJsonObject());
                const QJsonValue taskType = meta.value(QStringLiteral("taskType"));
                if (taskType == QJsonValue(QStringLiteral("agent")))
                    mode = ChatMode::agent;
                else if (taskType == QJsonValue(QStringLiteral("chat")))
                    mode = ChatMode::professional;
                const QJsonValue agent = meta.value(QStringLiteral("agent_name"));
                if (agent.isString() && !agent.toString().isEmpty()) restoreAgent(agent.toString());
            }
            // The thread details are asked for only when the runs gave no task type, and a failure
            // leaves the mode unchanged.
            if (!mode) {
                try {
                    const Thread thread = co_await backend->getThread(T);
                    if (!current()) co_return;
                    mode = thread.mode() == QLatin1String("agent") ? ChatMode::agent : ChatMode::professional;
                } catch (const std::exception &e) {
                    if (!current()) co_return;
                    Logger::w(kTag, QStringLiteral("thread 详情恢复会话模式失败（忽略）: ") + errText(e));
                }
            }
            // A second request for the thread details is made when no agent name was found in the
            // run metadata; a direct agent chat restores its agent from the thread's metadata.
            if (!restoredAgentName_) {
                try {
                    const Thread thread = co_await backend->getThread(T);
                    if (!current()) co_return;
                    if (thread.isAgentDirect()) {
                        const QString name = thread.metadata->value(QStringLiteral("agent_name")).toString();
                        if (!name.isEmpty()) restoreAgent(name);
                    }
                } catch (const std::exception &e) {
                    if (!current()) co_return;
                    Logger::w(kTag, QStringLiteral("thread 详情恢复智能体名称失败（忽略）: ") + errText(e));
                }
            }
            if (mode) {
                // A restored agent name forces agent mode even when the task type said chat.
                const ChatMode next =
                    *mode == ChatMode::agent || hasText(restoredAgentName_) ? ChatMode::agent : ChatMode::professional;
                if (next != chatMode_) {
                    Logger::i(kTag, QStringLiteral("恢复会话模式 threadId=%1 -> %2%3")
                                        .arg(T, chatModeLabel(next),
                                             restoredAgentName_ ? QStringLiteral("（智能体直接对话强制 agent）")
                                                                : QString()));
                    chatMode_ = next;
                    Q_EMIT changed();
                }
            }
        }

        // No runs: the fallback decides. Nothing at all keeps the page as it is, an empty
        // converted list keeps what the cache showed, and real messages replace the restored rows
        // and are written to the store.
        if (runs.isEmpty()) {
            Logger::w(kTag, QStringLiteral("listRuns 返回空，降级尝试 getThreadMessages"));
            const auto fallback = co_await tryFallbackMessages(T, gen);
            if (!current()) co_return;
            const QList<ChatMessage> filled =
                fallback ? rt::filterEmptyAssistantMessages(*fallback) : QList<ChatMessage>();
            if (!fallback) {
                Logger::w(kTag, QStringLiteral("所有降级方法均返回空，显示空状态 threadId=") + T);
                isLoadingHistory_ = false;
                Q_EMIT changed();
            } else if (filled.isEmpty()) {
                // Nothing to show: what the file showed stays, and the file keeps it.
                Logger::w(kTag, QStringLiteral("降级结果为空，保留已展示的 %1 条消息").arg(restoredRowCount(mark)));
                isLoadingHistory_ = false;
                Q_EMIT changed();
            } else {
                showRestored(filled, mark);
                isLoadingHistory_ = false;
                Q_EMIT changed();
                scrollToBottom(true);
                saveTranscript(T);
            }
            // The resume check runs on every path out of the fallback, so an active run is shown
            // even when no history was found.
            detach(resumePollingIfNeeded(T, gen, mark));
            co_return;
        }

        // Every run's messages, paged backwards from the newest.
        QList<RunMessage> all;
        QStringList perRun;
        for (const Run &run : std::as_const(runs)) {
            std::optional<qint64> before;
            bool more = true;
            int count = 0;
            // Pages go backwards: each request asks for messages before the smallest seq of the
            // page before. Example: a page holding seq 40 to 49 sets before to 40, and the next
            // page must start below 40 or paging stops. An empty page, hasMore false or a failed
            // request also end this run's pages.
            while (more) {
                RunMessagesPageResponse page;
                try {
                    page = co_await backend->getRunMessages(T, run.runId, before);
                } catch (const std::exception &e) {
                    if (!current()) co_return;
                    Logger::e(kTag, QStringLiteral("getRunMessages 失败 runId=") + run.runId, errText(e));
                    break;
                }
                if (!current()) co_return;
                if (page.data.isEmpty()) break;
                qint64 smallest = page.data.first().seq;
                for (const RunMessage &m : std::as_const(page.data)) smallest = std::min(smallest, m.seq);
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
                            .arg(T, perRun.join(QStringLiteral(", ")))
                            .arg(all.size()));
        if (!current()) co_return;

        // Runs exist but none gave messages. A fallback result replaces the restored rows only
        // when none are shown, so a thinner fallback never hides history that the cache already
        // showed.
        if (all.isEmpty()) {
            Logger::w(kTag, QStringLiteral("所有 run 的 getRunMessages 均为空，降级尝试 getThreadMessages → getState"));
            const auto fallback = co_await tryFallbackMessages(T, gen);
            if (!current()) co_return;
            if (fallback) {
                const QList<ChatMessage> filled = rt::filterEmptyAssistantMessages(*fallback);
                if (restoredRowCount(mark) > 0) {
                    Logger::w(kTag,
                              QStringLiteral(
                                  "step3.5 兜底路径跳过覆盖：_messages 已有 %1 条历史，兜底只拿到 %2 条，避免历史被吞")
                                  .arg(restoredRowCount(mark))
                                  .arg(fallback->size()));
                } else {
                    showRestored(filled, mark);
                    isLoadingHistory_ = false;
                    Q_EMIT changed();
                    scrollToBottom(true);
                    if (!filled.isEmpty()) saveTranscript(T);
                    Logger::w(kTag, QStringLiteral("step3.5 兜底路径首次填充 _messages: %1 条").arg(filled.size()));
                }
                detach(resumePollingIfNeeded(T, gen, mark));
                co_return;
            }
            // Without a fallback and with rows already shown, nothing is replaced; with no rows,
            // proceed stays true and the steps below show an empty history.
            if (restoredRowCount(mark) > 0) {
                // What the file showed stays, and the file is not rewritten.
                isLoadingHistory_ = false;
                Q_EMIT changed();
                proceed = false;
            }
        }

        if (proceed) {
            // The runs of the page's own sends are shown by their own bubbles.
            const QSet<QString> ownRuns = runsKeptByRestore(mark);
            if (!ownRuns.isEmpty()) all.removeIf([&ownRuns](const RunMessage &m) { return ownRuns.contains(m.runId); });
            const int before = int(all.size());
            // Duplicates are removed before sorting; the stable sort by seq keeps the order of
            // messages with equal seq.
            QList<RunMessage> ordered = rt::dedupeRunMessages(all);
            Logger::i(
                kTag,
                QStringLiteral("[HistLoad] threadId=%1 去重: %2 -> %3 条").arg(T).arg(before).arg(ordered.size()));
            std::stable_sort(ordered.begin(), ordered.end(),
                             [](const RunMessage &a, const RunMessage &b) { return a.seq < b.seq; });
            // Builds one log line per message: position, seq, kind, agent id, tool call count and
            // reasoning length.
            QStringList rows;
            for (qsizetype i = 0; i < ordered.size(); ++i) {
                const QJsonObject &r = ordered[i].content;
                const QJsonValue meta = r.value(QStringLiteral("metadata"));
                const QJsonValue kwargs = r.value(QStringLiteral("additional_kwargs"));
                const QJsonValue reasoning =
                    kwargs.isObject() ? kwargs.toObject().value(QStringLiteral("reasoning_content")) : QJsonValue();
                rows << QStringLiteral("#%1 seq=%2 type=%3 agent=%4 tools=%5 reasoning=%6")
                            .arg(i)
                            .arg(ordered[i].seq)
                            .arg(recordKindText(r),
                                 meta.isObject() ? json::toText(meta.toObject().value(QStringLiteral("agent_id")))
                                                 : QString())
                            .arg(r.value(QStringLiteral("tool_calls")).toArray().size())
                            .arg(reasoning.isString() ? reasoning.toString().size() : 0);
            }
            Logger::i(kTag,
                      QStringLiteral("[HistLoad] threadId=%1 排序后: %2").arg(T, rows.join(QStringLiteral("; "))));

            const QList<ChatMessage> converted = rt::convertRunMessagesToChatMessages(ordered, T);
            Logger::i(kTag, QStringLiteral("转换后得到 %1 条 ChatMessage").arg(converted.size()));
            const QList<ChatMessage> result = rt::filterEmptyAssistantMessages(converted);

            // Checked again before showing; the rows of this page's own sends stay after the
            // restored history.
            if (current()) {
                showRestored(result, mark);
                isLoadingHistory_ = false;
                Q_EMIT changed();
                // Report files are attached afterwards, in the background, to the last restored
                // answer.
                detach(attachThreadArtifacts(T, gen, result));
                scrollToBottom(true);
                Logger::i(kTag, QStringLiteral("_loadThreadMessages 完成，加载了 %1 条消息").arg(result.size()));
                QMap<QString, int> roles;
                int withSteps = 0;
                for (const ChatMessage &m : result) {
                    roles[m.role] += 1;
                    if (isAssistant(m) && !m.toolSteps.isEmpty()) ++withSteps;
                }
                QStringList dist;
                for (auto it = roles.cbegin(); it != roles.cend(); ++it)
                    dist << QStringLiteral("%1: %2").arg(it.key()).arg(it.value());
                Logger::i(kTag, QStringLiteral("[HistLoad] <<< threadId=%1 最终分布: {%2}, 有toolSteps的AI=%3个")
                                    .arg(T, dist.join(QStringLiteral(", ")))
                                    .arg(withSteps));
                saveTranscript(T);
            }
        }

        // Both run even when proceed was false, so a failed last run still gets its error bubble
        // and an active run is still resumed.
        if (current()) {
            appendFailurePlaceholderIfNeeded(runs, mark);
            detach(resumePollingIfNeeded(T, gen, mark));
        }
    } catch (const std::exception &e) {
        Logger::e(kTag, QStringLiteral("加载历史消息失败"), errText(e));
        // Only a load error on the page that asked for it is shown, and only when the cache showed
        // nothing; the resume check still runs.
        if (!restoreCurrent(self, gen, T, false)) co_return;
        isLoadingHistory_ = false;
        if (!cacheShown) loadError_ = QStringLiteral("加载失败: ") + errText(e);
        Q_EMIT changed();
        detach(resumePollingIfNeeded(T, gen, mark));
    }
}

// Returns none when both sources are empty or fail, or when the page moved on; otherwise the
// converted list, which can itself be empty. The thread messages are tried first, the thread state
// second.
QCoro::Task<std::optional<QList<ChatMessage>>> ChatSession::tryFallbackMessages(QString threadId, quint64 generation) {
    QPointer<ChatSession> self(this);
    auto backend = deps_.backend;
    auto current = [&] { return restoreCurrent(self, generation, threadId); };
    try {
        const RunMessagesPageResponse page = co_await backend->getThreadMessages(threadId);
        if (!current()) co_return std::nullopt;
        if (!page.data.isEmpty()) {
            Logger::w(kTag, QStringLiteral("getThreadMessages 降级成功，加载到 %1 条消息").arg(page.data.size()));
            co_return rt::convertRunMessagesToChatMessages(page.data, threadId);
        }
    } catch (const std::exception &e) {
        Logger::e(kTag, QStringLiteral("getThreadMessages 降级失败"), errText(e));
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
            for (const QJsonValue &v : entries) {
                if (v.isObject()) list << rt::stateEntryMessage(v.toObject());
            }
            QList<ChatMessage> converted = rt::convertRunMessagesToChatMessages(list, threadId);
            Logger::w(kTag, QStringLiteral("getState 降级完成，加载了 %1 条 ChatMessage").arg(converted.size()));
            co_return converted;
        }
    } catch (const std::exception &e) {
        Logger::e(kTag, QStringLiteral("getState 降级失败"), errText(e));
    }
    co_return std::nullopt;
}

// Adds an error bubble when the newest run not owned by this page's sends has failed, so a failed
// run shows why no answer follows.
void ChatSession::appendFailurePlaceholderIfNeeded(const QList<Run> &listed, SendId mark) {
    // The page's own runs end in their own bubbles.
    const QSet<QString> ownRuns = runsKeptByRestore(mark);
    QList<Run> runs;
    for (const Run &run : listed) {
        if (!ownRuns.contains(run.runId)) runs << run;
    }
    if (runs.isEmpty()) return;
    // Example: runs created at two different times, the newer failed; the failure text is built
    // from that run and stamped with its update time, or its creation time when it has none.
    const Run newest = newestFirst(runs).first();
    if (!rt::isFailedStatus(newest.status)) return;
    // After the restored bubbles, before those of the page's own sends.
    const int kept = transcript_.firstRowWhere(
        [this, mark](const ChatMessage &, SendId rowSend) { return keptByRestore(rowSend, mark); });
    // The bubble goes after the restored rows and before the first row kept by the restore, or at
    // the end when there is none.
    const int row = kept < 0 ? transcript_.size() : kept;
    // The bubble just before already carries an error, so no second error bubble is added.
    if (row > 0 && isAssistant(transcript_.at(row - 1)) && hasText(transcript_.at(row - 1).error)) return;
    ChatMessage bubble = rt::errorAnswer(chat_texts::runFailureText(newest), chat_texts::kRunError);
    bubble.time = rt::formatMsgTime(newest.updatedAt ? newest.updatedAt : newest.createdAt);
    // Tagged 0, so the next restore replaces it together with the rest of the history.
    transcript_.insert(row, {bubble}, 0);
    Q_EMIT changed();
    scrollToBottom();
}

// Only the last restored assistant answer is considered, and only when it has no files yet. A name
// must end with one of the listed extensions, in any case: Report.PDF matches, a.pdf.bak does not.
QCoro::Task<> ChatSession::attachThreadArtifacts(QString threadId, quint64 generation, QList<ChatMessage> restored) {
    const int at = lastIndexWhere(restored, isAssistant);
    if (at < 0 || !restored[at].attachedFiles.isEmpty()) co_return;
    const ChatMessage target = restored[at];
    QPointer<ChatSession> self(this);
    auto backend = deps_.backend;
    static const QRegularExpression kReportName(QStringLiteral("\\.(md|pdf|html|csv|txt|xlsx|docx|pptx)\\z"),
                                                QRegularExpression::CaseInsensitiveOption);
    try {
        const QJsonArray artifacts = co_await backend->listThreadArtifacts(threadId);
        if (!restoreCurrent(self, generation, threadId)) co_return;
        QList<AttachedFile> files;
        for (const QJsonValue &v : artifacts) {
            const QJsonObject artifact = json::requireObject(v, QStringLiteral("artifact"));
            const QJsonValue name = artifact.value(QStringLiteral("name"));
            if (!name.isString() || !kReportName.match(name.toString()).hasMatch()) continue;
            const QJsonValue path = artifact.value(QStringLiteral("virtual_path"));
            files << AttachedFile::fromServerPath(path.isString() ? path.toString() : QString(), threadId);
        }
        if (files.isEmpty()) co_return;
        // The row is found again by equality with the restored message and tag 0, since rows may
        // have moved; if that answer changed meanwhile, nothing is attached.
        const int row = transcript_.lastRowWhere(
            [&target](const ChatMessage &m, SendId rowSend) { return rowSend == 0 && m == target; });
        if (row < 0) co_return;
        transcript_.replace(row, transcript_.at(row).copyWith({.attachedFiles = target.attachedFiles + files}));
        Q_EMIT changed();
    } catch (const std::exception &e) {
        Logger::w(kTag, QStringLiteral("_attachThreadArtifacts 失败: ") + errText(e));
    }
}

// Shows an active run of this thread once, from what the server has so far; it starts no poll and
// leaves later updates to refreshActiveRun.
QCoro::Task<> ChatSession::resumePollingIfNeeded(QString threadId, quint64 generation, SendId mark) {
    // A send of this page since the restore began, or one being submitted or followed, is no
    // resumed run: its bubbles are its own.
    if (liveSendSince(mark) || resumeRunId_) co_return;
    QPointer<ChatSession> self(this);
    auto backend = deps_.backend;
    try {
        const QList<Run> runs = co_await backend->listRuns(threadId);
        if (!self || runs.isEmpty()) co_return;
        if (generation_ != generation || threadId_ != threadId) {
            Logger::w(kTag, QStringLiteral("_resumePollingIfNeeded: threadId 已变, 丢弃"));
            co_return;
        }
        // A send or another resume began while the runs were listed.
        if (liveSendSince(mark) || resumeRunId_) co_return;
        QList<Run> active;
        for (const Run &r : runs) {
            if (rt::isActiveStatus(r.status)) active << r;
        }
        if (active.isEmpty()) co_return;
        // With several active runs, the one with the newest creation text is shown.
        const Run run = newestFirst(active).first();
        Logger::i(
            kTag,
            QStringLiteral("发现活跃 run: %1, status=%2，一次性展示当前状态（不启动轮询）").arg(run.runId, run.status));
        resumeRunId_ = run.runId;
        const std::optional<QString> hint =
            agentMode() ? std::optional<QString>(chat_texts::backgroundHint()) : std::nullopt;
        // The last assistant row with a body becomes the resume placeholder and keeps its text;
        // otherwise an empty placeholder is appended.
        const int answer = transcript_.lastRowWhere([](const ChatMessage &m, SendId) { return isAssistant(m); });
        if (answer >= 0 && hasBody(transcript_.at(answer))) {
            transcript_.replace(answer, transcript_.at(answer).copyWith(
                                            {.hintText = hint, .isResumePlaceholder = true, .streaming = true}));
            Q_EMIT changed();
            Logger::i(kTag, QStringLiteral("复用末尾 AI 消息作为活跃 run 占位（runId=%1）").arg(run.runId));
        } else {
            ChatMessage placeholder;
            placeholder.role = QStringLiteral("assistant");
            placeholder.streaming = true;
            placeholder.isResumePlaceholder = true;
            placeholder.hintText = hint;
            transcript_.append(placeholder);
            Q_EMIT changed();
            scrollToBottom();
        }
        // Seen keys are cleared, so the state fallback in collectIncrementalMessages can take this
        // run's messages again.
        seenRunMessageKeys_.clear();
        co_await loadIncrementalRunMessages(threadId, run.runId, 0);
    } catch (const std::exception &e) {
        Logger::w(kTag, QStringLiteral("检查活跃 run 失败: ") + errText(e));
    }
}

QCoro::Task<> ChatSession::refreshActiveRun() {
    // One refresh at a time; the flag is set and changed() is emitted before the await, so the
    // page can show the refresh.
    if (isRefreshingActiveRun_ || !threadId_ || !resumeRunId_) co_return;
    QPointer<ChatSession> self(this);
    auto backend = deps_.backend;
    const QString R = *resumeRunId_;
    const QString T = *threadId_;
    const quint64 gen = generation_;
    isRefreshingActiveRun_ = true;
    Q_EMIT changed();
    try {
        const QList<Run> runs = co_await backend->listRuns(T);
        if (restoreCurrent(self, gen, T, false)) {
            const auto it = std::find_if(runs.cbegin(), runs.cend(), [&](const Run &r) { return r.runId == R; });
            const int i = transcript_.lastRowWhere(
                [](const ChatMessage &m, SendId) { return m.streaming && m.isResumePlaceholder; });
            // The resume placeholder is gone, for example after a new send removed it, so the
            // resumed run is forgotten.
            if (i < 0) {
                resumeRunId_.reset();
            } else if (it == runs.cend()) {
                failResumePlaceholder(i, chat_texts::runFailed(), chat_texts::kRunNotFound);
                resumeRunId_.reset();
                onRunFinish();
            } else if (rt::isFinishedStatus(it->status)) {
                const bool done = co_await completeResumePlaceholderWithResult(T, R, i, gen);
                if (done && restoreCurrent(self, gen, T, false)) {
                    resumeRunId_.reset();
                    onRunFinish();
                }
            } else if (rt::isFailedStatus(it->status)) {
                failResumePlaceholder(i, chat_texts::runFailureText(*it), chat_texts::kRunError);
                resumeRunId_.reset();
                onRunFinish();
            } else {
                // Still running: the newest progress is merged into the resume placeholder, and
                // resumeRunId_ stays so a later activation refreshes again.
                co_await loadIncrementalRunMessages(T, R, 0);
            }
        }
    } catch (const std::exception &e) {
        Logger::e(kTag, QStringLiteral("_refreshActiveRun 失败"), errText(e));
    }
    // Cleared only on the same generation; a thread switch has already cleared it in setInputs.
    if (self && generation_ == gen) {
        isRefreshingActiveRun_ = false;
        Q_EMIT changed();
    }
}

// Returns true when the answers are shown or a full reload has taken over; false when the run has
// no answer yet or the placeholder moved, and then the caller keeps resumeRunId_ for a later
// refresh.
QCoro::Task<bool> ChatSession::completeResumePlaceholderWithResult(QString threadId, QString runId, int index,
                                                                   quint64 generation) {
    QPointer<ChatSession> self(this);
    auto backend = deps_.backend;
    auto isPlaceholderAt = [&](int row) {
        return row >= 0 && row < transcript_.size() && transcript_.at(row).streaming &&
               transcript_.at(row).isResumePlaceholder;
    };
    try {
        const RunMessagesPageResponse page = co_await backend->getRunMessages(threadId, runId, std::nullopt);
        if (!restoreCurrent(self, generation, threadId, false)) co_return false;
        const QList<RunMessage> kept = rt::dropMiddleware(page.data);
        if (kept.isEmpty()) co_return false;
        QList<ChatMessage> answers;
        for (const ChatMessage &m : rt::convertRunMessagesToChatMessages(kept, threadId)) {
            if (isAssistant(m)) answers << m;
        }
        // The index was found before the await; it is used only if a resume placeholder still sits
        // there.
        if (answers.isEmpty() || !isPlaceholderAt(index)) co_return false;
        transcript_.replaceWith(index, answers);
        transcript_.removeIf([](const ChatMessage &m, SendId) { return rt::isEmptyAssistantMessage(m); });
        Q_EMIT changed();
        scrollToBottom();
        saveTranscript(threadId);
        co_return true;
    } catch (const std::exception &e) {
        Logger::e(kTag, QStringLiteral("_completeResumePlaceholderWithResult 加载失败，fallback _loadThreadMessages"),
                  errText(e));
    }
    // The page moved on: true, but the caller's own check then keeps it from clearing anything.
    if (!restoreCurrent(self, generation, threadId, false)) co_return true;
    // After a failed fetch, the placeholder is removed and the whole history is loaded again
    // without the loading state.
    if (isPlaceholderAt(index)) {
        transcript_.remove(index, 1);
        Q_EMIT changed();
    }
    co_await loadThreadMessages(false);
    co_return true;
}

// A placeholder with partial text, reasoning or tool steps is kept as a finished bubble with the
// error answer after it; an empty one becomes the error answer. The transcript is then written to
// the store.
void ChatSession::failResumePlaceholder(int index, const QString &text, const QString &code) {
    if (index < 0 || index >= transcript_.size()) return;
    const ChatMessage &placeholder = transcript_.at(index);
    const ChatMessage answer = rt::errorAnswer(text, code);
    if (!placeholder.content.isEmpty() || hasText(placeholder.reasoningContent) || !placeholder.toolSteps.isEmpty()) {
        ChatMessage kept = placeholder;
        kept.streaming = false;
        kept.isResumePlaceholder = false;
        transcript_.replaceWith(index, {kept, answer});
    } else {
        transcript_.replace(index, answer);
    }
    Q_EMIT changed();
    scrollToBottom();
    if (threadId_) saveTranscript(*threadId_);
}
