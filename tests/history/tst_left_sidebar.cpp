// The desktop sidebar on real widgets: navigation, the history rows and their actions, the inline
// rename, the paging row and the paging signal, collapse and expand, and the user menu overlay
// with its logout confirmation.
#include "design/widgets/confirm_dialog.h"
#include "features/history/history_list_model.h"
#include "features/history/left_sidebar.h"
#include "features/history/sidebar_history_list.h"
#include "features/history/sidebar_user_menu.h"
#include "history_fixture.h"
#include "test_main.h"
#include "user_input.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolTip>
#include <QtTest>

using namespace historyfixture;

namespace {

// The user for most tests: a fixed id, the username defaulting to "lilei", and the given nickname.
UserInfo user(const QString &nickname, const QString &username = QStringLiteral("lilei")) {
    UserInfo info;
    info.userId = QStringLiteral("u1");
    info.username = username;
    info.nickname = nickname;
    return info;
}

// The sidebar at the left of a shown window, over the sample rows.
struct Shown {
    // Members are destroyed in reverse order, so the window, and the sidebar in it, go before the
    // model and recorder it was given.
    Recorder recorder;
    HistoryListModel model;
    QWidget window;
    // Created as a child of window, which owns and deletes it.
    LeftSidebar *sidebar;
    // rows default to the fixture's sample rows and height to 800; the window is always 1280 wide.
    explicit Shown(QList<HistItem> rows = sampleRows(), int height = 800) {
        model.setRows(std::move(rows));
        // A layout with no margins puts the sidebar at the window's left edge; the stretch after
        // it leaves the sidebar at its own width.
        auto *row = new QHBoxLayout(&window);
        row->setContentsMargins(0, 0, 0, 0);
        sidebar = new LeftSidebar(&window);
        recorder.listen(sidebar);
        // The list is given the fixture's now as its clock, before the model is set.
        sidebar->historyList()->setClock(&now);
        sidebar->setHistoryModel(&model);
        // Starts with no more pages and nothing loading, on the chat page with a signed-in user.
        sidebar->setHistoryStatus({.hasMore = false, .isLoading = false});
        sidebar->setSidebarProps({.currentPage = PageKey::chat, .userInfo = user(QStringLiteral("李雷"))});
        row->addWidget(sidebar);
        row->addStretch(1);
        window.resize(1280, height);
        // Waiting for exposure gives the widgets real geometry before any rect is measured or
        // clicked.
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
    }
    SidebarHistoryList *list() const { return sidebar->historyList(); }
    // Hovers first, since a row's buttons exist only under the pointer, then clicks the centre of
    // the part's rect in viewport coordinates.
    void tap(SidebarHistoryList::Part part, int row) {
        const QRect rect = list()->partRect(list()->rowIndex(row), part);
        hoverAt(list()->viewport(), rect.center());
        QVERIFY(userinput::click(list()->viewport(), {}, rect.center()));
    }
    // Taps a point of the window (the menu layer lies over it when open).
    void tapWindow(const QPoint &pos) {
        // childAt finds the top widget at the point, which is the menu layer while it is open, so
        // the click lands where a user's would.
        QWidget *target = window.childAt(pos);
        QVERIFY(target);
        QVERIFY(userinput::click(target, {}, target->mapFrom(&window, pos)));
    }
    void tapTile() {
        SidebarUserButton *tile = sidebar->userButton();
        // The tile's centre is mapped into the window and tapped through it, so an open menu can
        // take the tap.
        tapWindow(tile->mapTo(&window, tile->rect().center()));
    }
};

}  // namespace

class TestLeftSidebar : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { QToolTip::hideText(); }

    // Each entry asks for its page, in both forms; the current tab's entry is selected.
    void navigation_data() {
        QTest::addColumn<bool>("collapsed");
        QTest::newRow("expanded") << false;
        QTest::newRow("collapsed") << true;
    }
    void navigation() {
        QFETCH(bool, collapsed);
        Shown shown;
        // Only the page and form are set here; the other props take their defaults.
        shown.sidebar->setSidebarProps({.currentPage = PageKey::tasks, .collapsed = collapsed});
        QCOMPARE(shown.sidebar->width(), collapsed ? LeftSidebar::kCollapsedWidth : LeftSidebar::kExpandedWidth);
        const QList<PageKey> pages{PageKey::chat, PageKey::scenario, PageKey::tasks, PageKey::watchlist};
        const QStringList labels{"新对话", "智能体", "自动化", "我的自选"};
        for (int i = 0; i < pages.size(); ++i) {
            QAbstractButton *entry = shown.sidebar->navEntry(pages[i]);
            QVERIFY(entry && entry->isVisible());
            // Collapsed entries have no text.
            QCOMPARE(entry->text(), collapsed ? QString() : labels[i]);  // no labels when collapsed
            // Every entry is clicked, the current tasks entry included.
            QVERIFY(userinput::click(entry));
        }
        // Four clicks give four calls in click order: a tap on the current page's entry still asks
        // for that page.
        QCOMPARE(shown.recorder.calls, (QStringList{"nav:0", "nav:2", "nav:3", "nav:4"}));
        // Drawn selected: the tasks entry lies on the soft primary fill, the others do not.
        const QImage image = shown.sidebar->grab().toImage();
        const auto fillAt = [&](PageKey page) {
            QAbstractButton *entry = shown.sidebar->navEntry(page);
            return image.pixelColor(entry->mapTo(shown.sidebar, QPoint(entry->width() / 2, entry->height() / 2 - 12)));
        };
        QVERIFY(fillAt(PageKey::tasks) != fillAt(PageKey::chat));
        // Chat and watchlist are both unselected, so they must share the colour, while tasks must
        // differ.
        QCOMPARE(fillAt(PageKey::chat), fillAt(PageKey::watchlist));
    }

    // Collapsed: no history, no new-chat button, the user's badge without the name.
    void collapseAndExpand() {
        Shown shown;
        QVERIFY(shown.list()->isVisible() && shown.sidebar->newChatButton()->isVisible());
        // Props are passed as a whole, so the user info is given again to keep the tile signed in.
        shown.sidebar->setSidebarProps({.userInfo = user(QStringLiteral("李雷")), .collapsed = true});
        QCOMPARE(shown.sidebar->width(), LeftSidebar::kCollapsedWidth);
        QVERIFY(!shown.list()->isVisible());
        QVERIFY(!shown.sidebar->newChatButton()->isVisible());
        // Collapsed, the user tile stays on screen in its compact form.
        QVERIFY(shown.sidebar->userButton()->isCompact() && shown.sidebar->userButton()->isVisible());
        shown.sidebar->setSidebarProps({.userInfo = user(QStringLiteral("李雷")), .collapsed = false});
        QCOMPARE(shown.sidebar->width(), LeftSidebar::kExpandedWidth);
        QVERIFY(shown.list()->isVisible());
        // On expand the list is back with every sample row.
        QCOMPARE(shown.list()->rowCount(), int(sampleRows().size()));
    }

    void newChat() {
        Shown shown;
        QVERIFY(userinput::click(shown.sidebar->newChatButton()));
        QCOMPARE(shown.recorder.calls, QStringList{"newChat"});
        QCOMPARE(shown.sidebar->newChatButton()->toolTip(), QStringLiteral("新建会话"));
    }

    // A tap on a row selects it; its buttons pin (the inverse of its flag) and delete.
    void rowActions_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("part");
        QTest::addColumn<QStringList>("calls");
        // Row 2 is t3 in the sample rows; a body tap emits a select only.
        QTest::newRow("tap") << 2 << int(SidebarHistoryList::body) << QStringList{"select:t3"};
        QTest::newRow("pin an unpinned row") << 2 << int(SidebarHistoryList::pin) << QStringList{"pin:t3:true"};
        // Row 0 is pinned, so its pin button asks for false.
        QTest::newRow("unpin a pinned row") << 0 << int(SidebarHistoryList::pin) << QStringList{"pin:t1:false"};
        // Delete emits at once; no confirmation opens in the window.
        QTest::newRow("delete, not confirmed here") << 1 << int(SidebarHistoryList::remove) << QStringList{"delete:t2"};
        // Rename emits nothing; it only opens the inline form.
        QTest::newRow("rename opens the form") << 1 << int(SidebarHistoryList::rename) << QStringList{};
    }
    void rowActions() {
        QFETCH(int, row);
        QFETCH(int, part);
        QFETCH(QStringList, calls);
        Shown shown;
        shown.tap(SidebarHistoryList::Part(part), row);
        QCOMPARE(shown.recorder.calls, calls);
        // An editor exists exactly when the rename button was tapped.
        QCOMPARE(shown.list()->editor() != nullptr, part == SidebarHistoryList::rename);
        QVERIFY(ConfirmDialog::shownIn(&shown.window).isEmpty());
    }

    // The buttons are there only while the pointer is over the row: a tap where they would be
    // elsewhere is a tap on the row.
    void buttonsOnlyWhileHovered() {
        Shown shown;
        SidebarHistoryList *list = shown.list();
        hoverAt(list->viewport(), list->rowRect(0).center());
        // Over the row's centre only the body is hovered.
        QCOMPARE(list->hoveredIndex().row(), 0);
        QCOMPARE(list->hoveredPart(), int(SidebarHistoryList::body));
        // Over the pin button's rect the hovered part changes to pin.
        hoverAt(list->viewport(), list->partRect(list->rowIndex(0), SidebarHistoryList::pin).center());
        QCOMPARE(list->hoveredPart(), int(SidebarHistoryList::pin));
        QEvent leave(QEvent::Leave);
        // A Leave event on the viewport clears the hovered row.
        QApplication::sendEvent(list->viewport(), &leave);
        QVERIFY(!list->hoveredIndex().isValid());
    }

    // Confirm, Enter and cancel; a non-empty trimmed text is sent, even the title it already has.
    void rename_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QStringList>("calls");
        // Blanks around the text are trimmed before sending.
        QTest::newRow("Enter, trimmed") << "  新的标题  "
                                        << "enter" << QStringList{"rename:t3:新的标题"};
        QTest::newRow("confirm button") << "新的标题"
                                        << "confirm" << QStringList{"rename:t3:新的标题"};
        // Text that is all blanks trims to empty and sends nothing.
        QTest::newRow("blanks: no call") << "   "
                                         << "enter" << QStringList{};
        QTest::newRow("empty: no call") << ""
                                        << "confirm" << QStringList{};
        QTest::newRow("same title: still sent")
            << sampleRows().at(2).title << "confirm" << QStringList{"rename:t3:" + sampleRows().at(2).title};
        QTest::newRow("cancel") << "新的标题"
                                << "cancel" << QStringList{};
    }
    void rename() {
        QFETCH(QString, typed);
        QFETCH(QString, how);
        QFETCH(QStringList, calls);
        Shown shown;
        // Opens the form on row 2, thread t3.
        shown.tap(SidebarHistoryList::rename, 2);
        SidebarRenameEditor *editor = shown.list()->editor();
        QVERIFY(editor);
        QCOMPARE(editor->field()->text(), sampleRows().at(2).title);  // the row's title to start with
        // Focus reaches the field only after events run, so it is waited for.
        QTRY_VERIFY(editor->field()->hasFocus());
        editor->field()->setText(typed);
        // Return on the field, or a click on the confirm or cancel button.
        if (how == "enter")
            QVERIFY(userinput::pressKey(editor->field(), Qt::Key_Return));
        else
            QVERIFY(userinput::click(how == "confirm" ? editor->confirmButton() : editor->cancelButton()));
        QCOMPARE(shown.recorder.calls, calls);
        // The editing index is cleared at once; the editor widget may go only later, so its
        // absence is waited for.
        QVERIFY(!shown.list()->editingIndex().isValid());
        QTRY_VERIFY(!shown.list()->editor());
    }

    // The form stays while the focus goes elsewhere and while the row changes around it; while it
    // is open the row is no tap target.
    void renameFormStays() {
        Shown shown;
        shown.tap(SidebarHistoryList::rename, 2);
        SidebarRenameEditor *editor = shown.list()->editor();
        QVERIFY(editor);
        editor->field()->setText(QStringLiteral("打了一半"));
        // Focus moves out of the form; the form must stay with its half-typed text.
        shown.sidebar->newChatButton()->setFocus();
        QApplication::processEvents();
        QCOMPARE(shown.list()->editor(), editor);
        QList<HistItem> rows = sampleRows();
        // t3 gets a new time and n1 comes in at the top, shifting t3 from row 2 to row 3.
        rows[2].time = ago(10);  // the row's time changes, and a row comes in above it
        rows.prepend(row(QStringLiteral("n1"), QStringLiteral("新对话")));
        shown.model.setRows(rows);
        QApplication::processEvents();
        QCOMPARE(shown.list()->editor(), editor);
        QCOMPARE(editor->field()->text(), QStringLiteral("打了一半"));
        // The open form follows its thread to the new row.
        QCOMPARE(shown.list()->editingIndex().row(), 3);
        const QRect formRow = shown.list()->rowRect(3);
        hoverAt(shown.list()->viewport(), formRow.center());
        // Hovering the row under the form gives no hovered row, so its buttons cannot be tapped.
        QVERIFY(!shown.list()->hoveredIndex().isValid());
        QVERIFY(userinput::click(editor->field()));  // back into the form
        // Enter here is the keypad key, Return in the rename test; both confirm.
        QVERIFY(userinput::pressKey(editor->field(), Qt::Key_Enter));
        QCOMPARE(shown.recorder.calls, QStringList{"rename:t3:打了一半"});
    }

    // Before any row: "加载中..." while loading, else "暂无对话", and no paging row; with rows the
    // list ends in the paging row.
    void emptyAndPagingRow_data() {
        QTest::addColumn<bool>("rows");
        QTest::addColumn<bool>("hasMore");
        QTest::addColumn<bool>("isLoading");
        QTest::addColumn<QString>("empty");
        QTest::addColumn<int>("lastRowHeight");
        // -1 is unused: without rows there is no paging row to measure.
        QTest::newRow("no rows, loading") << false << true << true << "加载中..." << -1;
        QTest::newRow("no rows, idle") << false << false << false << "暂无对话" << -1;
        // Expected paging row heights for the loading, more and end states.
        QTest::newRow("rows, loading") << true << true << true << QString() << 36;
        QTest::newRow("rows, more") << true << true << false << QString() << 8;
        QTest::newRow("rows, end") << true << false << false << QString() << 32;
    }
    void emptyAndPagingRow() {
        QFETCH(bool, rows);
        QFETCH(bool, hasMore);
        QFETCH(bool, isLoading);
        QFETCH(QString, empty);
        QFETCH(int, lastRowHeight);
        Shown shown(rows ? sampleRows() : QList<HistItem>{});
        shown.sidebar->setHistoryStatus({.hasMore = hasMore, .isLoading = isLoading});
        // The empty text shows only without rows.
        QCOMPARE(shown.sidebar->emptyText(), empty);
        QCOMPARE(shown.sidebar->showsHistory(), rows);
        // The list's spinner runs only when rows are shown and a page is loading.
        QCOMPARE(shown.list()->isSpinning(), rows && isLoading);
        if (!rows) return;
        const QModelIndex footer = shown.list()->rows()->footerIndex();
        // Waited for, since the paging row's height follows the status only after layout.
        QTRY_COMPARE(shown.list()->visualRect(footer).height(), lastRowHeight);
        // The paging row starts on the pixel row after the last history row.
        QCOMPARE(shown.list()->visualRect(footer).top(),
                 shown.list()->rowRect(shown.list()->rowCount() - 1).bottom() + 1);
        if (lastRowHeight == 32) {
            // "没有更多了" drawn in the quaternary text colour.
            const QImage image = shown.list()->viewport()->grab().toImage();
            bool drawn = false;
            const QRect rect = shown.list()->visualRect(footer);
            for (int x = rect.left(); x < rect.right() && !drawn; ++x)
                drawn = image.pixelColor(x, rect.center().y()) != image.pixelColor(rect.left() + 2, rect.top() + 2);
            QVERIFY(drawn);
        }
    }

    // The first row arriving replaces the empty state by the list.
    void firstRowsShowTheList() {
        Shown shown(QList<HistItem>{});
        QCOMPARE(shown.sidebar->emptyText(), QStringLiteral("暂无对话"));
        shown.model.setRows(sampleRows());
        QVERIFY(shown.sidebar->showsHistory());
        // Emptying the model hides the list again.
        shown.model.setRows({});
        QVERIFY(!shown.sidebar->showsHistory());
    }

    // Scrolled near its end, the list asks its rows for the next page, when they can give one.
    void scrollingNearTheEnd() {
        QList<HistItem> rows;
        // 40 rows, each 10 minutes older than the one before, enough to scroll in a 700 px window.
        for (int i = 0; i < 40; ++i)
            rows << row(QStringLiteral("r%1").arg(i), QStringLiteral("对话 %1").arg(i), ago(i * 600));
        bool more = true;
        int asked = 0;
        Shown shown(rows, 700);
        shown.sidebar->setHistoryStatus({.hasMore = true, .isLoading = false});
        // The first callback tells whether a page may be asked for, the second counts the asks;
        // both capture locals by reference.
        shown.model.setPager([&more] { return more; }, [&asked] { ++asked; });
        QScrollBar *bar = shown.list()->verticalScrollBar();
        // The scroll range must be laid out before thresholds can be measured from it.
        QTRY_VERIFY(bar->maximum() > 400);
        // Scrolling early in the list asks for nothing.
        bar->setValue(50);
        bar->setValue(bar->maximum() - HistoryRowsView::kFetchDistance - 1);
        QCOMPARE(asked, 0);
        // The threshold is inclusive: one pixel short of kFetchDistance from the end asks nothing,
        // exactly kFetchDistance asks once.
        bar->setValue(bar->maximum() - HistoryRowsView::kFetchDistance);
        QCOMPARE(asked, 1);
        more = false;  // a page on its way, or none left
        // With the first callback false, reaching the very end asks nothing more.
        bar->setValue(bar->maximum());
        QCOMPARE(asked, 1);
        // Cleared so the model keeps no callbacks referring to this function's locals after it
        // returns.
        shown.model.setPager({}, {});
    }

    // A change repaints its rows only.
    void changesRepaintTheirRows() {
        Shown shown;
        SidebarHistoryList *list = shown.list();
        // Waits until every row has been painted once, so later counts measure only repaints.
        QTRY_VERIFY(list->paintedRows() >= list->rowCount());
        // Flushes events before and after the change and returns how many rows were painted in
        // between.
        const auto painted = [&](const std::function<void()> &change) {
            QApplication::processEvents();
            const int before = list->paintedRows();
            change();
            QApplication::processEvents();
            return list->paintedRows() - before;
        };
        QList<HistItem> rows = sampleRows();
        rows[3].title = QStringLiteral("改名");
        // A retitle of row 3 repaints that row alone.
        QCOMPARE(painted([&] { shown.model.setRows(rows); }), 1);
        // Selecting t5 with nothing selected repaints one row; moving on to t1 repaints the old
        // row and the new.
        QCOMPARE(painted([&] { shown.model.setSelected(QStringLiteral("t5")); }), 1);
        QCOMPARE(painted([&] { shown.model.setSelected(QStringLiteral("t1")); }), 2);
        // A page change touches no history row.
        QCOMPARE(painted([&] { shown.sidebar->setSidebarProps({.currentPage = PageKey::tasks}); }), 0);
    }

    // Every entry but logout closes the menu, then emits its signal.
    void userMenuEntries_data() {
        QTest::addColumn<bool>("collapsed");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("call");
        // Each entry is tried expanded and collapsed; row names read like "collapsed, mcp".
        for (bool collapsed : {false, true}) {
            const char *form = collapsed ? "collapsed, " : "";
            const QList<QPair<const char *, const char *>> entries{{"账户中心", "accountCenter"},
                                                                   {"MCP 管理", "mcp"},
                                                                   {"连接管理", "channels"},
                                                                   {"设置", "settings"},
                                                                   {"关于", "about"}};
            for (const auto &[label, call] : entries)
                QTest::addRow("%s%s", form, call) << collapsed << QString::fromUtf8(label) << QString::fromUtf8(call);
        }
    }
    void userMenuEntries() {
        QFETCH(bool, collapsed);
        QFETCH(QString, label);
        QFETCH(QString, call);
        Shown shown;
        shown.sidebar->setSidebarProps({.userInfo = user(QStringLiteral("李雷")), .collapsed = collapsed});
        shown.tapTile();
        SidebarUserButton *tile = shown.sidebar->userButton();
        QVERIFY(tile->isMenuOpen());
        // Entries are looked up by their visible label.
        QAbstractButton *entry = tile->menu()->entry(label);
        QVERIFY(entry && entry->isVisible());
        bool closedFirst = false;
        // The signal finds the menu closed already.
        UserMenuLayer *menu = tile->menu();
        // A QPointer turns null when the layer is destroyed.
        QPointer<UserMenuLayer> watch(menu);
        QVERIFY(userinput::click(entry));
        // Read as soon as the click returns.
        closedFirst = !tile->isMenuOpen();
        QVERIFY(closedFirst);
        QCOMPARE(shown.recorder.calls, QStringList{call});
        // The layer itself is destroyed too; that is waited for.
        QTRY_VERIFY(!watch);
    }

    // "退出登录" asks; "取消" closes the question and leaves the menu open; "退出" closes both and
    // signs out.
    void logoutConfirmation() {
        Shown shown;
        shown.tapTile();
        SidebarUserButton *tile = shown.sidebar->userButton();
        QVERIFY(tile->isMenuOpen());
        QVERIFY(userinput::click(tile->menu()->entry(QStringLiteral("退出登录"))));
        // The question is reached through the menu that asked it.
        ConfirmDialog *dialog = tile->menu()->confirmation();
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(dialog->options().title, QStringLiteral("确认退出"));
        QCOMPARE(dialog->options().text, QStringLiteral("确定要退出登录吗？"));
        QCOMPARE(dialog->cancelButton()->text(), QStringLiteral("取消"));
        QCOMPARE(dialog->confirmButton()->text(), QStringLiteral("退出"));
        // Cancel: the menu stays open and visible, the dialog leaves the window, nothing is
        // emitted.
        QVERIFY(userinput::click(dialog->cancelButton()));
        QVERIFY(tile->isMenuOpen());
        QVERIFY(tile->menu()->isVisible());
        QTRY_VERIFY(ConfirmDialog::shownIn(&shown.window).isEmpty());
        QVERIFY(shown.recorder.calls.isEmpty());
        // A tap outside the question answers no, too: the menu stays.
        QVERIFY(userinput::click(tile->menu()->entry(QStringLiteral("退出登录"))));
        dialog = tile->menu()->confirmation();
        QVERIFY(dialog);
        // A click at (5, 5) in the dialog's own coordinates, which the test counts as outside the
        // question.
        QVERIFY(userinput::click(dialog, {}, QPoint(5, 5)));
        QVERIFY(tile->isMenuOpen());
        QVERIFY(shown.recorder.calls.isEmpty());
        QVERIFY(userinput::click(tile->menu()->entry(QStringLiteral("退出登录"))));
        dialog = tile->menu()->confirmation();
        QVERIFY(dialog);
        // Confirm closes the menu and emits logout exactly once.
        QVERIFY(userinput::click(dialog->confirmButton()));
        QVERIFY(!tile->isMenuOpen());
        QCOMPARE(shown.recorder.calls, QStringList{"logout"});
    }

    // Closed by a tap outside the card, by the tile again, by Escape (the menu has the keys while
    // it is open), and when the tile goes from the screen.
    void userMenuCloses_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("tap outside") << "outside";
        QTest::newRow("escape") << "escape";
        QTest::newRow("tap on the tile") << "tile";
        QTest::newRow("collapse") << "collapse";
        QTest::newRow("sidebar hidden") << "hide";
        QTest::newRow("sidebar gone") << "delete";
    }
    void userMenuCloses() {
        QFETCH(QString, how);
        Shown shown;
        shown.tapTile();
        SidebarUserButton *tile = shown.sidebar->userButton();
        // Held in a QPointer, since every route below ends with the layer destroyed.
        QPointer<UserMenuLayer> menu = tile->menu();
        QVERIFY(menu && menu->isVisible());
        if (how == "outside") {
            // (900, 300) lies right of the sidebar, in the window's stretch, clear of the card.
            shown.tapWindow(QPoint(900, 300));
        } else if (how == "tile") {
            shown.tapTile();
        } else if (how == "escape") {
            // Escape goes to the menu, which has the keys while it is open.
            QVERIFY(userinput::pressKey(menu, Qt::Key_Escape, [tile] { return !tile->isMenuOpen(); }));
        } else if (how == "collapse") {
            shown.sidebar->setSidebarProps({.collapsed = true});
        } else if (how == "hide") {
            shown.sidebar->hide();
        } else {
            // Deleting the sidebar deletes the tile too, so the tile is not asked below; the
            // window drops it from its children.
            delete shown.sidebar;
        }
        if (how != "delete") QVERIFY(!tile->isMenuOpen());
        // Every route ends with the layer destroyed and no signal emitted.
        QTRY_VERIFY(!menu);
        QVERIFY(shown.recorder.calls.isEmpty());
    }

    // The menu opens 248 px above the tile, never above the window's top.
    void menuPosition_data() {
        QTest::addColumn<int>("height");
        QTest::newRow("tall window") << 800;
        QTest::newRow("short window") << 200;
    }
    void menuPosition() {
        QFETCH(int, height);
        Shown shown(sampleRows(), height);
        shown.tapTile();
        SidebarUserButton *tile = shown.sidebar->userButton();
        QVERIFY(tile->isMenuOpen());
        const QPoint tileAt = tile->mapTo(&shown.window, QPoint(0, 0));
        const QRect card = tile->menu()->card()->geometry();
        // The card lines up with the tile's left edge, kMenuRise above its top, clamped at the
        // window's top.
        QCOMPARE(card.left(), tileAt.x());
        QCOMPARE(card.top(), qMax(0, tileAt.y() - SidebarUser::kMenuRise));
        QCOMPARE(card.width(), SidebarUser::kMenuWidth);
        // Only the tall window has room for the card to end above the tile.
        if (height == 800) QVERIFY(card.bottom() < tileAt.y());  // upwards, clear of the tile
        // Worked: 100 - 248 is below 0 and clamps to 0; 600 - 248 = 352; x passes through
        // unchanged.
        QCOMPARE(SidebarUser::menuPosition(QPoint(12, 100)), QPoint(12, 0));
        QCOMPARE(SidebarUser::menuPosition(QPoint(0, 600)), QPoint(0, 352));
    }

    // The rule above "退出登录" lies in the gap between the entries, not across one of them.
    void menuDividerBetweenEntries() {
        Shown shown;
        shown.tapTile();
        UserMenuLayer *menu = shown.sidebar->userButton()->menu();
        QVERIFY(menu);
        QAbstractButton *last = menu->entry(QStringLiteral("关于"));
        QAbstractButton *logout = menu->entry(QStringLiteral("退出登录"));
        QVERIFY(last && logout);
        // The card exposes where it draws its rule as the dynamic property dividerY.
        const int y = menu->card()->property("dividerY").toInt();
        // Strict on both sides: the rule must not touch either button's geometry.
        QVERIFY2(last->geometry().bottom() < y && y < logout->geometry().top(), qPrintable(QString::number(y)));
    }

    void userNameAndInitial_data() {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("nickname");
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initial");
        // Without a user: a fixed placeholder name and '?' as the initial.
        QTest::newRow("no user") << false << QString() << QString() << "未登录"
                                 << "?";
        QTest::newRow("nickname") << true << "李雷"
                                  << "lilei"
                                  << "李雷"
                                  << "李";
        // An empty nickname falls back to the username, and the initial is upper-cased.
        QTest::newRow("empty nickname: user name") << true << QString() << "abc"
                                                   << "abc"
                                                   << "A";
        // With neither name: an empty name and "U" as the initial.
        QTest::newRow("no name at all") << true << QString() << QString() << QString() << "U";
        // The initial is the first whole character as shown: a surrogate pair, a joined family
        // sequence, or a letter with its combining accent, upper-cased as a unit.
        QTest::newRow("emoji stays whole") << true << "😀笑"
                                           << "x"
                                           << "😀笑"
                                           << "😀";
        QTest::newRow("family emoji") << true << "👨‍👩‍👧小家"
                                      << "x"
                                      << "👨‍👩‍👧小家"
                                      << "👨‍👩‍👧";
        QTest::newRow("combining accent") << true << "e\u0301lan"
                                          << "x"
                                          << "e\u0301lan"
                                          << "E\u0301";
        // Markup in a name is kept as text; its initial is the '<'.
        QTest::newRow("server HTML is text") << true << "<b>粗</b>"
                                             << "x"
                                             << "<b>粗</b>"
                                             << "<";
    }
    void userNameAndInitial() {
        QFETCH(bool, signedIn);
        QFETCH(QString, nickname);
        QFETCH(QString, username);
        QFETCH(QString, name);
        QFETCH(QString, initial);
        const std::optional<UserInfo> info = signedIn ? std::optional(user(nickname, username)) : std::nullopt;
        // The static helpers and the shown tile must agree.
        QCOMPARE(SidebarUser::displayName(info), name);
        QCOMPARE(SidebarUser::initial(info), initial);
        Shown shown;
        shown.sidebar->setSidebarProps({.userInfo = info});
        QCOMPARE(shown.sidebar->userButton()->name(), name);
        QCOMPARE(shown.sidebar->userButton()->initialText(), initial);
    }

    // A pinned row's badge and title start where every other row's do: its pin mark is at the end.
    void pinnedRowsKeepTheIndent() {
        Shown shown;
        SidebarHistoryList *list = shown.list();
        // Guards the fixture: row 0 pinned and row 1 not.
        QVERIFY(sampleRows().at(0).pinned && !sampleRows().at(1).pinned);
        // The badges of a pinned and an unpinned row share their left edge.
        QCOMPARE(list->tagRect(list->rowIndex(0)).left(), list->tagRect(list->rowIndex(1)).left());
    }

    // The badge by kind, and its tooltip once the pointer has rested on it.
    // A row with a time text has the two-line form, also when the text cannot be read (its time
    // line is empty then); only a row without any time text is the one-line form.
    void rowHeightByTime_data() {
        QTest::addColumn<QString>("time");
        QTest::addColumn<int>("height");
        QTest::newRow("readable") << ago(100) << SidebarHistoryList::kRowHeight;
        // An unreadable time text still gets the two-line height.
        QTest::newRow("unreadable") << "昨天" << SidebarHistoryList::kRowHeight;
        QTest::newRow("none") << "" << SidebarHistoryList::kRowHeightNoTime;
    }
    void rowHeightByTime() {
        QFETCH(QString, time);
        QFETCH(int, height);
        // One row, built with the case's time text.
        Shown shown({row(QStringLiteral("a"), QStringLiteral("标题"), time)});
        // Waited for, since the row's height settles after layout.
        QTRY_COMPARE(shown.list()->visualRect(shown.list()->rowIndex(0)).height(), height);
    }

    void modeTag_data() {
        QTest::addColumn<bool>("agentDirect");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("tooltip");
        // agentDirect decides first, whatever the mode.
        QTest::newRow("agent direct wins over agent") << true << "agent"
                                                      << "智能体对话";
        QTest::newRow("agent direct, chat") << true << "chat"
                                            << "智能体对话";
        QTest::newRow("agent") << false << "agent"
                               << "深度对话";
        QTest::newRow("chat") << false << "chat"
                              << "速答";
        // Unknown modes get the same tooltip as chat.
        QTest::newRow("anything else") << false << "other"
                                       << "速答";
    }
    void modeTag() {
        QFETCH(bool, agentDirect);
        QFETCH(QString, mode);
        QFETCH(QString, tooltip);
        // One row with the case's mode and agentDirect flag.
        Shown shown({row(QStringLiteral("a"), QStringLiteral("标题"), ago(100), false, mode, agentDirect)});
        SidebarHistoryList *list = shown.list();
        const QModelIndex index = list->rowIndex(0);
        const QRect tag = list->tagRect(index);
        // A badge rect must exist to be hovered.
        QVERIFY(!tag.isEmpty());
        // Timed from before the hover, so the elapsed time bounds the tooltip's delay from below.
        QElapsedTimer waited;
        waited.start();
        hoverAt(list->viewport(), tag.center());
        // Nothing right after the hover: the tip waits kTipDelayMs first.
        QVERIFY(!QToolTip::isVisible());  // not at once
        QTRY_VERIFY(QToolTip::isVisible());
        QVERIFY(waited.elapsed() >= HistoryRowsView::kTipDelayMs);
        QCOMPARE(QToolTip::text(), tooltip);
        // Moving 40 px right of the body's centre leaves the badge, and the tooltip must hide.
        hoverAt(list->viewport(), list->partRect(index, SidebarHistoryList::body).center() + QPoint(40, 0));
        QTRY_VERIFY(!QToolTip::isVisible());
    }
};

MIREL_TEST_MAIN(TestLeftSidebar)
#include "tst_left_sidebar.moc"
