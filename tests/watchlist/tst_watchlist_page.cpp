// The watchlist tab on screen against the stand-in server: the grid and its cards, both headers,
// the search, pin and removal through the cards' controls, the add-stock dialog, the tab inside the
// home shell, and screenshots of each state in both themes.
#include "app/router/app_router.h"
#include "data/local/local_cache.h"
#include "data/local/stock_dict_manager.h"
#include "data/network/dio_client.h"
#include "data/network/settings_store.h"
#include "data/providers/user_notifier.h"
#include "design/widgets/app_button.h"
#include "design/widgets/styled_text.h"
#include "design/widgets/toast.h"
#include "features/chat/chat_input.h"
#include "features/chat/chat_page.h"
#include "features/credit/credit_providers.h"
#include "features/home/main_layout_page.h"
#include "features/home/shell_views.h"
#include "features/watchlist/add_stock_dialog.h"
#include "features/watchlist/remove_stock_dialog.h"
#include "features/watchlist/watchlist_grid.h"
#include "features/watchlist/watchlist_page.h"
#include "features/watchlist/watchlist_widgets.h"
#include "screenshot.h"
#include "standin/stock_state.h"
#include "test_main.h"
#include "ui_fixtures.h"
#include "user_input.h"
#include "watchlist_fakes.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QToolTip>
#include <QVBoxLayout>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

// A widget filling a window of the given size in a theme, shown; the caller deletes the host.
screenshot::Shot shoot(QWidget *widget, Brightness b, int width, int height) {
    screenshot::applyTheme(b);
    auto *host = new QWidget();
    host->setAutoFillBackground(true);
    auto *col = new QVBoxLayout(host);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(widget);
    host->resize(width, height);
    host->show();
    (void)QTest::qWaitForWindowExposed(host);
    QApplication::processEvents();
    return screenshot::Shot{host->grab().toImage(), host, widget};
}

QList<StockDictItem> standinDictionary(testenv::TestEnv &env) {
    QList<StockDictItem> out;
    for (const QJsonObject &e : env.server().state<standin::StockState>().dict) out << StockDictItem::fromJson(e);
    return out;
}

// The stand-in's dictionary plus `count` rows of it in the user's watchlist, the first pinned.
void seedWatchlist(testenv::TestEnv &env, int count) {
    auto &st = env.server().state<standin::StockState>();
    QList<QJsonObject> rows;
    for (int i = 0; i < count && i < st.dict.size(); ++i) {
        const QJsonObject &e = st.dict[i];
        rows << QJsonObject{{"id", 1000 - i},
                            {"userId", 10001},
                            {"stockCode", e.value("code")},
                            {"stockName", e.value("name")},
                            {"py", e.value("py")},
                            {"industryName", i % 7 == 3 ? QJsonValue() : e.value("industryName")},
                            {"pinned", i == 5 ? 1 : 0}};
    }
    st.watchlists.insert(QStringLiteral("10001"), rows);
}

// The page alone in a window of the given size, shown, on its own dictionary manager.
struct Shown {
    testenv::TestEnv &env;
    StockDictManager dict{DioClient::instance()};
    QWidget window;
    WatchlistPage *page;
    QList<QPair<QString, QString>> chats;

    Shown(testenv::TestEnv &e, int width, int height = 800, WatchlistDeps deps = {}) : env(e) {
        wlfake::writeFreshDictionary(env, standinDictionary(env));
        deps.dictionary = &dict;
        auto *col = new QVBoxLayout(&window);
        col->setContentsMargins(0, 0, 0, 0);
        page = new WatchlistPage(std::move(deps), &window);
        QObject::connect(page, &WatchlistTabView::chatWithStockRequested, page,
                         [this](const QString &code, const QString &name) { chats << qMakePair(code, name); });
        col->addWidget(page);
        window.resize(width, height);
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
    }
    WatchlistGridView *grid() const { return page->grid(); }
    void click(int row, CardPart part) {
        const QRect r = grid()->partRect(row, part);
        QVERIFY(r.isValid());
        QVERIFY(userinput::click(grid()->viewport(), {}, r.center()));
    }
};

}  // namespace

class TestWatchlistPage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        ToastNotifier::instance().resetForTests();
        CurrentTabNotifier::instance().resetForTests();
    }
    void cleanup() { UserNotifier::instance().clear(); }

    // A wide window: the desktop header, four columns of 118 px cards; a tap on a card or on "对话"
    // starts a chat, the pin control pins, the delete control asks first.
    void desktopGrid() {
        testenv::TestEnv env;
        UserNotifier::instance().setUser(fixture::demoUser());
        Shown s(env, 1280);
        QTRY_COMPARE(s.page->model()->rowCount(), 5);
        QVERIFY(s.page->desktopLayout());
        QCOMPARE(s.grid()->columns(), 4);
        QCOMPARE(s.grid()->cardHeight(), 118);
        QCOMPARE(s.page->addButton()->text(), QStringLiteral("添加自选"));
        QVERIFY(qobject_cast<AppButton *>(s.page->addButton()));
        QCOMPARE(s.page->searchField()->edit()->placeholderText(), QStringLiteral("搜索自选股名称/首字母/代码"));
        QCOMPARE(s.page->body(), static_cast<QWidget *>(s.grid()));
        QCOMPARE(s.page->model()->at(0).code, QStringLiteral("600519"));
        QVERIFY(s.page->model()->at(0).isPinned());
        QCOMPARE(s.page->model()->at(0).industryName, QStringLiteral("白酒"));
        // Four cards a row, 12 px apart.
        const QRect a = s.grid()->visualRect(s.page->model()->index(0)),
                    b = s.grid()->visualRect(s.page->model()->index(1));
        QCOMPARE(a.top(), b.top());
        QCOMPARE(s.grid()->visualRect(s.page->model()->index(4)).top(), a.top() + 118 + 12);

        // Then the higher id first.
        const WatchlistRules::DisplayStock second = s.page->model()->at(1);
        QCOMPARE(second.code, QStringLiteral("601318"));
        s.click(0, CardPart::card);
        s.click(1, CardPart::chat);
        QCOMPARE(s.chats, (QList<QPair<QString, QString>>{{"600519", "贵州茅台"}, {second.code, second.name}}));

        // Tooltips of the controls.
        QTest::mouseMove(s.grid()->viewport(), s.grid()->partRect(1, CardPart::pin).center());
        QTRY_COMPARE(QToolTip::text(), QStringLiteral("置顶"));
        QTest::mouseMove(s.grid()->viewport(), s.grid()->partRect(0, CardPart::pin).center());
        QTRY_COMPARE(QToolTip::text(), QStringLiteral("取消置顶"));
        QTest::mouseMove(s.grid()->viewport(), s.grid()->partRect(0, CardPart::remove).center());
        QTRY_COMPARE(QToolTip::text(), QStringLiteral("删除"));
        QTRY_COMPARE(s.grid()->hoverLevel(QStringLiteral("600519")), 1.0);

        // Pin the second card: it moves to the front, 贵州茅台 loses its badge.
        s.click(1, CardPart::pin);
        QCOMPARE(s.page->model()->at(0).code, second.code);
        QVERIFY(s.page->model()->at(0).isPinned());
        QVERIFY(!s.page->model()->at(1).isPinned());
        QCOMPARE(fixture::toasts(), QStringList{"已置顶"});
        QTRY_COMPARE(env.server().requestsTo(QStringLiteral("/api/user-stock/pin")).size(), 1);

        // Removal: "取消" keeps the card, "删除" removes it.
        s.click(2, CardPart::remove);
        QTRY_COMPARE(RemoveStockDialog::shownIn(&s.window).size(), 1);
        RemoveStockDialog *dialog = RemoveStockDialog::shownIn(&s.window).first();
        const QString name = s.page->model()->at(2).name, code = s.page->model()->at(2).code;
        QCOMPARE(dialog->text(), QStringLiteral("确认删除 %1（%2）吗？").arg(name, code));
        QVERIFY(
            userinput::click(dialog->cancelButton(), [&s] { return RemoveStockDialog::shownIn(&s.window).isEmpty(); }));
        QCOMPARE(s.page->model()->rowCount(), 5);
        QVERIFY(env.server().requestsTo(QStringLiteral("/api/user-stock/remove")).isEmpty());
        s.click(2, CardPart::remove);
        QTRY_COMPARE(RemoveStockDialog::shownIn(&s.window).size(), 1);
        QVERIFY(userinput::click(RemoveStockDialog::shownIn(&s.window).first()->confirmButton(),
                                 [&s] { return s.page->model()->rowCount() == 4; }));
        QCOMPARE(fixture::toasts().last(), QStringLiteral("已删除自选"));
        QCOMPARE(s.page->model()->rowOf(code), -1);
        // A tap outside the dialog answers no.
        s.click(0, CardPart::remove);
        QTRY_COMPARE(RemoveStockDialog::shownIn(&s.window).size(), 1);
        QVERIFY(userinput::click(
            RemoveStockDialog::shownIn(&s.window).first(),
            [&s] { return RemoveStockDialog::shownIn(&s.window).isEmpty(); }, QPoint(5, 5)));
        QCOMPARE(s.page->model()->rowCount(), 4);
    }

    // The pin of the second card, clicked before its tooltip came: that card moves to the front and
    // an unpinned card comes under the pointer. The hover and the tooltip are that card's, where
    // the pointer is; not "取消置顶" of the card that moved away.
    void tooltipAfterPinReorder() {
        testenv::TestEnv env;
        UserNotifier::instance().setUser(fixture::demoUser());
        QToolTip::hideText();
        QTRY_VERIFY(!QToolTip::isVisible());
        Shown s(env, 1280);
        QTRY_COMPARE(s.page->model()->rowCount(), 5);
        const QString moved = s.page->model()->at(1).code;
        QWidget *viewport = s.grid()->viewport();
        const QPoint pin = s.grid()->partRect(1, CardPart::pin).center();
        QVERIFY(userinput::move(viewport, pin));
        QCOMPARE(s.grid()->hoveredPart(moved), CardPart::pin);
        QVERIFY(userinput::click(
            viewport, [&] { return s.page->model()->at(0).code == moved; }, pin));
        const QString under = s.page->model()->at(1).code;
        QVERIFY(under != moved && !s.page->model()->at(1).isPinned());

        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), QStringLiteral("置顶"));
        QCOMPARE(s.grid()->hoveredPart(under), CardPart::pin);
        QCOMPARE(s.grid()->hoveredPart(moved), CardPart::none);
        QTRY_COMPARE(s.grid()->hoverLevel(moved), 0.0);
        // Under the pointer's card, not under the front card's pin.
        QWidget *tip = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->inherits("QTipLabel") && w->isVisible()) tip = w;
        QVERIFY(tip);
        const int here = viewport->mapToGlobal(s.grid()->partRect(1, CardPart::pin).bottomLeft()).x(),
                  front = viewport->mapToGlobal(s.grid()->partRect(0, CardPart::pin).bottomLeft()).x();
        QVERIFY2(qAbs(tip->x() - here) < qAbs(tip->x() - front),
                 qPrintable(
                     QStringLiteral("tip at %1, pointer's card %2, front card %3").arg(tip->x()).arg(here).arg(front)));
        QTRY_COMPARE(env.server().requestsTo(QStringLiteral("/api/user-stock/pin")).size(), 1);
    }

    // A narrow window: the blue banner with its search field and button, two columns of 124 px
    // cards; the search filters at every keystroke and the clear button brings every stock back.
    void compactAndSearch() {
        testenv::TestEnv env;
        UserNotifier::instance().setUser(fixture::demoUser());
        Shown s(env, 800);
        QTRY_COMPARE(s.page->model()->rowCount(), 5);
        QVERIFY(!s.page->desktopLayout());
        QCOMPARE(s.grid()->columns(), 2);
        QCOMPARE(s.grid()->cardHeight(), 124);
        QCOMPARE(s.page->addButton()->objectName(), QStringLiteral("WatchlistBannerAdd"));
        QVERIFY(s.page->addButton()->isVisible());
        WatchlistSearchField *field = s.page->searchField();
        QVERIFY(field->isVisible());
        QVERIFY(!field->clearButton()->isVisible());
        QTest::keyClicks(field->edit(), QStringLiteral("60"));
        QCOMPARE(s.page->model()->rowCount(), 3);
        QVERIFY(field->clearButton()->isVisible());
        QTest::keyClicks(field->edit(), QStringLiteral("z"));
        QCOMPARE(s.page->state().body(), WatchlistState::Body::noResult);
        QVERIFY(userinput::click(field->clearButton()));
        QCOMPARE(field->text(), QString());
        QCOMPARE(s.page->model()->rowCount(), 5);
        // A wider window switches to the desktop header and keeps the query in both fields.
        QTest::keyClicks(field->edit(), QStringLiteral("gz"));
        s.window.resize(1280, 800);
        QTRY_VERIFY(s.page->desktopLayout());
        QCOMPARE(s.page->searchField()->text(), QStringLiteral("gz"));
        QCOMPARE(s.page->model()->rowCount(), 1);
        QCOMPARE(s.grid()->columns(), 4);
    }

    void emptyState() {
        testenv::TestEnv env;
        UserNotifier::instance().setUser(fixture::demoUser());
        env.server().state<standin::StockState>().seedWatchlists = false;
        Shown s(env, 1280);
        QTRY_VERIFY(!env.server().requestsTo(QStringLiteral("/api/user-stock/list")).isEmpty());
        QTRY_COMPARE(s.page->state().body(), WatchlistState::Body::empty);
        QStringList texts;
        for (StyledText *t : s.page->body()->findChildren<StyledText *>()) texts << t->text();
        QCOMPARE(texts, (QStringList{"暂无自选股", "点击右上角\"添加自选\"添加标的"}));
    }

    // The add-stock dialog: focus in its field, the hint until the pause after typing, results,
    // "添加" adding at once, "已添加" afterwards, and a tap outside closing it.
    void addDialog() {
        testenv::TestEnv env;
        UserNotifier::instance().setUser(fixture::demoUser());
        auto timers = std::make_shared<wlfake::ManualTimers>();
        WatchlistDeps deps;
        deps.timers = timers;
        Shown s(env, 1280, 800, deps);
        QTRY_COMPARE(s.page->model()->rowCount(), 5);
        QVERIFY(userinput::click(s.page->addButton()));
        QCOMPARE(AddStockDialog::shownIn(&s.window).size(), 1);
        AddStockDialog *dialog = AddStockDialog::shownIn(&s.window).first();
        QTRY_VERIFY(dialog->field()->edit()->hasFocus());
        QCOMPARE(dialog->field()->edit()->placeholderText(), QStringLiteral("输入股票名称/首字母/代码搜索…"));
        QCOMPARE(dialog->areaText(), QStringLiteral("输入至少2个字符开始搜索"));
        QTest::keyClicks(dialog->field()->edit(), QStringLiteral("60"));
        QCOMPARE(dialog->areaText(), QStringLiteral("输入至少2个字符开始搜索"));
        QVERIFY(timers->fire(AddStockSearch::kDebounce));
        QCOMPARE(dialog->areaText(), QString());
        AddStockResultsView *results = dialog->results();
        QVERIFY(results->isVisible());
        const QList<StockDictItem> &shown = dialog->search().shown();
        int target = -1;
        for (int i = 0; i < shown.size(); ++i) {
            if (!s.page->state().isAdded(shown[i].code)) {
                target = i;
                break;
            }
        }
        QVERIFY(target >= 0);
        const StockDictItem wanted = shown[target];
        QVERIFY(userinput::click(results->viewport(), {}, results->buttonRect(target).center()));
        QCOMPARE(dialog->search().addingCode(), std::optional<QString>(wanted.code));
        QTRY_VERIFY(s.page->state().isAdded(wanted.code));
        QTRY_VERIFY(!dialog->search().addingCode());
        QCOMPARE(fixture::toasts().last(), QStringLiteral("添加 %1 成功").arg(wanted.name));
        QCOMPARE(s.page->model()->rowCount(), 6);
        QCOMPARE(s.page->model()->rowOf(wanted.code), 1);  // after the pinned card
        // "添加" on a row already added does nothing.
        QVERIFY(userinput::click(results->viewport(), {}, results->buttonRect(target).center()));
        QCOMPARE(env.server().requestsTo(QStringLiteral("/api/user-stock/add")).size(), 1);
        // A no-result query, then a tap outside.
        dialog->field()->edit()->clear();
        QTest::keyClicks(dialog->field()->edit(), QStringLiteral("60a"));
        QVERIFY(timers->fire(AddStockSearch::kDebounce));
        QCOMPARE(dialog->areaText(), QStringLiteral("未找到相关股票"));
        QVERIFY(userinput::click(dialog, {}, QPoint(5, 5)));
        QCOMPARE(AddStockDialog::shownIn(&s.window).size(), 0);
        // The reload 600 ms after the add takes the server's list.
        QVERIFY(timers->fire(WatchlistState::kReloadAfterAdd));
        QTRY_COMPARE(env.server().requestsTo(QStringLiteral("/api/user-stock/list")).size(), 2);
    }

    // Inside the home shell: the tab is the real page, built and loaded when first shown, a later
    // tab switch reloads it, and a card's chat opens the chat tab with the prompt about that stock.
    void insideTheShell() {
        testenv::TestEnv env;
        UserNotifier::instance().setUser(fixture::demoUser());
        SettingsStore::setBool(QStringLiteral("privacy_agreed"), true);
        CreditStatusNotifier::instance().resetForTests();
        QStackedWidget host;
        AppRouter router(&host, [](const Route &) -> QWidget * { return new QLabel(QStringLiteral("login")); });
        QWidget window;
        auto *col = new QVBoxLayout(&window);
        col->setContentsMargins(0, 0, 0, 0);
        auto *shell = new MainLayoutPage(router, &window);
        col->addWidget(shell);
        window.resize(1280, 800);
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
        const auto lists = [&] { return env.server().requestsTo(QStringLiteral("/api/user-stock/list")).size(); };
        QCOMPARE(lists(), 0);
        shell->state().nav(PageKey::watchlist);
        auto *page = qobject_cast<WatchlistPage *>(shell->pageStack()->widget(pageIndex(PageKey::watchlist)));
        QVERIFY(page);
        QTRY_COMPARE(page->model()->rowCount(), 5);
        QCOMPARE(lists(), 1);
        QCOMPARE(shell->pageStack()->currentWidget(), static_cast<QWidget *>(page));
        shell->state().nav(PageKey::chat);
        shell->state().nav(PageKey::watchlist);
        QTRY_COMPARE(lists(), 2);
        QCOMPARE(shell->pageStack()->currentWidget(), static_cast<QWidget *>(page));
        QVERIFY(userinput::click(page->grid()->viewport(), {}, page->grid()->partRect(0, CardPart::chat).center()));
        QCOMPARE(shell->pageStack()->currentIndex(), pageIndex(PageKey::chat));
        // The chat page places the prompt into its input.
        auto *chat = qobject_cast<ChatPage *>(shell->chatPage());
        QVERIFY(chat);
        QCOMPARE(chat->input()->text(), QStringLiteral("请帮我分析一下 贵州茅台（600519）的投资价值与近期走势"));
        UserNotifier::instance().clear();
    }

    // Pictures of every state in both themes, looked at by a person.
    // The removal question answers no when it goes without an answer: deleted, or its page gone.
    void removeQuestionGoneAnswersNo_data() {
        QTest::addColumn<bool>("ownerGoes");
        QTest::newRow("dialog deleted") << false;
        QTest::newRow("page gone") << true;
    }
    void removeQuestionGoneAnswersNo() {
        QFETCH(bool, ownerGoes);
        testenv::TestEnv env(false);
        QWidget window;
        window.resize(800, 600);
        auto *owner = new QWidget(&window);
        std::optional<bool> answer;
        auto ask = [&]() -> QCoro::Task<> {
            answer = co_await RemoveStockDialog::ask(QPointer<QWidget>(owner), QStringLiteral("600519"),
                                                     QStringLiteral("贵州茅台"));
        };
        auto asking = ask();
        const auto dialogs = window.findChildren<RemoveStockDialog *>();
        QCOMPARE(dialogs.size(), 1);
        QPointer<RemoveStockDialog> dialog = dialogs.first();
        // From inside a running event loop, as a sign-out deletes the shell.
        QVERIFY(userinput::runInLoop(
            [ownerGoes, owner = QPointer<QWidget>(owner), dialog] {
                if (ownerGoes)
                    delete owner.data();
                else
                    delete dialog.data();
            },
            [&answer] { return answer.has_value(); }));
        QCOMPARE(answer, std::optional<bool>(false));
        QTRY_VERIFY(!dialog);
    }

    void screenshots() {
        MIREL_PICTURES_ONLY();
        testenv::TestEnv env;
        UserNotifier::instance().setUser(fixture::demoUser());
        // The packaged dictionary, so a short query finds more than a page.
        StockDictManager dict(DioClient::instance());
        wlfake::writeFreshDictionary(env, StockDictManager::loadFromAssets());
        const auto page = [&](bool start) {
            WatchlistDeps deps;
            deps.dictionary = &dict;
            deps.startOnFirstFrame = start;
            return new WatchlistPage(std::move(deps));
        };
        const auto settled = [](WatchlistPage *p, int rows) {
            QTRY_VERIFY(p->state().industryLookupsRunning() == 0 && !p->state().isLoading() &&
                        p->model()->rowCount() == rows);
        };
        for (const Brightness b : {Brightness::light, Brightness::dark}) {
            const QString tone = b == Brightness::light ? QStringLiteral("_light") : QStringLiteral("_dark");
            screenshot::Shot loading = shoot(page(false), b, 1280, 720);
            screenshot::save(loading.image, QStringLiteral("watchlist_loading") + tone);
            delete loading.host;

            env.server().state<standin::StockState>().watchlists.insert(QStringLiteral("10001"), {});
            LocalCache::clear(QStringLiteral("cache_watchlist_10001"));
            screenshot::Shot empty = shoot(page(true), b, 1280, 720);
            settled(static_cast<WatchlistPage *>(empty.widget), 0);
            screenshot::save(empty.host->grab().toImage(), QStringLiteral("watchlist_empty") + tone);
            delete empty.host;

            seedWatchlist(env, 30);
            for (const int width : {1280, 800}) {
                screenshot::Shot grid = shoot(page(true), b, width, 720);
                auto *p = static_cast<WatchlistPage *>(grid.widget);
                settled(p, 30);
                QCOMPARE(p->model()->at(0).isPinned(), true);
                // The pointer over the second card, once the grid is laid out.
                QTRY_COMPARE(p->grid()->indexAt(p->grid()->partRect(1, CardPart::card).center()).row(), 1);
                QTest::mouseMove(p->grid()->viewport(), p->grid()->partRect(1, CardPart::card).center());
                QTRY_COMPARE(p->grid()->hoverLevel(p->model()->at(1).code), 1.0);
                screenshot::save(grid.host->grab().toImage(),
                                 QStringLiteral("watchlist_30_%1").arg(width == 1280 ? "wide" : "narrow") + tone);
                if (width == 1280) {
                    // The pinned and the hovered card, three times their size.
                    const QRect cards(p->grid()->mapTo(grid.host, QPoint(0, 0)), QSize(640, 136));
                    screenshot::save(grid.host->grab(cards).toImage().scaled(1920, 408, Qt::KeepAspectRatio,
                                                                             Qt::SmoothTransformation),
                                     QStringLiteral("watchlist_cards_zoom") + tone);
                }
                if (width == 1280) {
                    // The add-stock dialog with results, and the removal dialog.
                    AddStockDialog *dialog = p->showAddStockDialog();
                    QTest::keyClicks(dialog->field()->edit(), QStringLiteral("60"));
                    QTRY_COMPARE(dialog->areaText(), QString());
                    QTest::mouseMove(dialog->results()->viewport(), dialog->results()->buttonRect(2).center());
                    QApplication::processEvents();
                    screenshot::save(grid.host->grab().toImage(), QStringLiteral("watchlist_add_dialog") + tone);
                    dialog->results()->scrollToBottom();
                    QApplication::processEvents();
                    screenshot::save(grid.host->grab().toImage(), QStringLiteral("watchlist_add_dialog_more") + tone);
                    dialog->close();
                    QApplication::processEvents();
                    auto *confirm = new RemoveStockDialog(grid.host, p->model()->at(0).code, p->model()->at(0).name);
                    QApplication::processEvents();
                    screenshot::save(grid.host->grab().toImage(), QStringLiteral("watchlist_remove_dialog") + tone);
                    delete confirm;
                }
                delete grid.host;
            }
            LocalCache::clear(QStringLiteral("cache_watchlist_10001"));

            // The dialog before a search.
            QWidget window;
            window.resize(900, 700);
            window.show();
            auto *hint = new AddStockDialog(&window, nullptr);
            QApplication::processEvents();
            screenshot::save(window.grab().toImage(), QStringLiteral("watchlist_add_dialog_hint") + tone);
            QCOMPARE(hint->areaText(), QStringLiteral("输入至少2个字符开始搜索"));
        }
        screenshot::applyTheme(Brightness::light);
    }
};

MIREL_TEST_MAIN(TestWatchlistPage)
#include "tst_watchlist_page.moc"
