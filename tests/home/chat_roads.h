#pragma once

// What the chat suites through the home shell share: the shell of the main-layout route with its
// real chat pages, the roads a user takes to a conversation and to a question, the stand-in's
// slow answers held until the test lets them go, and what the stand-in was asked.

#include "../chat/chat_fakes.h"
#include "data/network/dio_client.h"
#include "data/providers/user_notifier.h"
#include "design/widgets/base_dialog.h"
#include "design/widgets/confirm_dialog.h"
#include "design/widgets/toast.h"
#include "features/chat/chat_input.h"
#include "features/chat/chat_page.h"
#include "features/credit/credit_providers.h"
#include "features/history/history_card_list.h"
#include "features/history/history_list_model.h"
#include "features/history/left_sidebar.h"
#include "features/history/mobile_history_page.h"
#include "features/history/sidebar_history_list.h"
#include "features/notices/channel_controls.h"
#include "features/settings/settings_page.h"
#include "home_shell.h"
#include "layout/scaffolds.h"
#include "standin/server.h"
#include "test_env.h"
#include "ui_fixtures.h"
#include "user_input.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTest>
#include <functional>
#include <memory>

namespace chatroads {

inline const QString kThreads = QStringLiteral("/api/deerflow/api/threads/");

// The shell of the main-layout route in a window, its chat pages on `timers` (real ones when null).
struct Shell : fixture::HomeShell {
    Shell(int width, int height, std::shared_ptr<chatfake::ManualTimers> timers = nullptr)
        : HomeShell({width, height}, {.routed = true, .page = fixture::realChatOptions(std::move(timers))}) {}
    ChatPage *chat() const { return page ? qobject_cast<ChatPage *>(page->chatPage()) : nullptr; }
    ChatPage *slotChat() const { return page ? qobject_cast<ChatPage *>(page->historyChatPage()) : nullptr; }
    // The chat page on screen, if one is.
    ChatPage *shownChat() const {
        for (ChatPage *chat : {this->chat(), slotChat()})
            if (chat && chat->isVisible()) return chat;
        return nullptr;
    }
    bool tapBottomNav(PageKey key) const {
        return userinput::click(page->scaffold()->mobile()->navButtons().value(HomeNavItems::indexOf(key)));
    }
    MobileHistoryPage *historyPage() const { return qobject_cast<MobileHistoryPage *>(page->historyPage()); }
    // Whether the history loads with no conversation in it (a new user's first start).
    bool historyLoadedEmpty() const {
        return QTest::qWaitFor(
            [this] { return !page->state().isLoadingHistories() && page->state().histories().isEmpty(); });
    }
    // The chat a question is asked in at this width, once it can send: the desktop's, else that of
    // the 对话 tab, tapped; null when it does not get there.
    ChatPage *askingChat() const {
        if (!desktop() && !tapBottomNav(PageKey::history)) return nullptr;
        ChatPage *asking = desktop() ? chat() : slotChat();
        const bool ready =
            QTest::qWaitFor([asking] { return asking->isVisible() && asking->session()->selectedModelName(); });
        return ready ? asking : nullptr;
    }
};

// The part of the history card or sidebar row of `threadId` tapped, as a user picks it.
template <class List, class Part>
bool tapThread(List *list, const QString &threadId, Part part) {
    for (int row = 0; row < list->rowCount(); ++row) {
        const QModelIndex index = list->rowIndex(row);
        if (index.data(HistoryListModel::ThreadIdRole).toString() != threadId) continue;
        list->scrollTo(index);
        QCoreApplication::processEvents();
        const QPoint at = list->partRect(index, part).center();
        QTest::mouseMove(list->viewport(), at);
        return userinput::click(list->viewport(), {}, at);
    }
    return false;
}

// The thread's row opened from the history as a user opens it: the sidebar row on the desktop, the
// card's 继续对话 in the narrow 对话 tab.
inline bool openRow(Shell &shell, const QString &threadId) {
    if (shell.desktop()) return tapThread(shell.sidebar()->historyList(), threadId, SidebarHistoryList::body);
    if (!shell.tapBottomNav(PageKey::history)) return false;
    if (!QTest::qWaitFor([&shell] { return shell.historyPage()->isVisible(); })) return false;
    return tapThread(shell.historyPage()->cardList(), threadId, HistoryCardList::resume);
}

// Requests of `method` to a path `pattern` matches, from the `from`-th request of the stand-in on.
inline QList<standin::Request> requestsMatching(testenv::TestEnv &env, const QByteArray &method,
                                                const QRegularExpression &pattern, qsizetype from = 0) {
    QList<standin::Request> out;
    const QList<standin::Request> all = env.server().requests();
    for (qsizetype i = from; i < all.size(); ++i)
        if (all[i].method == method && pattern.match(all[i].path).hasMatch()) out << all[i];
    return out;
}

// Run starts the stand-in has been asked for, on any thread.
inline int runStarts(testenv::TestEnv &env) {
    static const QRegularExpression runs(QStringLiteral("^/api/deerflow/api/threads/[^/]+/runs$"));
    return int(requestsMatching(env, "POST", runs).size());
}

// Threads the stand-in has been asked to make.
inline int threadCreations(testenv::TestEnv &env) {
    static const QRegularExpression threads(QStringLiteral("^/api/deerflow/api/threads$"));
    return int(requestsMatching(env, "POST", threads).size());
}

// Listings of a thread's runs: what a poll tick and a restore ask.
inline int runListings(testenv::TestEnv &env, const QString &threadId) {
    int n = 0;
    for (const standin::Request &r : env.server().requestsTo(kThreads + threadId + QStringLiteral("/runs")))
        n += r.method == "GET";
    return n;
}

// Requests about `threadId` from the `from`-th request of the stand-in on.
inline QStringList requestsAbout(testenv::TestEnv &env, const QString &threadId, qsizetype from) {
    QStringList out;
    const QList<standin::Request> all = env.server().requests();
    for (qsizetype i = from; i < all.size(); ++i)
        if (all[i].path.startsWith(kThreads + threadId)) out << QString::fromLatin1(all[i].method) + u' ' + all[i].path;
    return out;
}

// The cancels asked of the stand-in, on any thread, as "<thread>/<run>".
inline QStringList cancelsAsked(testenv::TestEnv &env) {
    static const QRegularExpression cancel(QStringLiteral("^/api/deerflow/api/threads/([^/]+)/runs/([^/]+)/cancel$"));
    QStringList out;
    for (const standin::Request &r : requestsMatching(env, "POST", cancel)) {
        const QRegularExpressionMatch m = cancel.match(r.path);
        out << m.captured(1) + u'/' + m.captured(2);
    }
    return out;
}

inline int runCancels(testenv::TestEnv &env) {
    return int(cancelsAsked(env).size());
}

// Types a question as an input method commits it.
inline void typeInto(ChatPage *chat, const QString &text) {
    ChatInputEdit *edit = chat->input()->editor();
    edit->setFocus();
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(edit, &commit);
}

// Types a question and presses Enter through the window; true once the stand-in has been asked to
// start its run.
inline bool ask(testenv::TestEnv &env, ChatPage *chat, const QString &question) {
    typeInto(chat, question);
    const int before = runStarts(env);
    return userinput::pressKey(
        chat->input()->editor(), Qt::Key_Return, [&] { return runStarts(env) > before; }, 30000);
}

// Types a question and presses Enter, without waiting for the server: true once `done` holds (by
// default, once it is being sent).
inline bool startAsking(ChatPage *chat, const QString &question, std::function<bool()> done = {}) {
    typeInto(chat, question);
    if (!done) done = [chat] { return chat->session()->isStreaming(); };
    return userinput::pressKey(chat->input()->editor(), Qt::Key_Return, done);
}

// The next request of `method` to `pattern` is handled (and answered) only when the test releases it.
inline void holdNext(testenv::TestEnv &env, const QByteArray &method, const QString &pattern) {
    env.server().script(method, pattern, standin::Reply::handledOnRelease(), 1);
}

// The next thread made on the stand-in is answered only when the test releases it.
inline void holdNextThreadCreation(testenv::TestEnv &env) {
    standin::Server &server = env.server();
    server.script(
        "POST", QStringLiteral("/api/deerflow/api/threads"),
        [&server](const standin::Request &r) { return server.routeReply(r).heldBack(); }, 1);
}

// The next run started on the stand-in is answered only when the test releases it.
inline void holdNextRunStart(testenv::TestEnv &env) {
    standin::Server &server = env.server();
    server.script(
        "POST", QStringLiteral("/api/deerflow/api/threads/:id/runs"),
        [&server](const standin::Request &r) { return server.routeReply(r).heldBack(); }, 1);
}

// Each case starts with no toast, the home tab, no credit read yet and the demo user signed in.
inline void resetNotifiers() {
    ToastNotifier::instance().resetForTests();
    CurrentTabNotifier::instance().resetForTests();
    CreditStatusNotifier::instance().resetForTests();
    CreditAccountNotifier::instance().resetForTests();
    UserNotifier::instance().setUser(fixture::demoUser());
}

// Requests of the client still waiting for their answers.
inline int repliesAwaited() {
    int n = 0;
    for (const QNetworkReply *reply : DioClient::instance().nam().findChildren<QNetworkReply *>())
        n += reply->isFinished() ? 0 : 1;
    return n;
}

// Runs the event loop until everything the client asked has been answered, but for the answers the
// stand-in holds, and what those answers started has run: the stand-in is quiet without a clock.
inline bool settle(testenv::TestEnv &env, int timeoutMs = 10000) {
    QElapsedTimer since;
    since.start();
    int quiet = 0;
    while (since.elapsed() < timeoutMs) {
        if (!testenv::drainPosted()) return false;
        QTest::qWait(1);
        quiet = repliesAwaited() <= env.server().heldReplies() ? quiet + 1 : 0;
        if (quiet >= 3) return true;
    }
    return false;
}

// The polls tick, as their timers would, each tick settled, until `done` holds (at most `ticks`).
inline bool tickUntil(testenv::TestEnv &env, chatfake::ManualTimers &timers, const std::function<bool()> &done,
                      int ticks = 8) {
    for (int tick = 0; tick < ticks && !done(); ++tick) {
        if (!userinput::runInLoop([&timers] { timers.fire(ChatSession::pollInterval); })) return false;
        if (!settle(env)) return false;
    }
    return done();
}

inline bool toastShown(const QString &text) {
    for (const ToastMessage &t : ToastNotifier::instance().state()) {
        if (t.message == text) return true;
    }
    return false;
}

// 设置 → 清空缓存 from the user menu of the desktop frame, confirmed; true once the lists have been
// pulled again and the dialog is closed.
inline bool clearCacheFromSettings(Shell &shell, testenv::TestEnv &env) {
    auto *settings = shell.openFromUserMenu<SettingsPage>(QStringLiteral("设置"));
    if (!settings) return false;
    QWidget *clear = settings->clearCacheButton();
    for (QWidget *up = clear->parentWidget(); up; up = up->parentWidget())
        if (auto *scroll = qobject_cast<QScrollArea *>(up)) scroll->ensureWidgetVisible(clear);
    if (!testenv::drainPosted()) return false;
    const auto refills = [&env] { return env.logLines().filter(QStringLiteral("后台静默拉取完成")).size(); };
    const qsizetype before = refills();
    if (!userinput::click(clear, [&shell] { return !ConfirmDialog::shownIn(&shell.window).isEmpty(); })) return false;
    if (!userinput::click(ConfirmDialog::shownIn(&shell.window).first()->confirmButton(),
                          [&] { return refills() > before; }))
        return false;
    return userinput::click(settings->dialog()->closeButton(), [&shell] { return !shell.shown<SettingsPage>(); });
}

inline bool answered(const ChatPage *chat) {
    const ChatSession *session = chat ? chat->session() : nullptr;
    return session && !session->isPolling() && !session->isStreaming() && session->messages().size() >= 2 &&
           !session->messages().last().streaming;
}

}  // namespace chatroads
