// The history lists through the whole home shell in a shown window. The sidebar's row writes
// against a slow or failing stand-in: two renames of one conversation, a rename with the caches
// cleared before it landed, a pin that fails every attempt, a delete ending the row's writes; the
// pauses between attempts end when the test ends them. And the lists across the 1000 px line: the
// sidebar's open rename, the narrow 对话 list's search.

#include "data/providers/user_notifier.h"
#include "design/widgets/confirm_dialog.h"
#include "design/widgets/toast.h"
#include "fake_shell_timers.h"
#include "features/history/history_card_list.h"
#include "features/history/left_sidebar.h"
#include "features/history/mobile_history_page.h"
#include "features/history/sidebar_history_list.h"
#include "features/home/home_shell_state.h"
#include "features/notices/channel_controls.h"
#include "features/settings/settings_page.h"
#include "home_shell.h"
#include "shell_roads.h"
#include "standin/chat_state.h"
#include "standin_threads.h"
#include "test_env.h"
#include "test_main.h"
#include "ui_fixtures.h"
#include "user_input.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QWindow>
#include <QtTest>

using standin::Reply;
using standin::Request;

namespace {

const QString kSearch = QStringLiteral("/api/deerflow/api/threads/search");
const QString kThreads = QStringLiteral("/api/deerflow/api/threads");

// The home shell in a shown, active window (no window manager runs: the rename field takes the
// keys only in an active window), its background pauses ended by the test.
MainLayoutPage::Options optionsOn(std::shared_ptr<FakeShellTimers> timers) {
    MainLayoutPage::Options options = fixture::quietChatOptions();
    options.deps.timers = std::move(timers);
    return options;
}

struct Shell : fixture::HomeShell {
    std::shared_ptr<FakeShellTimers> timers;

    explicit Shell(std::shared_ptr<FakeShellTimers> fake = std::make_shared<FakeShellTimers>())
        : HomeShell({1280, 860}, {.active = true, .page = optionsOn(fake)}), timers(std::move(fake)) {}
    HomeShellState &state() const { return page->state(); }
    SidebarHistoryList *list() const { return sidebar()->historyList(); }
    int rowOf(const QString &id) const { return state().history().model()->indexOf(id); }
    HistItem row(const QString &id) const {
        const int at = rowOf(id);
        return at < 0 ? HistItem() : state().histories().at(at);
    }
    // A part of a conversation's row, the pointer moved onto it first (the buttons show on hover).
    bool tap(const QString &id, SidebarHistoryList::Part part, const std::function<bool()> &done = {}) {
        const QRect rect = list()->partRect(list()->rowIndex(rowOf(id)), part);
        return userinput::move(list()->viewport(), rect.center()) &&
               userinput::click(list()->viewport(), done, rect.center());
    }
    // The inline rename of a conversation, typed as a keyboard types and ended with Enter.
    bool rename(const QString &id, const QString &title) { return openRename(id) && typeRename(title); }
    // The row's rename button; true once its field has the keys.
    bool openRename(const QString &id) {
        if (!tap(id, SidebarHistoryList::rename, [this] { return list()->editor() != nullptr; })) return false;
        QLineEdit *field = list()->editor()->field();
        return QTest::qWaitFor([field] { return field->hasFocus(); });
    }
    // The open rename's text replaced by keys sent to the window, then Enter; true once the field
    // holds the title and then has closed.
    bool typeRename(const QString &title) {
        if (!list()->editor()) return false;
        QLineEdit *field = list()->editor()->field();
        return type(field, title, true) &&
               userinput::pressKey(field, Qt::Key_Return, [this] { return list()->editor() == nullptr; });
    }
    // `text` typed as a keyboard types it, into the window's focus widget, after Ctrl+A when
    // `replace`; true once `field` holds what it should.
    bool type(QLineEdit *field, const QString &text, bool replace) {
        const QString wanted = replace ? text : field->text() + text;
        QPointer<QWindow> target(window.windowHandle());
        return userinput::runInLoop(
            [target, text, replace] {
                if (!target) return;
                if (replace) QTest::keyClick(target.data(), Qt::Key_A, Qt::ControlModifier);
                for (const QChar c : text) {
                    QTest::sendKeyEvent(QTest::Press, target.data(), Qt::Key_unknown, QString(c), Qt::NoModifier);
                    QTest::sendKeyEvent(QTest::Release, target.data(), Qt::Key_unknown, QString(c), Qt::NoModifier);
                }
            },
            [field, wanted] { return field->text() == wanted; });
    }
    // A conversation deleted as a user deletes it: its row's delete button, then the
    // confirmation's 删除; true once the row has gone.
    bool remove(const QString &id) {
        if (!tap(id, SidebarHistoryList::remove, [this] { return ConfirmDialog::shownIn(&window).size() == 1; }))
            return false;
        return userinput::click(ConfirmDialog::shownIn(&window).first()->confirmButton(),
                                [this, id] { return rowOf(id) < 0; });
    }
    QJsonObject metadataOnServer(testenv::TestEnv &env, const QString &id) const {
        return env.server().state<standin::ChatState>().threads.value(id).thread.value(u"metadata").toObject();
    }
};

QString titleOf(const QJsonObject &metadata) {
    return metadata.value(u"user_title").toString(metadata.value(u"title").toString());
}

}  // namespace

class TestHistoryWritesE2e : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { fixture::startSignedIn(); }
    void cleanup() {
        QTRY_COMPARE(BackgroundAction::pending(), 0);
        UserNotifier::instance().clear();
    }

    // Renamed to A and then to B while the server is slow, and the server would take B before A
    // if both were out: the server keeps B, and the sidebar says so once B has landed.
    void renameTwiceWhileSlow() {
        testenv::TestEnv env;
        standinthreads::seed(env.server(), 3);
        Shell shell;
        QTRY_COMPARE(shell.state().histories().size(), 3);
        standin::Server &server = env.server();
        server.script("PATCH", kThreads + QStringLiteral("/c01"), Reply::handledOnRelease());
        QVERIFY(shell.rename(QStringLiteral("c01"), QStringLiteral("A")));
        QTRY_COMPARE(server.heldReplies(), 1);
        QVERIFY(shell.rename(QStringLiteral("c01"), QStringLiteral("B")));
        QCOMPARE(shell.row(QStringLiteral("c01")).title, QStringLiteral("B"));
        QVERIFY(fixture::toasts(ToastType::success).isEmpty());  // told once it landed
        const auto isB = [](const Request &r) {
            return r.json().toObject().value(u"metadata").toObject().value(u"title") == QLatin1String("B");
        };
        for (int round = 0; round < 100 && BackgroundAction::pending() > 0; ++round) {
            QTest::qWait(100);  // a moment for a second request to arrive
            server.releaseHeld(isB);
            server.releaseHeld();
        }
        QTRY_COMPARE(BackgroundAction::pending(), 0);
        QCOMPARE(titleOf(shell.metadataOnServer(env, QStringLiteral("c01"))), QStringLiteral("B"));
        QCOMPARE(shell.row(QStringLiteral("c01")).title, QStringLiteral("B"));
        QTRY_VERIFY(fixture::toasts(ToastType::success).contains(QStringLiteral("已重命名")));
    }

    // Renamed, then 设置 → 清空缓存 before the rename landed: the reload keeps the new title, and
    // the list is asked for once.
    void renameThenClearCache() {
        testenv::TestEnv env;
        standinthreads::seed(env.server(), 3);
        Shell shell;
        QTRY_COMPARE(shell.state().histories().size(), 3);
        fixture::waitQuiet(env, kSearch);
        standin::Server &server = env.server();
        server.script("PATCH", kThreads + QStringLiteral("/c01"), Reply::handledOnRelease());
        QVERIFY(shell.rename(QStringLiteral("c01"), QStringLiteral("A")));
        QTRY_COMPARE(server.heldReplies(), 1);
        server.clearRequests();

        SettingsPage *settings = shell.openFromUserMenu<SettingsPage>(QStringLiteral("设置"));
        QVERIFY(settings);
        QWidget *clear = settings->clearCacheButton();
        for (QWidget *up = clear->parentWidget(); up; up = up->parentWidget()) {
            if (auto *scroll = qobject_cast<QScrollArea *>(up)) scroll->ensureWidgetVisible(clear);
        }
        QVERIFY(testenv::drainPosted());
        QVERIFY(userinput::click(clear, [&] { return !ConfirmDialog::shownIn(&shell.window).isEmpty(); }));
        QVERIFY(userinput::click(ConfirmDialog::shownIn(&shell.window).first()->confirmButton()));
        QTRY_VERIFY(env.logLines().join('\n').contains(QStringLiteral("后台静默拉取完成")));
        QTRY_VERIFY(!shell.state().isLoadingHistories());
        QCOMPARE(shell.state().histories().size(), 3);
        QCOMPARE(shell.row(QStringLiteral("c01")).title, QStringLiteral("A"));
        QCOMPARE(server.requestsTo(kSearch).size(), 1);

        QCOMPARE(server.releaseHeld(), 1);
        QTRY_COMPARE(BackgroundAction::pending(), 0);
        QCOMPARE(shell.row(QStringLiteral("c01")).title, QStringLiteral("A"));
        QCOMPARE(titleOf(shell.metadataOnServer(env, QStringLiteral("c01"))), QStringLiteral("A"));
    }

    // A rename or a pin still waiting when its conversation is deleted (for its retry after a
    // failed attempt, or on its way to a slow server): nothing more goes out for the deleted row,
    // and no failure is told for it.
    void deleteEndsTheRowsWrites_data() {
        QTest::addColumn<QString>("write");
        QTest::addColumn<bool>("onItsWay");
        QTest::newRow("rename waiting for its retry") << "rename" << false;
        QTest::newRow("rename on its way") << "rename" << true;
        QTest::newRow("pin waiting for its retry") << "pin" << false;
    }
    void deleteEndsTheRowsWrites() {
        QFETCH(QString, write);
        QFETCH(bool, onItsWay);
        testenv::TestEnv env;
        standinthreads::seed(env.server(), 3);
        Shell shell;
        QTRY_COMPARE(shell.state().histories().size(), 3);
        standin::Server &server = env.server();
        const QString path = kThreads + QStringLiteral("/c02");
        server.script("PATCH", path, onItsWay ? Reply::handledOnRelease() : Reply::error(503, QStringLiteral("busy")));
        const auto patches = [&server, &path] {
            int n = 0;
            for (const Request &r : server.requestsTo(path)) n += r.method == "PATCH" ? 1 : 0;
            return n;
        };
        if (write == QLatin1String("rename"))
            QVERIFY(shell.rename(QStringLiteral("c02"), QStringLiteral("A")));
        else
            QVERIFY(shell.tap(QStringLiteral("c02"), SidebarHistoryList::pin,
                              [&shell] { return shell.row(QStringLiteral("c02")).pinned; }));
        if (onItsWay)
            QTRY_COMPARE(server.heldReplies(), 1);
        else
            QTRY_COMPARE(shell.timers->pauses.size(), 1);
        QCOMPARE(patches(), 1);

        QVERIFY(shell.remove(QStringLiteral("c02")));
        QTRY_VERIFY(!standinthreads::ids(server).contains(QStringLiteral("c02")));
        if (onItsWay) QCOMPARE(server.releaseHeld(), 1);
        // Every pause ended as it comes, so whatever is left goes out now.
        for (int round = 0; round < 40 && BackgroundAction::pending() > 0; ++round) {
            QTest::qWait(50);
            shell.timers->endPauses();
            server.releaseHeld();
        }
        QTRY_COMPARE(BackgroundAction::pending(), 0);
        QCOMPARE(patches(), 1);
        QVERIFY2(fixture::toasts(ToastType::error).isEmpty(), qPrintable(fixture::toasts(ToastType::error).join(u',')));
        QCOMPARE(shell.rowOf(QStringLiteral("c02")), -1);
    }

    // The inline rename open while the window narrows past 1000 px (no sidebar) and widens again:
    // the field still takes the keys, and Enter renames.
    void renameKeepsItsFocusAcrossTheFrames() {
        testenv::TestEnv env;
        standinthreads::seed(env.server(), 3);
        Shell shell;
        QTRY_COMPARE(shell.state().histories().size(), 3);
        QVERIFY(shell.openRename(QStringLiteral("c02")));
        QVERIFY(shell.resize(900, 860));
        QVERIFY(shell.resize(1280, 860));
        QVERIFY(shell.list()->editor());
        QTRY_VERIFY(shell.list()->editor()->field()->hasFocus());
        QVERIFY(shell.typeRename(QStringLiteral("宽窄之间")));
        QCOMPARE(shell.row(QStringLiteral("c02")).title, QStringLiteral("宽窄之间"));
        QTRY_COMPARE(titleOf(shell.metadataOnServer(env, QStringLiteral("c02"))), QStringLiteral("宽窄之间"));
    }

    // A search typed in the narrow 对话 list, then the window widened past 1000 px, where the list
    // has no search box: every conversation shows. Narrowed again, the box still holds the search,
    // which filters again until its clear button empties it.
    void searchStaysWithTheNarrowList() {
        testenv::TestEnv env;
        standinthreads::seed(env.server(), 3);
        Shell shell;
        QTRY_COMPARE(shell.state().histories().size(), 3);
        QVERIFY(shell.resize(700, 860));
        QVERIFY(shell.openTab(PageKey::history));
        auto *history = qobject_cast<MobileHistoryPage *>(shell.page->historyPage());
        QVERIFY(history);
        QTRY_VERIFY(history->isVisible() && history->searchField()->isVisible());
        QLineEdit *search = history->searchField();
        QVERIFY(userinput::click(search, [search] { return search->hasFocus(); }));
        QVERIFY(shell.type(search, QStringLiteral("1"), false));
        QTRY_COMPARE(history->cardList()->rowCount(), 1);

        QVERIFY(shell.resize(1280, 860));
        QTRY_VERIFY(history->isVisible() && history->isWideHeader());
        QVERIFY(!search->isVisible());
        QCOMPARE(history->cardList()->rowCount(), 3);

        QVERIFY(shell.resize(700, 860));
        QTRY_VERIFY(search->isVisible());
        QCOMPARE(search->text(), QStringLiteral("1"));
        QCOMPARE(history->cardList()->rowCount(), 1);
        QVERIFY(
            userinput::click(history->clearSearchButton(), [history] { return history->cardList()->rowCount() == 3; }));
        QCOMPARE(search->text(), QString());
    }

    // A pin the server fails every time: once the last attempt failed the user is told, and the
    // row is unpinned again, as the server has it.
    void pinFailsEveryAttempt() {
        testenv::TestEnv env;
        standinthreads::seed(env.server(), 3);
        Shell shell;
        QTRY_COMPARE(shell.state().histories().size(), 3);
        env.server().script("PATCH", kThreads + QStringLiteral("/c02"), Reply::error(503, QStringLiteral("busy")));
        QVERIFY(shell.tap(QStringLiteral("c02"), SidebarHistoryList::pin,
                          [&shell] { return shell.row(QStringLiteral("c02")).pinned; }));
        QCOMPARE(shell.rowOf(QStringLiteral("c02")), 0);
        for (int pause = 0; pause < BackgroundAction::kMaxAttempts - 1; ++pause) {
            QTRY_COMPARE(shell.timers->pauses.size(), 1);
            QVERIFY(fixture::toasts(ToastType::error).isEmpty());
            QVERIFY(fixture::toasts(ToastType::success).isEmpty());
            shell.timers->endPauses();
        }
        QTRY_COMPARE(BackgroundAction::pending(), 0);
        QCOMPARE(fixture::toasts(ToastType::error), QStringList{QStringLiteral("置顶失败")});
        QVERIFY(!shell.row(QStringLiteral("c02")).pinned);
        QCOMPARE(shell.rowOf(QStringLiteral("c02")), 2);
    }
};

MIREL_TEST_MAIN(TestHistoryWritesE2e)
#include "tst_history_writes_e2e.moc"
