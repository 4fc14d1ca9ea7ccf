// Generated sequences of user steps through the home shell on a real window against the stand-in:
// questions typed and sent (their thread, their run start and later their cancel and their polls
// answered, held or refused), 停止, Ctrl+N, a history row opened, the narrow 对话 tab, the window
// resized across the layout's width, 清空缓存, signing out and in, held answers let go and the
// polls ticking. After every step the rules a user relies on are checked:
//   (1) every cancel names a run that a question shown at a 停止 in that conversation started;
//   (2) every run the client started is followed until it ends or is cancelled;
//   (3) every thread the client made holds its question, or is not listed;
//   (4) 停止 shows exactly when the shown conversation has a question under way;
//   (5) no typed text is lost: it is in an input box, in a question shown, or on its way;
//   (6) nothing is asked for a user who is no longer signed in.
// A failure is shrunk to the shortest sequence that still fails and printed with its seed. Slow
// answers are replies the stand-in holds until a step lets them go; the polls tick when a step
// fires them: a seed replays exactly.
//
// A fixed set of seeds runs by default. MIREL_RC_SEEDS runs others ("7", "1,5,9", "100-140"), and
// MIREL_RC_SEQUENCES sets the sequences drawn per seed; RC_PARAMS="reproduce=…" replays a printed
// failure.

#include "app/router/app_router.h"
#include "chat_roads.h"
#include "data/local/conversation_cache.h"
#include "data/providers/user_notifier.h"
#include "design/widgets/confirm_dialog.h"
#include "features/chat/chat_conversations.h"
#include "features/credit/credit_providers.h"
#include "features/home/account_tab_page.h"
#include "standin/chat_state.h"
#include "test_main.h"
#include "ui_fixtures.h"
#include "utils/logger.h"

#include <rapidcheck.h>
#include <rapidcheck/state.h>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>
#include <iostream>
#include <sstream>

using namespace chatroads;

namespace {

constexpr std::size_t kFewestSteps = 6;
constexpr std::size_t kMostSteps = 12;
// The seeds CI runs, and the sequences drawn from each.
constexpr std::uint64_t kSeeds[] = {1, 2, 3, 4};
constexpr int kSequencesPerSeed = 2;

const QString kThreadsPath = QStringLiteral("/api/deerflow/api/threads");
const QRegularExpression kRunsPath(QStringLiteral("^/api/deerflow/api/threads/([^/]+)/runs$"));
const QRegularExpression kCancelPath(QStringLiteral("^/api/deerflow/api/threads/([^/]+)/runs/([^/]+)/cancel$"));

// How the stand-in answers the next request of a kind.
enum class Answer { normal, held, refused };

const char *answerName(Answer answer) {
    switch (answer) {
        case Answer::normal:
            return "answered";
        case Answer::held:
            return "held";
        case Answer::refused:
            return "refused";
    }
    return "";
}

rc::Gen<Answer> anAnswer() {
    return rc::gen::weightedElement<Answer>({{5, Answer::normal}, {3, Answer::held}, {1, Answer::refused}});
}

bool isFinal(const QString &status) {
    return status != QLatin1String("pending") && status != QLatin1String("running");
}

QString textOf(const QJsonValue &content) {
    if (content.isString()) return content.toString();
    QStringList parts;
    for (const QJsonValue &part : content.toArray()) parts << part.toObject().value(QStringLiteral("text")).toString();
    return parts.join(QString());
}

// The question a run was started with.
QString questionOf(const standin::ChatState::Run &run) {
    for (const QJsonObject &message : run.messages) {
        const QJsonObject record = message.value(QStringLiteral("content")).toObject();
        if (record.value(QStringLiteral("type")) == QLatin1String("human"))
            return textOf(record.value(QStringLiteral("content")));
    }
    return {};
}

// The question a run start asks.
QString questionOf(const standin::Request &request) {
    const QJsonArray messages =
        request.json().toObject().value(QStringLiteral("input")).toObject().value(QStringLiteral("messages")).toArray();
    return messages.isEmpty() ? QString() : textOf(messages.last().toObject().value(QStringLiteral("content")));
}

// The title a thread was made with, from the stand-in's thread or the request that made it.
QString titleOf(const QJsonObject &thread) {
    return thread.value(QStringLiteral("metadata")).toObject().value(QStringLiteral("title")).toString();
}
QString titleOf(const standin::Request &request) {
    return titleOf(request.json().toObject());
}

bool isThreadCreation(const standin::Request &r) {
    return r.method == "POST" && r.path == kThreadsPath;
}

// The thread of a run start, a run listing (GET) or a cancel; empty for other requests.
QString runsThreadOf(const standin::Request &r, const QByteArray &method) {
    const QRegularExpressionMatch m = kRunsPath.match(r.path);
    return r.method == method && m.hasMatch() ? m.captured(1) : QString();
}

QString cancelledRunOf(const standin::Request &r) {
    const QRegularExpressionMatch m = kCancelPath.match(r.path);
    return r.method == "POST" && m.hasMatch() ? m.captured(2) : QString();
}

QStringList questionsIn(const ChatSession *session) {
    QStringList out;
    if (!session) return out;
    for (const ChatMessage &m : session->messages())
        if (m.role == QLatin1String("user")) out << m.content;
    return out;
}

// ---- The model the steps are drawn against ----

struct Model {
    bool signedIn = true;
    bool narrow = false;
};

class Walk;
using Step = rc::state::Command<Model, Walk>;

// ---- The system the steps walk: the shell in a window, its stand-in and what the walk saw ----

class Walk {
public:
    explicit Walk(bool narrow) {
        standin::ChatState &server = env.server().state<standin::ChatState>();
        server.threads.clear();
        server.runs.clear();
        user_ = fixture::demoUser().userId;
        shell_ = std::make_unique<Shell>(narrow ? 700 : 1280, 900, timers_);
        waitForShell();
    }
    ~Walk() {
        // Every held answer goes out, and what it started ends, before the shell and the stand-in go.
        env.server().clearScripts();
        env.server().releaseHeld();
        (void)settle(env);
        shell_.reset();
        (void)testenv::drainPosted();
        env.server().clearScripts();
    }
    Walk(const Walk &) = delete;
    Walk &operator=(const Walk &) = delete;

    testenv::TestEnv env;

    // ---- The steps ----

    void ask(const QString &marker, Answer thread, Answer run, bool enter) {
        ChatPage *chat = shell_->shownChat();
        if (!chat || !chat->session()) return note("no chat page shown");
        const QString text = QStringLiteral("问%1号%2").arg(++asked_).arg(marker);
        typed_ << text;
        if (chat == shell_->slotChat()) seen_.insert(QStringLiteral("asked in 对话"));
        arm("POST", kThreadsPath, thread, false);
        arm("POST", kThreadsPath + QStringLiteral("/:id/runs"), run, false);
        typeInto(chat, text);
        if (enter) (void)userinput::pressKey(chat->input()->editor(), Qt::Key_Return);
        note(QStringLiteral("%1 \"%2\"").arg(enter ? QStringLiteral("sent") : QStringLiteral("typed"), text));
    }

    void stop(Answer cancel) {
        ChatPage *chat = shell_->shownChat();
        QAbstractButton *button = chat ? chat->input()->stopButton() : nullptr;
        if (!button || !button->isVisible()) return note("no 停止 shown");
        const QStringList shown = questionsIn(chat->session());
        stops_.append(StopClick{env.server().requests().size(), chat->session()->threadId(), shown});
        for (const QString &q : shown) stoppedQuestions_.insert(q);
        arm("POST", kThreadsPath + QStringLiteral("/:id/runs/:runId/cancel"), cancel, true);
        (void)userinput::click(button);
    }

    void newChat() { (void)shell_->newChat(); }

    void openRow(int pick) {
        const QList<HistItem> rows = shell_->page->state().histories();
        if (rows.isEmpty()) return note("no row listed");
        const QString thread = rows.at(pick % rows.size()).threadId;
        if (!chatroads::openRow(*shell_, thread)) return note("the row could not be reached");
        (void)QTest::qWaitFor(
            [this, &thread] {
                ChatPage *chat = shell_->shownChat();
                return chat && chat->session() && chat->session()->threadId() == std::optional<QString>(thread);
            },
            2000);
    }

    void talkTab() { (void)shell_->tapBottomNav(PageKey::history); }

    void resize(bool narrow) { (void)shell_->resize(narrow ? 700 : 1280, 900); }

    void clearCache() {
        if (!clearCacheFromSettings(*shell_, env)) return fail("清空缓存 did not go through");
        // The files of every thread are gone.
        for (const QString &thread : env.server().state<standin::ChatState>().threads.keys()) fileGone_.insert(thread);
    }

    void signOut() {
        const auto gone = [this] { return !shell_->page; };
        if (shell_->desktop()) {
            if (!shell_->openFromUserMenu(QStringLiteral("退出登录"),
                                          [this] { return !ConfirmDialog::shownIn(&shell_->host).isEmpty(); }))
                return fail("退出登录 is not offered");
            (void)userinput::click(ConfirmDialog::shownIn(&shell_->host).first()->confirmButton(), gone);
        } else {
            if (!shell_->tapBottomNav(PageKey::account)) return fail("我的 is not offered");
            auto *account = shell_->shown<AccountTabPage>();
            if (!account) return fail("我的 did not open");
            (void)userinput::click(account->logoutButton(), gone);
        }
        if (shell_->page) return fail("the shell stays after 退出登录");
        signedIn_ = false;
        signedOutAt_ = env.server().requests().size();
        formerUsers_.insert(user_);
        heldEarlier_ = held_.size();
        // A thread whose making is answered only now is no one's: its question left with the user.
        const standin::ChatState &state = env.server().state<standin::ChatState>();
        for (const standin::Request &r : std::as_const(held_))
            for (auto it = state.threads.cbegin(); it != state.threads.cend(); ++it)
                if (isThreadCreation(r) && titleOf(it->thread) == titleOf(r)) orphans_.insert(it.key());
        for (const QString &run : env.server().state<standin::ChatState>().runs.keys()) earlierRuns_.insert(run);
        typed_.clear();
    }

    void signIn(bool other) {
        const UserInfo who = other ? fixture::otherUser(QString()) : fixture::demoUser();
        UserNotifier::instance().setUser(who);
        user_ = who.userId;
        signedIn_ = true;
        (void)userinput::runInLoop([this] { shell_->router.replaceAll(Route::mainLayout()); });
        shell_->page = qobject_cast<MainLayoutPage *>(shell_->host.currentWidget());
        if (!shell_->page) return fail("no shell after signing in");
        waitForShell();
    }

    void release(bool all) {
        if (held_.isEmpty()) return note("nothing held");
        if (all) {
            env.server().releaseHeld();
            held_.clear();
            heldEarlier_ = 0;
            return;
        }
        int n = 0;
        env.server().releaseHeld([&n](const standin::Request &) { return n++ == 0; });
        held_.removeFirst();
        heldEarlier_ = std::max<qsizetype>(0, heldEarlier_ - 1);
    }

    void tick(Answer listing) {
        arm("GET", kThreadsPath + QStringLiteral("/:id/runs"), listing, false);
        // The runs that must be listed by this tick: each still under way and followed.
        QStringList due;
        for (const auto &[run, thread] : runsToFollow()) due << run;
        const qsizetype before = env.server().requests().size();
        (void)userinput::runInLoop([this] { timers_->fireAll(ChatSession::pollInterval); });
        (void)settle(env);
        lastTick_ = steps_;
        const QList<standin::Request> all = env.server().requests();
        const standin::ChatState &state = env.server().state<standin::ChatState>();
        for (const QString &run : std::as_const(due)) {
            const QString thread = state.runs.value(run).record.value(QStringLiteral("thread_id")).toString();
            bool listed = false;
            for (qsizetype i = before; i < all.size() && !listed; ++i) listed = runsThreadOf(all[i], "GET") == thread;
            if (!listed) fault(QStringLiteral("(2) the tick did not ask after run %1 of thread %2").arg(run, thread));
        }
    }

    // ---- After every step ----

    void settleStep(const std::string &step) {
        (void)settle(env);
        env.server().clearScripts();
        ++steps_;
        log_ << QString::fromStdString(step) + (notes_.isEmpty() ? QString() : QStringLiteral(" (") + notes_ + u')');
        notes_.clear();
        observe();
        if (signedIn_) {
            checkCancels();
            checkFollowed();
            checkListedThreads();
            checkStop();
            checkTypedText();
        }
        checkSignedOut();
        tally();
        const QList<standin::Request> all = env.server().requests();
        QStringList asked;
        for (qsizetype i = stepFrom_; i < all.size(); ++i)
            if (all[i].path.startsWith(kThreadsPath)) asked << QString::fromLatin1(all[i].method) + u' ' + all[i].path;
        stepFrom_ = all.size();
        if (!faults_.isEmpty()) {
            const QString text =
                QStringLiteral("after step %1 of\n  %2\n%3\nthe step asked the agent server:\n  %4")
                    .arg(steps_)
                    .arg(log_.join(QStringLiteral("\n  ")), faults_.join(u'\n'), asked.join(QStringLiteral("\n  ")));
            faults_.clear();
            RC_FAIL(text.toStdString());
        }
    }

    // What the walk went through, for the tally of an exploring run.
    const QSet<QString> &seen() const { return seen_; }

private:
    struct StopClick {
        qsizetype at;  // the requests before it
        std::optional<QString> thread;
        QStringList questions;  // those the conversation showed
    };

    void tally() {
        for (const standin::Request &r : env.server().requests())
            if (!cancelledRunOf(r).isEmpty()) seen_.insert(QStringLiteral("a cancel"));
        if (!refusedCancels_.isEmpty()) seen_.insert(QStringLiteral("a refused cancel"));
        if (!stops_.isEmpty()) seen_.insert(QStringLiteral("停止"));
        if (signedOutAt_ >= 0) seen_.insert(QStringLiteral("signed out"));
        if (!fileGone_.isEmpty()) seen_.insert(QStringLiteral("清空缓存"));
        for (ChatPage *chat : {shell_->chat(), shell_->slotChat()})
            if (chat && chat->conversations())
                for (ChatSession *aside : chat->conversations()->aside())
                    if (!aside->followedRuns().isEmpty()) seen_.insert(QStringLiteral("a run followed out of sight"));
        for (ChatSession *session : sessions())
            if (session->followedRuns().size() > 1) seen_.insert(QStringLiteral("two runs followed at once"));
    }

    void waitForShell() {
        (void)QTest::qWaitFor([this] {
            ChatPage *chat = shell_->shownChat();
            return shell_->page && !shell_->page->state().isLoadingHistories() && chat && chat->session() &&
                   chat->session()->selectedModelName();
        });
        (void)settle(env);
    }

    void note(const QString &text) { notes_ = text; }
    void fail(const QString &text) { faults_ << QStringLiteral("the step failed: ") + text; }
    void fault(const QString &text) { faults_ << text; }

    // The next request to `pattern` is answered as drawn; a held one waits for a release, its
    // change made at once (`handledOnRelease`: only when released).
    void arm(const QByteArray &method, const QString &pattern, Answer answer, bool handledOnRelease) {
        if (answer == Answer::normal) return;
        standin::Server &server = env.server();
        server.script(
            method, pattern,
            [this, answer, handledOnRelease, &server](const standin::Request &r) {
                if (answer == Answer::refused) {
                    refused_ << r;
                    return standin::Reply::error(500, QStringLiteral("refused by the walk"));
                }
                held_ << r;
                return handledOnRelease ? standin::Reply::handledOnRelease() : server.routeReply(r).heldBack();
            },
            1);
    }

    // What the stand-in holds now: the runs and threads it made, and which answers wait.
    void observe() {
        const standin::ChatState &state = env.server().state<standin::ChatState>();
        for (auto it = state.threads.cbegin(); it != state.threads.cend(); ++it)
            if (!maker_.contains(it.key())) maker_.insert(it.key(), signedIn_ ? user_ : QString());
        for (auto it = state.runs.cbegin(); it != state.runs.cend(); ++it)
            if (isFinal(it->record.value(QStringLiteral("status")).toString()) && !finalAt_.contains(it.key()))
                finalAt_.insert(it.key(), steps_);
        refusedListings_.clear();
        refusedCancels_.clear();
        for (const standin::Request &r : std::as_const(refused_)) {
            const QString thread = runsThreadOf(r, "GET");
            if (!thread.isEmpty()) ++refusedListings_[thread];
            const QString run = cancelledRunOf(r);
            if (!run.isEmpty()) refusedCancels_.insert(run);
        }
    }

    QString statusOf(const QString &run) {
        return env.server()
            .state<standin::ChatState>()
            .runs.value(run)
            .record.value(QStringLiteral("status"))
            .toString();
    }

    // Its start's answer still held: the client does not know the run yet.
    bool startHeld(const QString &thread, const QString &question) const {
        for (const standin::Request &r : held_)
            if (runsThreadOf(r, "POST") == thread && questionOf(r) == question) return true;
        return false;
    }
    bool cancelHeld(const QString &run) const {
        for (const standin::Request &r : held_)
            if (cancelledRunOf(r) == run) return true;
        return false;
    }
    bool listingHeld(const QString &thread) const {
        for (const standin::Request &r : held_)
            if (runsThreadOf(r, "GET") == thread) return true;
        return false;
    }
    // A cancel of it was asked for and not refused.
    bool cancelAsked(const QString &run) {
        if (refusedCancels_.contains(run)) return false;
        for (const standin::Request &r : env.server().requests())
            if (cancelledRunOf(r) == run) return true;
        return false;
    }
    // Its poll may have given up after its listings were refused.
    bool pollMayHaveEnded(const QString &thread) const { return refusedListings_.value(thread) >= 5; }

    // The runs started in this sign-in that the client must be following now, with their threads.
    std::vector<std::pair<QString, QString>> runsToFollow() {
        std::vector<std::pair<QString, QString>> out;
        const standin::ChatState &state = env.server().state<standin::ChatState>();
        for (auto it = state.runs.cbegin(); it != state.runs.cend(); ++it) {
            const QString &run = it.key();
            const QString thread = it->record.value(QStringLiteral("thread_id")).toString();
            if (earlierRuns_.contains(run) || isFinal(it->record.value(QStringLiteral("status")).toString())) continue;
            if (startHeld(thread, questionOf(*it)) || cancelAsked(run) || pollMayHaveEnded(thread) ||
                listingHeld(thread))
                continue;
            out.emplace_back(run, thread);
        }
        return out;
    }

    std::vector<ChatSession *> sessions() const {
        std::vector<ChatSession *> out;
        if (!shell_->page) return out;
        for (ChatPage *chat : {shell_->chat(), shell_->slotChat()}) {
            if (!chat || !chat->conversations()) continue;
            if (chat->conversations()->shown()) out.push_back(chat->conversations()->shown());
            for (ChatSession *aside : chat->conversations()->aside()) out.push_back(aside);
        }
        return out;
    }

    // (1) Every cancel names a run on its thread, started by a question that the conversation
    // showed when 停止 was pressed in it.
    void checkCancels() {
        const QList<standin::Request> all = env.server().requests();
        const standin::ChatState &state = env.server().state<standin::ChatState>();
        for (qsizetype i = 0; i < all.size(); ++i) {
            const QRegularExpressionMatch m = kCancelPath.match(all[i].path);
            if (all[i].method != "POST" || !m.hasMatch()) continue;
            const QString thread = m.captured(1), run = m.captured(2);
            const auto rec = state.threads.constFind(thread);
            if (rec == state.threads.cend() || !rec->runIds.contains(run)) {
                fault(
                    QStringLiteral("(1) a cancel of run %1 names thread %2, which did not start it").arg(run, thread));
                continue;
            }
            const QString question = questionOf(state.runs.value(run));
            bool stopped = false;
            for (const StopClick &s : std::as_const(stops_))
                stopped = stopped || (s.at <= i && s.questions.contains(question) && (!s.thread || s.thread == thread));
            if (!stopped)
                fault(QStringLiteral("(1) run %1 (\"%2\") was cancelled, but no 停止 was pressed where it was asked")
                          .arg(run, question));
        }
    }

    // (2) Every run of this sign-in still under way on the stand-in is followed by a conversation.
    void checkFollowed() {
        QSet<QString> followed;
        for (ChatSession *session : sessions())
            for (const QString &run : session->followedRuns()) followed.insert(run);
        for (const auto &[run, thread] : runsToFollow())
            if (!followed.contains(run))
                fault(QStringLiteral("(2) run %1 of thread %2 (\"%3\") goes on, followed by no one")
                          .arg(run, thread, questionOf(env.server().state<standin::ChatState>().runs.value(run))));
    }

    // (3) Every listed thread the user made holds a question: a run on the stand-in, or the file
    // of its transcript.
    void checkListedThreads() {
        const standin::ChatState &state = env.server().state<standin::ChatState>();
        for (const HistItem &row : shell_->page->state().histories()) {
            const QString &thread = row.threadId;
            const auto found = state.threads.constFind(thread);
            if (maker_.value(thread) != user_ || found == state.threads.cend() || orphans_.contains(thread)) continue;
            const standin::ChatState::ThreadRec &rec = *found;
            if (!rec.runIds.isEmpty()) continue;
            const QString title = titleOf(rec.thread);
            bool underWay = false;
            for (const standin::Request &r : std::as_const(held_))
                underWay =
                    underWay || (isThreadCreation(r) && titleOf(r) == title) || runsThreadOf(r, "POST") == thread;
            if (underWay || fileGone_.contains(thread)) continue;
            bool inFile = false;
            if (const auto file = ConversationCache::loadMessages(thread))
                for (const ChatMessage &m : *file) inFile = inFile || m.role == QLatin1String("user");
            if (!inFile)
                fault(QStringLiteral("(3) thread %1 (\"%2\") is listed but holds no question").arg(thread, title));
        }
    }

    // (4) 停止 shows exactly when the shown conversation has a question under way: one not
    // stopped whose thread or run start is awaited, or a run of it going on that no cancel ended.
    void checkStop() {
        ChatPage *chat = shell_->shownChat();
        if (!chat || !chat->session()) return;
        const ChatSession *session = chat->session();
        const bool shows = chat->input()->stopButton()->isVisible();
        const std::optional<QString> thread = session->threadId();
        const QStringList shown = questionsIn(session);
        bool must = false, may = false;
        QString why;
        for (const standin::Request &r : held_.mid(heldEarlier_)) {
            const bool ownCreation = isThreadCreation(r) && !thread && shown.contains(titleOf(r));
            const bool ownStart = thread && runsThreadOf(r, "POST") == *thread && shown.contains(questionOf(r));
            const QString question = isThreadCreation(r) ? titleOf(r) : questionOf(r);
            if ((ownCreation || ownStart) && !stoppedQuestions_.contains(question)) {
                must = true;
                why = QStringLiteral("\"%1\" is being sent").arg(question);
            }
            // A question asked after a stop waits for the thread the stopped one is making.
            for (const QString &waiting : shown)
                if (ownCreation && !stoppedQuestions_.contains(waiting)) {
                    must = true;
                    why = QStringLiteral("\"%1\" waits for its thread").arg(waiting);
                }
        }
        const standin::ChatState &state = env.server().state<standin::ChatState>();
        const auto rec = thread ? state.threads.constFind(*thread) : state.threads.cend();
        if (rec != state.threads.cend()) {
            for (const QString &run : rec->runIds) {
                if (earlierRuns_.contains(run)) continue;
                const QString question = questionOf(state.runs.value(run));
                if (!isFinal(statusOf(run))) {
                    if (cancelHeld(run) || pollMayHaveEnded(*thread) || listingHeld(*thread)) {
                        may = true;
                    } else if (!cancelAsked(run) &&
                               (!stoppedQuestions_.contains(question) || refusedCancels_.contains(run))) {
                        must = true;
                        why = QStringLiteral("run %1 (\"%2\") goes on").arg(run, question);
                    }
                } else if (finalAt_.value(run) >= lastTick_ || listingHeld(*thread)) {
                    may = true;  // no poll has heard of its end yet
                }
            }
        }
        if (must && !shows) fault(QStringLiteral("(4) no 停止 shown, though %1").arg(why));
        if (!must && !may && shows) fault(QStringLiteral("(4) 停止 shown with nothing under way"));
    }

    // (5) Every text typed in this sign-in is in an input box, in a question shown, or was sent.
    void checkTypedText() {
        QStringList boxes;
        for (ChatPage *chat : {shell_->chat(), shell_->slotChat()})
            if (chat) boxes << chat->input()->text();
        QStringList questions;
        for (ChatSession *session : sessions()) questions << questionsIn(session);
        const QList<standin::Request> all = env.server().requests();
        for (const QString &text : std::as_const(typed_)) {
            bool kept = false;
            for (const QString &box : std::as_const(boxes)) kept = kept || box.contains(text);
            for (const QString &q : std::as_const(questions)) kept = kept || q.contains(text);
            for (const standin::Request &r : all) kept = kept || (r.method == "POST" && r.body.contains(text.toUtf8()));
            if (!kept) fault(QStringLiteral("(5) the typed \"%1\" is gone").arg(text));
        }
    }

    // (6) Nothing is asked while signed out, and nothing for a user who signed out after.
    void checkSignedOut() {
        if (signedOutAt_ < 0) return;
        const QList<standin::Request> all = env.server().requests();
        for (qsizetype i = signedOutAt_; i < all.size(); ++i) {
            const QString as = QString::fromUtf8(all[i].header("X-User-Id"));
            if (!signedIn_ || (formerUsers_.contains(as) && as != user_))
                fault(QStringLiteral("(6) %1 %2 asked for %3 after signing out")
                          .arg(QString::fromLatin1(all[i].method), all[i].path,
                               as.isEmpty() ? QStringLiteral("no one") : as));
        }
        if (!signedIn_) signedOutAt_ = all.size();
    }

    std::shared_ptr<chatfake::ManualTimers> timers_ = std::make_shared<chatfake::ManualTimers>();
    QString user_;
    bool signedIn_ = true;
    int asked_ = 0;
    int steps_ = 0;
    int lastTick_ = -1;
    QStringList log_;
    QString notes_;
    QStringList faults_;
    QStringList typed_;
    QList<StopClick> stops_;
    QSet<QString> stoppedQuestions_;
    QList<standin::Request> held_;  // in the order the stand-in holds them
    qsizetype heldEarlier_ = 0;     // the first ones, held in an earlier sign-in
    QList<standin::Request> refused_;
    QHash<QString, int> refusedListings_;  // by thread
    QSet<QString> refusedCancels_;         // runs
    QHash<QString, QString> maker_;        // thread → the user signed in when it appeared
    QHash<QString, int> finalAt_;          // run → the step after which it was first seen ended
    QSet<QString> earlierRuns_;            // runs of an earlier sign-in
    QSet<QString> fileGone_;               // threads whose transcript file a cache clear took
    QSet<QString> formerUsers_;
    QSet<QString> seen_;
    QSet<QString> orphans_;  // threads made for a question whose user signed out before they came
    qsizetype signedOutAt_ = -1;
    qsizetype stepFrom_ = 0;  // the requests before the step
    std::unique_ptr<Shell> shell_;
};

// ---- The steps ----

template <class Self>
struct WalkStep : Step {
    void run(const Model &, Walk &walk) const override {
        static_cast<const Self *>(this)->walk(walk);
        std::ostringstream os;
        show(os);
        walk.settleStep(os.str());
    }
};

struct Ask : WalkStep<Ask> {
    int kind = *rc::gen::weightedElement<int>({{6, 0}, {2, 1}, {1, 2}});  // a normal run, #stay, #402
    Answer thread = *anAnswer();
    Answer start = *anAnswer();
    bool enter = *rc::gen::weightedElement<bool>({{9, true}, {1, false}});
    QString marker() const {
        return kind == 1 ? QStringLiteral(" #stay") : kind == 2 ? QStringLiteral(" #402") : QString();
    }
    void checkPreconditions(const Model &m) const override { RC_PRE(m.signedIn); }
    void walk(Walk &w) const { w.ask(marker(), thread, start, enter); }
    void show(std::ostream &os) const override {
        os << (enter ? "ask" : "type") << marker().toStdString() << " (thread " << answerName(thread) << ", run start "
           << answerName(start) << ")";
    }
};

struct Stop : WalkStep<Stop> {
    Answer cancel = *rc::gen::weightedElement<Answer>({{4, Answer::normal}, {3, Answer::held}, {3, Answer::refused}});
    void checkPreconditions(const Model &m) const override { RC_PRE(m.signedIn); }
    void walk(Walk &w) const { w.stop(cancel); }
    void show(std::ostream &os) const override { os << "停止 (cancel " << answerName(cancel) << ")"; }
};

struct NewChat : WalkStep<NewChat> {
    void checkPreconditions(const Model &m) const override { RC_PRE(m.signedIn); }
    void walk(Walk &w) const { w.newChat(); }
    void show(std::ostream &os) const override { os << "Ctrl+N"; }
};

struct OpenRow : WalkStep<OpenRow> {
    int pick = *rc::gen::inRange(0, 4);
    void checkPreconditions(const Model &m) const override { RC_PRE(m.signedIn); }
    void walk(Walk &w) const { w.openRow(pick); }
    void show(std::ostream &os) const override { os << "open history row " << pick; }
};

struct TalkTab : WalkStep<TalkTab> {
    void checkPreconditions(const Model &m) const override { RC_PRE(m.signedIn && m.narrow); }
    void walk(Walk &w) const { w.talkTab(); }
    void show(std::ostream &os) const override { os << "对话 tab"; }
};

struct Resize : WalkStep<Resize> {
    bool toNarrow = false;
    explicit Resize(const Model &m) : toNarrow(!m.narrow) {}
    void checkPreconditions(const Model &m) const override { RC_PRE(m.signedIn && m.narrow != toNarrow); }
    void apply(Model &m) const override { m.narrow = toNarrow; }
    void walk(Walk &w) const { w.resize(toNarrow); }
    void show(std::ostream &os) const override { os << (toNarrow ? "narrow window" : "wide window"); }
};

struct ClearCache : WalkStep<ClearCache> {
    void checkPreconditions(const Model &m) const override { RC_PRE(m.signedIn && !m.narrow); }
    void walk(Walk &w) const { w.clearCache(); }
    void show(std::ostream &os) const override { os << "清空缓存"; }
};

struct SignOut : WalkStep<SignOut> {
    void checkPreconditions(const Model &m) const override { RC_PRE(m.signedIn); }
    void apply(Model &m) const override { m.signedIn = false; }
    void walk(Walk &w) const { w.signOut(); }
    void show(std::ostream &os) const override { os << "退出登录"; }
};

struct SignIn : WalkStep<SignIn> {
    bool other = *rc::gen::arbitrary<bool>();
    void checkPreconditions(const Model &m) const override { RC_PRE(!m.signedIn); }
    void apply(Model &m) const override { m.signedIn = true; }
    void walk(Walk &w) const { w.signIn(other); }
    void show(std::ostream &os) const override { os << "sign in" << (other ? " as another user" : ""); }
};

struct Release : WalkStep<Release> {
    bool all = *rc::gen::weightedElement<bool>({{3, false}, {1, true}});
    void walk(Walk &w) const { w.release(all); }
    void show(std::ostream &os) const override {
        os << (all ? "every held answer goes" : "the oldest held answer goes");
    }
};

struct Tick : WalkStep<Tick> {
    Answer listing = *anAnswer();
    void walk(Walk &w) const { w.tick(listing); }
    void show(std::ostream &os) const override { os << "poll tick (listing " << answerName(listing) << ")"; }
};

using Steps = rc::state::Commands<Step>;

// Sequences of kFewestSteps to kMostSteps steps from `start`; their shrinks may be shorter. A step
// kind listed more often is drawn more often.
rc::Gen<Steps> sequences(Model start) {
    const auto steps = rc::state::gen::commands(
        start, rc::state::gen::execOneOfWithArgs<Ask, Ask, Ask, Ask, Ask, Ask, Stop, Stop, Stop, NewChat, OpenRow,
                                                 TalkTab, TalkTab, Resize, ClearCache, SignOut, SignIn, Release,
                                                 Release, Release, Tick, Tick, Tick, Tick>());
    return rc::Gen<Steps>([steps](const rc::Random &random, int) {
        rc::Random r = random;
        for (;;) {
            rc::Shrinkable<Steps> drawn = steps(r.split(), int(kMostSteps) - 1);
            const std::size_t n = drawn.value().size();
            if (n >= kFewestSteps && n <= kMostSteps) return drawn;
        }
    });
}

// How many walks went through each kind of event.
QMap<QString, int> &tallies() {
    static QMap<QString, int> counts;
    return counts;
}
int &walks() {
    static int n = 0;
    return n;
}

void walkOnce() {
    const Model start{.signedIn = true, .narrow = *rc::gen::arbitrary<bool>()};
    const Steps steps = *sequences(start);
    chatroads::resetNotifiers();
    Walk walk(start.narrow);
    rc::state::runAll(steps, start, walk);
    ++walks();
    for (const QString &kind : walk.seen()) ++tallies()[kind];
}

// "7", "1,5,9", "100-140", or the fixed seeds.
std::vector<std::uint64_t> seedsToRun() {
    const QString given = qEnvironmentVariable("MIREL_RC_SEEDS");
    if (given.trimmed().isEmpty()) return {std::begin(kSeeds), std::end(kSeeds)};
    std::vector<std::uint64_t> out;
    for (const QString &part : given.split(u',', Qt::SkipEmptyParts)) {
        const QStringList range = part.trimmed().split(u'-');
        const std::uint64_t from = range.first().toULongLong();
        const std::uint64_t to = range.size() > 1 ? range.last().toULongLong() : from;
        for (std::uint64_t seed = from; seed <= to; ++seed) out.push_back(seed);
    }
    return out;
}

}  // namespace

class TstChatSequencesE2e : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { Logger::setConsoleEnabled(false); }
    void cleanup() { UserNotifier::instance().clear(); }

    void generatedSequences() {
        const int perSeed = qEnvironmentVariableIsSet("MIREL_RC_SEQUENCES")
                                ? qEnvironmentVariableIntValue("MIREL_RC_SEQUENCES")
                                : kSequencesPerSeed;
        for (const std::uint64_t seed : seedsToRun()) {
            rc::detail::TestParams params = rc::detail::configuration().testParams;
            params.seed = seed;
            params.maxSuccess = perSeed;
            params.maxSize = int(kMostSteps);
            const rc::detail::TestMetadata metadata{"chat sequences", "chat sequences, seed " + std::to_string(seed)};
            const rc::detail::TestResult result = rc::detail::checkTestable(&walkOnce, metadata, params);
            if (result.is<rc::detail::SuccessResult>()) continue;
            std::cerr << "\nseed " << seed << " (MIREL_RC_SEEDS=" << seed << " MIREL_RC_SEQUENCES=" << perSeed
                      << " replays it):\n";
            rc::detail::printResultMessage(result, std::cerr);
            std::cerr << std::endl;
            QFAIL(qPrintable(QStringLiteral("a generated sequence failed with seed %1").arg(seed)));
        }
        std::cerr << walks() << " walks went through:\n";
        for (auto it = tallies().cbegin(); it != tallies().cend(); ++it)
            std::cerr << "  " << it.value() << "  " << it.key().toStdString() << "\n";
    }
};

MIREL_TEST_MAIN(TstChatSequencesE2e)
#include "tst_chat_sequences_e2e.moc"
