#pragma once

// The state of the chat page without its widgets: one thread of the agent server, the prompts sent
// to it as runs, the polling of a submitted run until it ends, the conversion of its messages into
// bubbles, and the restore of a thread from this machine and from the server. The page is only its
// view: it shows the transcript model (or messages()) and the flags, calls the operations below and
// follows the signals.
//
// Every awaited step re-checks that the session still exists and that it still shows the thread it
// started for (a generation number moves on each thread switch and new chat), so a late answer is
// dropped and never lands in another thread's transcript or file.

#include "features/chat/chat_agent_names.h"
#include "features/chat/chat_credit_refresh.h"
#include "features/chat/chat_mode.h"
#include "features/chat/chat_model_catalogue.h"
#include "features/chat/chat_question_sender.h"
#include "features/chat/chat_run_follower.h"
#include "features/chat/chat_scope.h"
#include "features/chat/chat_session_inputs.h"
#include "features/chat/chat_transcript.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <chrono>
#include <optional>

class ChatSession : public QObject {
    Q_OBJECT
public:
    // The named intervals of a run; tests shrink them.
    static inline std::chrono::milliseconds pollInterval{5000};
    static inline std::chrono::milliseconds hintDelay{3000};
    static inline std::chrono::milliseconds pollGiveUp{300'000};
    static inline std::chrono::milliseconds creditRefreshDelay{1000};
    // More failed ticks in a row than this end the poll.
    static constexpr int kMaxPollErrors = 5;
    static inline const QString kLeadAgent = QStringLiteral("lead_agent");

    ChatSession(ChatPageInputs inputs, ChatSessionDeps deps = {}, QObject *parent = nullptr);
    ~ChatSession() override;

    // Page creation: restore of the given thread, agent prompt, models, cache-cleared listening.
    // Separate from the constructor so the view can connect first.
    void start();
    // The shell rebuilt the page with other inputs.
    void setInputs(const ChatPageInputs &inputs);

    // Operations of the view.
    QCoro::Task<> sendMessage(QString text) { return sender_.send(std::move(text)); }
    void stopStreaming() { sender_.stop(); }
    QCoro::Task<> regenerate() { return sender_.regenerate(); }
    QCoro::Task<> loadModels() { return models_.load(); }
    QCoro::Task<> loadThreadMessages(bool showLoading = true);
    void retryLoad();  // the error state's retry button
    QCoro::Task<> refreshActiveRun();
    void setChatMode(ChatMode mode);
    void setInputText(const QString &text);
    void handleApplicationState(Qt::ApplicationState state);

    // State shown by the view.
    const ChatPageInputs &inputs() const { return inputs_; }
    const QList<ChatMessage> &messages() const { return transcript_.messages(); }
    // The same bubbles as the list model the chat page views; only the session changes it.
    ChatTranscript *transcript() { return &transcript_; }
    bool isStreaming() const { return sender_.isStreaming(); }
    bool isLoadingHistory() const { return isLoadingHistory_; }
    const std::optional<QString> &loadError() const { return loadError_; }
    ChatMode chatMode() const { return chatMode_; }
    const std::optional<QString> &threadId() const { return threadId_; }
    const std::optional<QString> &runId() const { return sender_.runId(); }
    const std::optional<QString> &restoredAgentName() const { return agents_.restoredName(); }
    const std::optional<QString> &restoredAgentDisplayName() const { return agents_.restoredDisplayName(); }
    const std::optional<QString> &restoredAgentDefaultPrompt() const { return agents_.restoredDefaultPrompt(); }
    const std::optional<QString> &resolvedDefaultPrompt() const { return agents_.resolvedDefaultPrompt(); }
    // The cached agent list's display name of `agentName`, when the inputs bring none.
    const std::optional<QString> &resolvedDisplayName() const { return agents_.resolvedDisplayName(); }
    const std::optional<QString> &prefilledPrompt() const { return prefilledPrompt_; }
    const std::optional<QString> &resumeRunId() const { return resumeRunId_; }
    bool isRefreshingActiveRun() const { return isRefreshingActiveRun_; }
    const QList<ModelInfo> &models() const { return models_.models(); }
    const std::optional<QString> &selectedModelName() const { return models_.selectedName(); }
    const QString &inputText() const { return inputText_; }
    // A run is being followed by the poll timer.
    bool isPolling() const { return runs_.isPolling(); }

    // Current local time as "HH:mm".
    static QString formatNow();

Q_SIGNALS:
    void changed();  // redraw
    // Scroll the message list to its end; `again` also after the next frame.
    void scrollToBottomRequested(bool again);
    void threadCreated(const QString &threadId);                  // onThreadCreated
    void runSubmitted();                                          // onRunSubmitted
    void creditExhaustedDialogRequested(const QString &message);  // empty: the default lines
    void rechargeSnackbarRequested(const QString &text);
    void inputTextChanged(const QString &text);
    void focusInputRequested();  // after the next frame, when the page is still shown

private:
    // The parts work on the session's transcript, thread and generation.
    friend class ChatScope;
    friend class ChatAgentNames;
    friend class QuestionSender;
    friend class RunFollower;

    using SendId = ChatTranscript::SendId;

    SendId followedSend() const { return runs_.followedSend(); }
    int restoredRowCount(SendId mark) const;
    // The restored bubbles, followed by the bubbles a restore keeps.
    void showRestored(const QList<ChatMessage> &restored, SendId mark);
    void saveTranscript(const QString &threadId);

    // Restore, in the order of its steps.
    // The session still exists and still shows `threadId` of this generation.
    static bool restoreCurrent(const QPointer<ChatSession> &self, quint64 generation, const QString &threadId,
                               bool logDropped = true);
    // One restore: its thread and generation, and the newest send when it began.
    struct RestoreScope {
        QPointer<ChatSession> self;
        QString threadId;
        quint64 generation = 0;
        SendId mark = 0;
        bool current(bool logDropped = true) const;
    };
    // How the fallback after empty run pages ended: the restore is over (dropped, or the fallback
    // filled the page), the shown bubbles stay, or nothing was found anywhere.
    enum class FallbackEnd { finished, keepsShown, nothingFound };
    void restoreModeFromHistory(const QString &threadId);
    bool showCachedMessages(const RestoreScope &scope);
    QCoro::Task<std::optional<QList<Run>>> listRestoreRuns(RestoreScope scope);  // none: dropped
    QCoro::Task<bool> restoreModeAndAgent(RestoreScope scope, QList<Run> runs);  // false: dropped
    QCoro::Task<> restoreWithoutRuns(RestoreScope scope);
    QCoro::Task<std::optional<QList<RunMessage>>> collectRunMessages(RestoreScope scope, QList<Run> runs);
    QCoro::Task<FallbackEnd> restoreFromFallback(RestoreScope scope);
    QList<ChatMessage> convertRestoredRuns(const RestoreScope &scope, QList<RunMessage> collected) const;
    void showRestoredRuns(const RestoreScope &scope, const QList<ChatMessage> &restored);
    QCoro::Task<std::optional<QList<ChatMessage>>> tryFallbackMessages(QString threadId, quint64 generation);
    void appendFailurePlaceholderIfNeeded(const QList<Run> &runs, SendId mark);
    QCoro::Task<> attachThreadArtifacts(QString threadId, quint64 generation, QList<ChatMessage> restored);

    // Resume.
    QCoro::Task<> resumePollingIfNeeded(QString threadId, quint64 generation, SendId mark);
    QCoro::Task<bool> completeResumePlaceholderWithResult(QString threadId, QString runId, int index,
                                                          quint64 generation);
    void failResumePlaceholder(int index, const QString &text, const QString &code);

    void scrollToBottom(bool again = false);
    bool agentMode() const { return chatMode_ == ChatMode::agent; }
    // The bubble of a resumed run that is still under way: a new send, its end or its stop leave it
    // be; only the run's own refresh ends it.
    bool isLiveResume(const ChatMessage &message) const {
        return resumeRunId_ && message.streaming && message.isResumePlaceholder;
    }
    bool hasAgentName() const { return inputs_.agentName && !inputs_.agentName->isEmpty(); }
    std::optional<QString> signedInUserId() const;

    ChatPageInputs inputs_;
    ChatSessionDeps deps_;

    ChatTranscript transcript_;
    bool isLoadingHistory_ = false;
    std::optional<QString> loadError_;
    ChatMode chatMode_ = ChatMode::professional;
    std::optional<QString> threadId_;
    std::optional<QString> prefilledPrompt_;
    std::optional<QString> resumeRunId_;
    bool isRefreshingActiveRun_ = false;
    QString inputText_;

    quint64 generation_ = 0;  // moves on every thread switch and new chat
    bool started_ = false;

    ChatModelCatalogue models_;
    ChatAgentNames agents_;
    ChatCreditRefresh credit_;
    RunFollower runs_;
    QuestionSender sender_;
};
