#pragma once

// The state of the chat page without its widgets: one thread of the agent server, its transcript,
// the mode, and the generation that moves on each thread switch and new chat. The page is only its
// view: it shows the transcript model (or messages()) and the flags, calls the operations below and
// follows the signals.
//
// The session is one conversation at a time: it owns the transcript, the conversation's questions
// and the generation; the work is done by parts with one job each: the questions (QuestionSender,
// one QuestionSend each), following their runs (RunFollower over RunPoller), restoring a
// thread (ThreadRestorer) and resuming a run found still under way (RunResumer), the model
// catalogue, the agent's names, and the credit refresh. Each part reaches the session only through
// its host interface, which names what it reads and does; the session implements them privately.
// Every awaited step asks its ChatScope whether the session, its generation and the user still
// stand, so a late answer is dropped and never lands in another thread's transcript or file.

#include "features/chat/chat_agent_names.h"
#include "features/chat/chat_credit_refresh.h"
#include "features/chat/chat_mode.h"
#include "features/chat/chat_model_catalogue.h"
#include "features/chat/chat_question_sender.h"
#include "features/chat/chat_run_follower.h"
#include "features/chat/chat_run_resumer.h"
#include "features/chat/chat_run_settings.h"
#include "features/chat/chat_scope.h"
#include "features/chat/chat_session_inputs.h"
#include "features/chat/chat_thread_restorer.h"
#include "features/chat/chat_transcript.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <chrono>
#include <optional>

// The run's intervals and names are ChatRunSettings', also as ChatSession::pollInterval and so on.
class ChatSession : public QObject,
                    public ChatRunSettings,
                    private ChatScopeHost,
                    private AgentNamesHost,
                    private SenderHost,
                    private FollowerHost,
                    private RestorerHost,
                    private ResumerHost {
    Q_OBJECT
public:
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
    QCoro::Task<> loadThreadMessages(bool showLoading = true) { return restorer_.load(showLoading); }
    void retryLoad() { restorer_.retry(); }  // the error state's retry button
    QCoro::Task<> refreshActiveRun() { return resumer_.refresh(); }
    void setChatMode(ChatMode mode) override;
    void setInputText(const QString &text);
    void handleApplicationState(Qt::ApplicationState state);

    // State shown by the view.
    const ChatPageInputs &inputs() const { return inputs_; }
    const QList<ChatMessage> &messages() const { return transcript_.messages(); }
    // The same bubbles as the list model the chat page views; only the session changes it.
    ChatTranscript *transcript() { return &transcript_; }
    bool isStreaming() const override { return sender_.isStreaming(); }
    bool isLoadingHistory() const { return restorer_.isLoading(); }
    const std::optional<QString> &loadError() const { return restorer_.error(); }
    ChatMode chatMode() const override { return chatMode_; }
    const std::optional<QString> &threadId() const override { return threadId_; }
    // The run the server accepted for the newest question.
    std::optional<QString> runId() const { return sender_.runId(); }
    const std::optional<QString> &restoredAgentName() const override { return agents_.restoredName(); }
    const std::optional<QString> &restoredAgentDisplayName() const { return agents_.restoredDisplayName(); }
    const std::optional<QString> &restoredAgentDefaultPrompt() const { return agents_.restoredDefaultPrompt(); }
    const std::optional<QString> &resolvedDefaultPrompt() const { return agents_.resolvedDefaultPrompt(); }
    // The cached agent list's display name of `agentName`, when the inputs bring none.
    const std::optional<QString> &resolvedDisplayName() const { return agents_.resolvedDisplayName(); }
    const std::optional<QString> &prefilledPrompt() const { return prefilledPrompt_; }
    const std::optional<QString> &resumeRunId() const { return resumer_.runId(); }
    bool isRefreshingActiveRun() const { return resumer_.isRefreshing(); }
    const QList<ModelInfo> &models() const { return models_.models(); }
    const std::optional<QString> &selectedModelName() const override { return models_.selectedName(); }
    const QString &inputText() const { return inputText_; }
    // A run is being followed by the poll timer.
    bool isPolling() const { return runs_.isPolling(); }
    // The runs its questions started that are followed now.
    QStringList followedRuns() const { return runs_.followedRuns(); }
    // A question of the conversation has not ended: its submission, its run, or a cancel of it.
    bool hasSendUnderWay() const { return sender_.hasSendUnderWay(); }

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
    using SendId = ChatTranscript::SendId;

    void placePrompt(const std::optional<QString> &prompt);

    // ---- What the parts read ----
    quint64 generation() const override { return generation_; }
    std::optional<QString> signedInUserId() const override;
    ChatScope scope(std::optional<QString> threadId) override { return ChatScope(*this, *this, std::move(threadId)); }
    bool agentMode() const override { return chatMode_ == ChatMode::agent; }
    bool hasAgentName() const override { return inputs_.agentName && !inputs_.agentName->isEmpty(); }
    std::optional<QString> givenAgentName() const override;
    ChatTranscript &shownTranscript() override { return transcript_; }
    bool isLiveResume(const ChatMessage &message) const override { return resumer_.isLive(message); }
    // The questions: the newest, those still under way, those whose run is followed.
    SendId newestSend() const override { return sender_.newestSend(); }
    bool sendUnderWay(SendId send) const override { return sender_.isUnderWay(send); }
    bool isFollowed(SendId send) const override { return runs_.isFollowed(send); }
    bool keptByRestore(SendId send, SendId mark) const override { return sender_.keptByRestore(send, mark); }
    QSet<QString> runsKeptByRestore(SendId mark) const override { return sender_.runsKeptByRestore(mark); }
    bool liveSendSince(SendId mark) const override { return sender_.liveSendSince(mark); }

    // ---- What the parts do to it ----
    void notifyChanged() override { Q_EMIT changed(); }
    void scrollToBottom(bool again) override { Q_EMIT scrollToBottomRequested(again); }
    // A spinner in the file would spin for ever when the file is all a later restore can show.
    void saveTranscript(const QString &threadId) override;
    void restoreChatMode(ChatMode mode) override { chatMode_ = mode; }
    void adoptCreatedThread(const QString &threadId) override;
    void requestCreditExhaustedDialog(const QString &message) override {
        Q_EMIT creditExhaustedDialogRequested(message);
    }
    void requestRechargeSnackbar(const QString &text) override { Q_EMIT rechargeSnackbarRequested(text); }
    void announceRunSubmitted() override { Q_EMIT runSubmitted(); }
    void refreshCreditNow() override { credit_.now(); }
    void refreshCreditLater() override { credit_.after(creditRefreshDelay); }
    // The agent's names.
    QCoro::Task<std::optional<QString>> agentForSend(QString threadId) override {
        return agents_.agentForSend(std::move(threadId));
    }
    void restoreAgent(const QString &name) override { agents_.restore(name); }
    void forgetRestoredAgent() override { agents_.forgetRestored(); }
    void settleAgent(std::optional<QString> threadId) override { agents_.settle(std::move(threadId)); }
    // The run follower, the restore and the resume.
    void followRun(const QString &threadId, const QString &runId, const std::optional<QString> &originThreadId,
                   SendId send) override {
        runs_.follow(threadId, runId, originThreadId, send);
    }
    void abandonRun(SendId send) override { runs_.abandon(send); }
    void forgetSeenProgress(const QString &runId) override { runs_.forgetSeen(runId); }
    QCoro::Task<> mergeResumedProgress(QString threadId, QString runId) override {
        return runs_.mergeProgress(std::move(threadId), std::move(runId), 0);
    }
    QCoro::Task<> reloadThread() override { return restorer_.load(false); }
    QCoro::Task<> resumeIfNeeded(RestoreScope restore) override { return resumer_.resumeIfNeeded(std::move(restore)); }

    ChatPageInputs inputs_;
    ChatSessionDeps deps_;

    ChatTranscript transcript_;
    std::optional<QString> threadId_;
    quint64 generation_ = 0;  // moves on every thread switch and new chat
    ChatMode chatMode_ = ChatMode::professional;
    QString inputText_;
    std::optional<QString> prefilledPrompt_;
    bool started_ = false;

    ChatModelCatalogue models_;
    ChatAgentNames agents_;
    ChatCreditRefresh credit_;
    RunFollower runs_;
    QuestionSender sender_;
    ThreadRestorer restorer_;
    RunResumer resumer_;
};
