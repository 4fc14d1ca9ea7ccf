// The history's paging as a user meets it in the window, against the stand-in: conversations
// deleted through the sidebar, then the list scrolled to its end.
#include "data/providers/user_notifier.h"
#include "design/widgets/confirm_dialog.h"
#include "features/history/history_list_model.h"
#include "features/history/left_sidebar.h"
#include "features/history/sidebar_history_list.h"
#include "home_shell.h"
#include "layout/page_key.h"
#include "standin_threads.h"
#include "test_env.h"
#include "test_main.h"
#include "ui_fixtures.h"
#include "user_input.h"

#include <QScrollBar>
#include <QtTest>

namespace {

// The shell in a shown window, its history at hand; the chat stands aside: these cases are about
// the history.
struct Shown : fixture::HomeShell {
    using HomeShell::HomeShell;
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
    void init() { fixture::startSignedIn(); }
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
        const QStringList seeded = standinthreads::seed(env.server(), 22);
        Shown shown({1280, 640});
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
