// The narrow history page on real widgets: the header by window width, the search and its empty
// state, the cards' taps, the card menu with its rename dialog and delete confirmation, the paging
// row and the paging signal.
#include "design/widgets/confirm_dialog.h"
#include "features/history/history_card_list.h"
#include "features/history/history_dialogs.h"
#include "features/history/history_list_model.h"
#include "features/history/mobile_history_page.h"
#include "history_fixture.h"
#include "screenshot.h"
#include "test_main.h"
#include "user_input.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

using namespace historyfixture;

namespace {

// Builds one narrow history page on a real, exposed window for each test. Members are destroyed in
// reverse order, so the window and the page it owns go before the model the page points at, and
// the model goes before the recorder.
struct Shown {
    Recorder recorder;
    HistoryListModel model;
    QWidget window;
    // Raw pointer. The window is the page's parent and deletes it, so this struct never deletes it
    // itself.
    MobileHistoryPage *page;
    // The defaults give a 420 by 760 window, which is well under the 1000 px width at which the
    // header turns wide.
    explicit Shown(QList<HistItem> rows = sampleRows(), int width = 420, int height = 760) {
        // Rows are in the model before the page is attached, so the page starts from a filled list
        // rather than growing into one.
        model.setRows(std::move(rows));
        // Zero margins make the page exactly as wide as the window, so the window width set by a
        // test is the width the page judges its header by.
        auto *col = new QVBoxLayout(&window);
        col->setContentsMargins(0, 0, 0, 0);
        page = new MobileHistoryPage(&window);
        // The recorder listens before any click, so every signal a test causes lands in
        // recorder.calls as strings such as "newChat" or "select:t2".
        recorder.listen(page);
        // The clock is set before the model arrives, so the cards' time lines are worked out
        // against the fixture's now from the first layout.
        page->cardList()->setClock(&now);
        page->setHistoryModel(&model);
        // With neither more pages nor loading set, the footer starts as the end row, 44 px high as
        // pagingRow expects.
        page->setHistoryStatus({.hasMore = false, .isLoading = false});
        col->addWidget(page);
        window.resize(width, height);
        // Tests grab pixels and use real geometry, so they wait until the window is actually
        // exposed.
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
    }
    HistoryCardList *list() const { return page->cardList(); }
    // Reads titles in the list's display order. It therefore shows what the search left visible,
    // and in what order.
    QStringList titles() const {
        QStringList out;
        for (int row = 0; row < list()->rowCount(); ++row)
            out << list()->rowIndex(row).data(HistoryListModel::TitleRole).toString();
        return out;
    }
    // Taps the centre of the part's rect in viewport coordinates, hovering there first. A failed
    // click ends the calling test through QVERIFY.
    void tap(HistoryCardList::Part part, int row) {
        const QPoint at = list()->partRect(list()->rowIndex(row), part).center();
        hoverAt(list()->viewport(), at);
        QVERIFY(userinput::click(list()->viewport(), {}, at));
    }
    // The handle tap opens the menu. The result is the page's current sheet, and it is null if
    // nothing opened.
    HistoryActionSheet *openSheet(int row) {
        tap(HistoryCardList::handle, row);
        return page->actionSheet();
    }
};

// The result follows the order of rows, not of ids. For example, ids {"t4","t1"} still yields t1's
// title before t4's, which matches how the list orders its cards.
QStringList titlesOf(const QList<HistItem> &rows, const QStringList &ids) {
    QStringList out;
    for (const HistItem &row : rows) {
        if (ids.contains(row.threadId)) out << row.title;
    }
    return out;
}

}  // namespace

// Each slot builds its own Shown. The only state shared between tests is the theme, which the
// theme tests set back to light.
class TestMobileHistoryPage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // From 1000 px of window width the title header, below it the band with the search box; both
    // buttons start a chat.
    void headerByWidth_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("wide");
        QTest::addColumn<QString>("button");
        // 999 and 1000 sit on either side of the width threshold, and 420 is the fixture's default
        // width.
        QTest::newRow("999") << 999 << false << "开始对话";
        QTest::newRow("1000") << 1000 << true << "新建对话";
        QTest::newRow("420") << 420 << false << "开始对话";
    }
    void headerByWidth() {
        QFETCH(int, width);
        QFETCH(bool, wide);
        QFETCH(QString, button);
        // Only the width varies here; the height stays at the fixture default.
        Shown shown(sampleRows(), width);
        QCOMPARE(shown.page->isWideHeader(), wide);
        QCOMPARE(shown.page->searchField()->isVisible(), !wide);
        QCOMPARE(shown.page->newChatButton()->text(), button);
        // The button's label differs by width, but either one records exactly one newChat.
        QVERIFY(userinput::click(shown.page->newChatButton()));
        QCOMPARE(shown.recorder.calls, QStringList{"newChat"});
    }

    void search_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("Latin letters ignore case") << "report" << QStringList{"t3"};
        QTest::newRow("Chinese") << "分" << QStringList{"t1", "t4"};
        // A term that matches nothing drives the search's own empty state.
        QTest::newRow("nothing") << "不存在的" << QStringList{};
    }
    void search() {
        QFETCH(QString, text);
        QFETCH(QStringList, ids);
        Shown shown;
        // The clear icon stays hidden while the box is empty.
        QVERIFY(!shown.page->clearSearchButton()->isVisible());
        // setText without keystrokes still filters, and searchText follows it at once.
        shown.page->searchField()->setText(text);
        QCOMPARE(shown.page->searchText(), text);
        // Comparing whole lists checks the order and count of the matches, not just that they are
        // present.
        QCOMPARE(shown.titles(), titlesOf(sampleRows(), ids));
        QCOMPARE(shown.page->showsEmptyState(), ids.isEmpty());
        if (ids.isEmpty()) {
            QCOMPARE(shown.page->emptyTitle(), QStringLiteral("未找到相关对话"));
            QCOMPARE(shown.page->emptyLine(), QStringLiteral("尝试其他关键词"));
            QVERIFY(!shown.page->emptyButton()->isVisible());  // no new chat while searching
        }
        // The clear icon empties the box and brings every row back.
        QVERIFY(shown.page->clearSearchButton()->isVisible());
        // Clicking the icon must clear the field, restore every sample row, drop the empty state
        // and hide the icon again.
        QVERIFY(userinput::click(shown.page->clearSearchButton()));
        QCOMPARE(shown.page->searchField()->text(), QString());
        QCOMPARE(shown.titles().size(), sampleRows().size());
        QVERIFY(!shown.page->showsEmptyState());
        QVERIFY(!shown.page->clearSearchButton()->isVisible());
    }

    // The band's search box takes the theme's colours, also after a switch: its fill and the typed
    // text's ink.
    void searchBoxFollowsTheTheme_data() { screenshot::addThemeSwitchRows(); }
    void searchBoxFollowsTheTheme() {
        QFETCH(Brightness, first);
        QFETCH(Brightness, shown);
        // The theme is applied before the page is built, so the page is created under the first
        // brightness and a switch row tests a later change.
        screenshot::applyTheme(first);
        {
            Shown page;
            QLineEdit *field = page.page->searchField();
            // Real key clicks make the field paint typed text whose ink can be sampled.
            QTest::keyClicks(field, QStringLiteral("report"));
            if (shown != first) {
                screenshot::applyTheme(shown);
                // Lets the theme change reach the widgets before they are grabbed.
                QApplication::processEvents();
            }
            const HistoryPalette::HistoryPageStyle style = HistoryPalette::HistoryPageStyle::of(shown);
            // The fill is sampled on the field's parent, the box drawn around the line edit.
            QWidget *box = field->parentWidget();
            const QImage boxImage = box->grab().toImage();
            const qreal dpr = boxImage.devicePixelRatio();
            // Logical coordinates are scaled by the image's device pixel ratio, because grab
            // returns device pixels. For a 36 px box at ratio 2, the point (18, 4) becomes (36, 8)
            // in the image.
            QVERIFY(screenshot::near(boxImage.pixelColor(QPoint(box->height() / 2, 4) * dpr), style.searchFill, 2));
            const QImage text = field->grab().toImage();
            // Antialiased glyphs rarely hit the exact ink, so any pixel within 24 of it anywhere
            // in the field counts.
            const auto inks = [&text](const QColor &ink) {
                for (int y = 0; y < text.height(); ++y)
                    for (int x = 0; x < text.width(); ++x)
                        if (screenshot::near(text.pixelColor(x, y), ink, 24)) return true;
                return false;
            };
            QVERIFY(inks(style.searchText));
        }
        // Later tests assume the default light theme.
        screenshot::applyTheme(Brightness::light);
    }

    // A search typed in a narrow window stops filtering once the window is wide, where no box shows
    // to clear it, and filters again, new rows too, once it is narrow again.
    void searchOnlyWhereItsBoxShows() {
        Shown shown;
        QTest::keyClicks(shown.page->searchField(), QStringLiteral("report"));
        QCOMPARE(shown.titles(), titlesOf(sampleRows(), {"t3"}));
        // Going past 1000 px turns the header wide. Relayout happens through events, hence the
        // waiting check.
        shown.window.resize(1200, 760);
        QTRY_VERIFY(shown.page->isWideHeader());
        QVERIFY(!shown.page->searchField()->isVisible());
        QCOMPARE(shown.titles().size(), sampleRows().size());
        // searchText reports the filter in force, not the field: it is empty here while the field
        // still holds "report", as checked further down.
        QCOMPARE(shown.page->searchText(), QString());
        // New rows go through the same search once its box shows again.
        QList<HistItem> rows = sampleRows();
        // Only n1 matches "report", through case folding. n2 is a non-match that must be filtered
        // out again.
        rows.prepend(row(QStringLiteral("n1"), QStringLiteral("REPORT 新")));
        rows.prepend(row(QStringLiteral("n2"), QStringLiteral("别的")));
        shown.model.setRows(rows);
        // While wide, every row shows, the two new ones included: the sample count plus 2.
        QCOMPARE(shown.list()->rowCount(), int(rows.size()));
        shown.window.resize(420, 760);
        QTRY_VERIFY(!shown.page->isWideHeader());
        QCOMPARE(shown.page->searchField()->text(), QStringLiteral("report"));
        QVERIFY(shown.page->clearSearchButton()->isVisible());
        // Prepending puts n1 before t3, which is sample row 2.
        QCOMPARE(shown.titles(), (QStringList{"REPORT 新", sampleRows().at(2).title}));
    }

    void emptyHistory() {
        Shown shown(QList<HistItem>{});
        QVERIFY(shown.page->showsEmptyState());
        QCOMPARE(shown.page->emptyTitle(), QStringLiteral("暂无历史对话"));
        QCOMPARE(shown.page->emptyLine(), QStringLiteral("点击下方按钮，开启一段全新投研对话"));
        QVERIFY(shown.page->emptyButton()->isVisible());
        QCOMPARE(shown.page->emptyButton()->text(), QStringLiteral("开始对话"));
        // The empty state's button records the same single newChat as the header buttons do.
        QVERIFY(userinput::click(shown.page->emptyButton()));
        QCOMPARE(shown.recorder.calls, QStringList{"newChat"});
        // When rows arrive later, the empty state gives way to the list without any further step.
        shown.model.setRows(sampleRows());
        QVERIFY(!shown.page->showsEmptyState());
        QVERIFY(shown.list()->isVisible());
    }

    // A tap on the card or its "继续对话" opens it; the handle opens the menu without opening it.
    void cardTaps_data() {
        // Parts travel as int because the data table stores the enum that way; the test casts them
        // back.
        QTest::addColumn<int>("part");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<bool>("sheet");
        // Row 1 is t2 in the sample rows, hence "select:t2".
        QTest::newRow("card") << int(HistoryCardList::body) << QStringList{"select:t2"} << false;
        QTest::newRow("继续对话") << int(HistoryCardList::resume) << QStringList{"select:t2"} << false;
        // The handle records nothing and opens the sheet instead.
        QTest::newRow("handle") << int(HistoryCardList::handle) << QStringList{} << true;
    }
    void cardTaps() {
        QFETCH(int, part);
        QFETCH(QStringList, calls);
        QFETCH(bool, sheet);
        Shown shown;
        shown.tap(HistoryCardList::Part(part), 1);
        QCOMPARE(shown.recorder.calls, calls);
        QCOMPARE(shown.page->actionSheet() != nullptr, sheet);
    }

    // "继续对话" and the handle are drawn where a tap finds them, in either theme: the pill's blue
    // just inside the rect that takes the taps and the card's fill just outside it, the handle's
    // middle bar at the centre of its rect with the card's fill before it.
    void cardPartsAreDrawnWhereTheyAreHit_data() {
        QTest::addColumn<Brightness>("brightness");
        QTest::newRow("light") << Brightness::light;
        QTest::newRow("dark") << Brightness::dark;
    }
    void cardPartsAreDrawnWhereTheyAreHit() {
        QFETCH(Brightness, brightness);
        screenshot::applyTheme(brightness);
        {
            Shown shown;
            const HistoryPalette::HistoryCardStyle s = HistoryPalette::HistoryCardStyle::of(brightness);
            // The viewport is grabbed once, and every check below reads from that one image.
            const QImage image = shown.list()->viewport()->grab().toImage();
            const auto at = [&image](int x, int y) { return image.pixelColor(x, y); };
            // The first three cards are checked, each against its own part rects.
            for (int row = 0; row < 3; ++row) {
                const QModelIndex index = shown.list()->rowIndex(row);
                // Only unselected cards use the plain card fill that s.fill names.
                QVERIFY(!index.data(HistoryListModel::SelectedRole).toBool());
                const QRect pill = shown.list()->partRect(index, HistoryCardList::resume);
                // The pill must lie inside the body, so a tap on it also falls within the card.
                QVERIFY(shown.list()->partRect(index, HistoryCardList::body).contains(pill));
                const int y = pill.center().y();
                // Samples 2 px inside each end of the pill must be the button colour, and samples
                // 3 px outside must be the card fill. This pins the drawn pill to the rect that
                // takes taps.
                QVERIFY(screenshot::near(at(pill.left() + 2, y), s.button));
                QVERIFY(screenshot::near(at(pill.right() - 2, y), s.button));
                QVERIFY(screenshot::near(at(pill.left() - 3, y), s.fill));
                QVERIFY(screenshot::near(at(pill.right() + 3, y), s.fill));
                const QRect handle = shown.list()->partRect(index, HistoryCardList::handle);
                // The handle's centre must differ from the fill by more than 20, meaning a bar is
                // drawn there. Its left edge, 3 px in, must still be fill.
                QVERIFY(!screenshot::near(at(handle.center().x(), handle.center().y()), s.fill, 20));
                QVERIFY(screenshot::near(at(handle.left() + 3, handle.center().y()), s.fill));
            }
        }
        screenshot::applyTheme(Brightness::light);
    }

    // A long press opens the menu, and its release opens nothing.
    void longPressOpensTheMenu() {
        Shown shown;
        const QPoint at = shown.list()->partRect(shown.list()->rowIndex(2), HistoryCardList::body).center();
        hoverAt(shown.list()->viewport(), at);
        // The press is held without a release, so only the long-press timer can open the menu.
        QTest::mousePress(shown.list()->viewport(), Qt::LeftButton, {}, at);
        QVERIFY(!shown.page->actionSheet());
        // Right after the press no sheet exists yet, so this waits for the timer to fire.
        QTRY_VERIFY(shown.page->actionSheet());
        QTest::mouseRelease(shown.list()->viewport(), Qt::LeftButton, {}, at);
        // A release after the menu opened must not count as a tap on the card.
        QVERIFY(shown.recorder.calls.isEmpty());
    }

    // The menu's pin entry by the row's flag, and what each entry leads to.
    void actionSheet_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QStringList>("calls");
        // Row 2, t3, is unpinned, so the entry offers to pin it. Row 0, t1, is pinned, so the
        // entry offers to unpin it.
        QTest::newRow("pin") << 2 << int(HistoryActionSheet::Action::togglePin) << "置顶对话"
                             << QStringList{"pin:t3:true"};
        QTest::newRow("unpin") << 0 << int(HistoryActionSheet::Action::togglePin) << "取消置顶"
                               << QStringList{"pin:t1:false"};
        // Rename and delete record nothing yet; they only open their dialogs.
        QTest::newRow("rename asks") << 2 << int(HistoryActionSheet::Action::rename) << "重命名" << QStringList{};
        QTest::newRow("delete asks") << 2 << int(HistoryActionSheet::Action::remove) << "删除对话" << QStringList{};
    }
    void actionSheet() {
        QFETCH(int, row);
        QFETCH(int, action);
        QFETCH(QString, label);
        QFETCH(QStringList, calls);
        Shown shown;
        // A QPointer turns null once the sheet is deleted, which is how its closing is seen.
        QPointer<HistoryActionSheet> sheet = shown.openSheet(row);
        QVERIFY(sheet && sheet->isVisible());
        QAbstractButton *entry = sheet->entry(HistoryActionSheet::Action(action));
        QCOMPARE(entry->text(), label);
        // The click returns only once the predicate holds, that is, once the sheet is gone.
        QVERIFY(userinput::click(entry, [&sheet] { return !sheet; }));  // closed, and gone
        QCOMPARE(shown.recorder.calls, calls);
        // Exactly the matching dialog exists afterwards, and neither exists for pin.
        QCOMPARE(shown.page->renameDialog() != nullptr, action == int(HistoryActionSheet::Action::rename));
        QCOMPARE(shown.page->deleteConfirmation() != nullptr, action == int(HistoryActionSheet::Action::remove));
    }

    // Dismissing the menu does nothing; a choice for a card that went does nothing either.
    void sheetWithoutAChoice() {
        Shown shown;
        QPointer<HistoryActionSheet> sheet = shown.openSheet(2);
        QVERIFY(userinput::click(
            sheet, [&sheet] { return !sheet; }, QPoint(10, 10)));  // closed, and gone
        sheet = shown.openSheet(2);
        QList<HistItem> rows = sampleRows();
        // t3 is removed while its menu is still open, so the pin choice that follows refers to a
        // card no longer in the model.
        rows.removeAt(2);
        shown.model.setRows(rows);
        QVERIFY(userinput::click(sheet->entry(HistoryActionSheet::Action::togglePin)));
        QVERIFY(shown.recorder.calls.isEmpty());
        QVERIFY(!shown.page->renameDialog());
    }

    // Only a new, non-empty trimmed title is sent.
    void renameDialog_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("confirm, trimmed") << "  新标题  "
                                          << "confirm" << QStringList{"rename:t3:新标题"};
        QTest::newRow("Enter") << "新标题"
                               << "enter" << QStringList{"rename:t3:新标题"};
        // Confirming the current title unchanged sends nothing.
        QTest::newRow("same title") << sampleRows().at(2).title << "confirm" << QStringList{};
        // The trimmed text equals the old title, so Enter sends nothing here either.
        QTest::newRow("same title with spaces") << " " + sampleRows().at(2).title + " "
                                                << "enter" << QStringList{};
        QTest::newRow("blanks") << "   "
                                << "confirm" << QStringList{};
        QTest::newRow("cancel") << "新标题"
                                << "cancel" << QStringList{};
        QTest::newRow("tap outside") << "新标题"
                                     << "outside" << QStringList{};
    }
    void renameDialog() {
        QFETCH(QString, typed);
        QFETCH(QString, how);
        QFETCH(QStringList, calls);
        Shown shown;
        // The dialog is reached the way a user reaches it, through the card's menu.
        QVERIFY(userinput::click(shown.openSheet(2)->entry(HistoryActionSheet::Action::rename)));
        QPointer<RenameHistoryDialog> dialog = shown.page->renameDialog();
        QVERIFY(dialog);
        // The field starts out holding the card's current title.
        QCOMPARE(dialog->field()->text(), sampleRows().at(2).title);
        QCOMPARE(dialog->field()->placeholderText(), QStringLiteral("请输入新名称"));
        // Focus reaches the field after the dialog shows, so this waits for it.
        QTRY_VERIFY(dialog->field()->hasFocus());
        dialog->field()->setText(typed);
        if (how == "confirm")
            QVERIFY(userinput::click(dialog->confirmButton()));
        else if (how == "cancel")
            QVERIFY(userinput::click(dialog->cancelButton()));
        else if (how == "enter")
            QVERIFY(userinput::pressKey(dialog->field(), Qt::Key_Return));
        else
            QVERIFY(userinput::click(dialog, {}, QPoint(5, 5)));
        // The dialog is either already deleted or at least hidden by the time the click returns.
        QVERIFY(!dialog || !dialog->isVisible());  // closed at once, then gone
        QCOMPARE(shown.recorder.calls, calls);
        // Deletion comes later, so the page's pointer is waited on until it clears.
        QTRY_VERIFY(!shown.page->renameDialog());
    }

    void deleteConfirmation_data() {
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("删除") << true << QStringList{"delete:t3"};
        QTest::newRow("取消") << false << QStringList{};
    }
    void deleteConfirmation() {
        QFETCH(bool, confirm);
        QFETCH(QStringList, calls);
        Shown shown;
        QVERIFY(userinput::click(shown.openSheet(2)->entry(HistoryActionSheet::Action::remove)));
        ConfirmDialog *dialog = shown.page->deleteConfirmation();
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(dialog->options().title, QStringLiteral("删除对话"));
        QCOMPARE(dialog->options().text, QStringLiteral("确定要删除这段对话吗？此操作无法撤销。"));
        QCOMPARE(dialog->confirmButton()->text(), QStringLiteral("删除"));
        // Only confirming records a delete, and it names t3, the row the menu was opened on.
        QVERIFY(userinput::click(confirm ? dialog->confirmButton() : dialog->cancelButton()));
        QCOMPARE(shown.recorder.calls, calls);
    }

    // The spinner while loading even without more pages; the end text only when neither is set.
    void pagingRow_data() {
        QTest::addColumn<bool>("hasMore");
        QTest::addColumn<bool>("isLoading");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("spinning");
        // Heights: 48 while loading, 16 when more pages wait and nothing loads, and 44 for the end
        // row.
        QTest::newRow("loading, no more") << false << true << 48 << true;
        QTest::newRow("loading, more") << true << true << 48 << true;
        QTest::newRow("more") << true << false << 16 << false;
        QTest::newRow("end") << false << false << 44 << false;
    }
    void pagingRow() {
        QFETCH(bool, hasMore);
        QFETCH(bool, isLoading);
        QFETCH(int, height);
        QFETCH(bool, spinning);
        Shown shown;
        shown.page->setHistoryStatus({.hasMore = hasMore, .isLoading = isLoading});
        // The footer's height changes after relayout, so it is waited on.
        QTRY_COMPARE(shown.list()->visualRect(shown.list()->rows()->footerIndex()).height(), height);
        QCOMPARE(shown.list()->isSpinning(), spinning);
    }

    // Scrolled near its end, the list asks its rows for the next page; a hidden one does not.
    void scrollingNearTheEnd() {
        // Thirty cards spaced 15 minutes apart, in a 600 px window, give a list that scrolls.
        QList<HistItem> rows;
        for (int i = 0; i < 30; ++i)
            rows << row(QStringLiteral("r%1").arg(i), QStringLiteral("对话 %1").arg(i), ago(i * 900));
        int asked = 0;
        Shown shown(rows, 420, 600);
        // The pager always says more exists and counts each request.
        shown.model.setPager([] { return true; }, [&asked] { ++asked; });
        QScrollBar *bar = shown.list()->verticalScrollBar();
        // Waits for layout so the scroll range is real before values are set against it.
        QTRY_VERIFY(bar->maximum() > 400);
        // One pixel farther from the end than kFetchDistance must not fetch. For a maximum of
        // 1000, that value is 1000 - kFetchDistance - 1.
        bar->setValue(bar->maximum() - HistoryRowsView::kFetchDistance - 1);
        QCOMPARE(asked, 0);
        // Reaching the end asks exactly once.
        bar->setValue(bar->maximum());
        QCOMPARE(asked, 1);
        // The list returns to the top first, so the next move to the end is a real change made
        // while the page is hidden.
        bar->setValue(0);
        shown.page->hide();
        bar->setValue(bar->maximum());
        // A hidden page does not ask, so the count stays at 1.
        QCOMPARE(asked, 1);
        // Removes the counting pager before the test ends.
        shown.model.setPager({}, {});
    }

    // The cards show the time against the injected clock, an unreadable time as it stands.
    void timeLines() {
        // Three rows: a time 30 seconds before the clock, an unparsable time, and no time at all.
        Shown shown({row(QStringLiteral("a"), QStringLiteral("甲"), ago(30)),
                     row(QStringLiteral("b"), QStringLiteral("乙"), QStringLiteral("不是时间")),
                     row(QStringLiteral("c"), QStringLiteral("丙"))});
        QCOMPARE(shown.list()->rowRect(0).height(), HistoryCardList::kCardHeight);
        QCOMPARE(shown.list()->rowRect(1).height(), HistoryCardList::kCardHeight);  // shown as it stands
        // Only the card with no time uses the shorter height; the unreadable time still takes a
        // full card.
        QCOMPARE(shown.list()->rowRect(2).height(), HistoryCardList::kCardHeightNoTime);
    }
};

// Runs the test class's slots through the project's test entry point.
MIREL_TEST_MAIN(TestMobileHistoryPage)
#include "tst_mobile_history_page.moc"
