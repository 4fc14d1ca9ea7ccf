// The history's paging as a user meets it in the window, against the stand-in: conversations
// deleted through the sidebar, then the list scrolled to its end.
#include "app/router/app_router.h"
#include "data/network/settings_store.h"
#include "data/providers/user_notifier.h"
#include "design/widgets/confirm_dialog.h"
#include "design/widgets/toast.h"
#include "features/credit/credit_providers.h"
#include "features/history/history_list_model.h"
#include "features/history/left_sidebar.h"
#include "features/history/sidebar_history_list.h"
#include "features/home/main_layout_page.h"
#include "features/home/shell_views.h"
#include "layout/page_key.h"
#include "standin_threads.h"
#include "test_env.h"
#include "test_main.h"
#include "ui_fixtures.h"
#include "user_input.h"

#include <QLabel>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QtTest>

// The chat stands aside: these cases are about the history.
class IdleChatPage : public ChatPageView {
    Q_OBJECT
public:
    using ChatPageView::ChatPageView;
    void setInputs(const ChatPageInputs &) override {}
};

namespace {

// The main layout in a shown window, its login route a plain label.
struct Shown {
    QStackedWidget host;
    AppRouter router{&host, [this](const Route &route) -> QWidget * {
                         if (route.name == RouteName::mainLayout) return new MainLayoutPage(router);
                         return new QLabel(QStringLiteral("login"));
                     }};
    QWidget window;
    MainLayoutPage *page;
    Shown(int width, int height) {
        auto *col = new QVBoxLayout(&window);
        col->setContentsMargins(0, 0, 0, 0);
        MainLayoutPage::Options options;
        options.views.chatPage = [](QWidget *parent) -> ChatPageView * { return new IdleChatPage(parent); };
        page = new MainLayoutPage(router, std::move(options), &window);
        col->addWidget(page);
        window.resize(width, height);
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
    }
    SidebarHistoryList *list() const { return static_cast<LeftSidebar *>(page->sidebar())->historyList(); }
    // The conversations the sidebar's list shows, top to bottom.
    QStringList shownIds() const {
        QStringList out;
        for (int row = 0; row < list()->rowCount(); ++row)
            out << list()->rowIndex(row).data(HistoryListModel::ThreadIdRole).toString();
        return out;
    }
    // Deletes a conversation as a user does: the pointer onto its row, its delete button, the
    // confirmation's 删除.
    bool deleteFromSidebar(const QString &threadId) {
        SidebarHistoryList *rows = list();
        const int row = int(shownIds().indexOf(threadId));
        if (row < 0) return false;
        const QModelIndex index = rows->rowIndex(row);
        rows->scrollTo(index);
        const QPoint at = rows->partRect(index, SidebarHistoryList::remove).center();
        if (!userinput::move(rows->viewport(), at)) return false;
        if (!userinput::click(
                rows->viewport(), [this] { return ConfirmDialog::shownIn(&window).size() == 1; }, at))
            return false;
        return userinput::click(ConfirmDialog::shownIn(&window).first()->confirmButton(),
                                [this, threadId] { return !shownIds().contains(threadId); });
    }
};

}  // namespace

class TestHistoryPagingWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        ToastNotifier::instance().resetForTests();
        CurrentTabNotifier::instance().resetForTests();
        UserNotifier::instance().setUser(fixture::demoUser());
        CreditStatusNotifier::instance().resetForTests();
        CreditAccountNotifier::instance().resetForTests();
    }
    void cleanup() { UserNotifier::instance().clear(); }

    // 22 conversations, the newest 20 shown; some deleted through the sidebar; the list scrolled
    // to its end: every other conversation shows once, and none deleted.
    void deletedThenScrolledToTheEnd_data() {
        QTest::addColumn<QList<int>>("deleted");
        QTest::newRow("the top one") << QList<int>{0};
        QTest::newRow("the top one and the last shown") << QList<int>{0, 19};
    }
    void deletedThenScrolledToTheEnd() {
        QFETCH(QList<int>, deleted);
        testenv::TestEnv env;
        SettingsStore::setBool(QStringLiteral("privacy_agreed"), true);
        const QStringList seeded = standinthreads::seed(env.server(), 22);
        Shown shown(1280, 640);
        QTRY_COMPARE(shown.shownIds(), seeded.mid(0, 20));
        QTRY_VERIFY(!shown.page->state().isLoadingHistories());

        QStringList expected = seeded;
        for (int index : deleted) {
            QVERIFY2(shown.deleteFromSidebar(seeded.at(index)), qPrintable(seeded.at(index)));
            expected.removeOne(seeded.at(index));
        }
        QTRY_COMPARE(standinthreads::ids(env.server()), expected);  // the server took the deletions

        QScrollBar *bar = shown.list()->verticalScrollBar();
        for (int round = 0; round < 4 && shown.page->state().hasMoreHistories(); ++round) {
            QTRY_VERIFY(bar->maximum() > 0);
            bar->setValue(bar->maximum());
            QTRY_VERIFY(!shown.page->state().isLoadingHistories());
        }
        QTRY_COMPARE(shown.shownIds(), expected);
        QVERIFY(!shown.page->state().hasMoreHistories());
    }
};

MIREL_TEST_MAIN(TestHistoryPagingWindow)
#include "tst_history_paging_window.moc"
