/*
 * Tests the adaptive scaffold, which swaps a desktop frame for a narrow mobile frame at 1000 px.
 * It also tests the narrow tabs, the nav items, the bell badge, the collapse toggle, the title bar
 * and the window buttons. A Fixture hands the scaffold plain widgets and factories for the notice
 * panel and overlay pages, and logs what the scaffold asks for as strings. Each test builds the
 * scaffold from parts(), calls listen() to turn its signals into log lines, then resizes, shows
 * and feeds it ScaffoldState. It then checks parents, visibility, geometry or the log.
 */
#include "design/theme/app_theme.h"
#include "design/tokens/app_icons.h"
#include "design/tokens/shell_palette.h"
#include "layer_pages.h"
#include "layout/page_key.h"
#include "layout/scaffold_parts.h"
#include "layout/scaffolds.h"
#include "layout/window_title_bar.h"
#include "platform/tray_service.h"
#include "platform/window_controller.h"
#include "screenshot.h"
#include "test_env.h"
#include "test_main.h"
#include "user_input.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QtTest>

namespace {

// A notice panel that writes down what the frame sets on it.
class RecordingPanel : public NotificationPanelView {
public:
    // Holds a reference to the fixture's log, so the Fixture must outlive every panel; each test
    // declares it before the scaffold, so the scaffold is destroyed first.
    RecordingPanel(QStringList &calls, QWidget *parent) : NotificationPanelView(parent), calls_(calls) {}
    // The bool goes through arg as an int, so a shown panel logs "panelVisible=1"; panelWiring
    // looks for exactly that.
    void setPanelVisible(bool visible) override { calls_ << QStringLiteral("panelVisible=%1").arg(visible); }

private:
    QStringList &calls_;
};

// The views a shell would give, as plain widgets, and a record of what the scaffold asked for.
struct Fixture {
    // Shared log of signals and panel calls; tests compare it whole or check its last entry.
    QStringList calls;
    // Created without a parent; the scaffold re-parents it into whichever frame is shown, as
    // frameByWidth checks against the mobile body.
    QWidget *pageStack = new QStackedWidget;
    QWidget *sidebar = new QWidget;
    // Counts runs of the account centre factory; the tests expect 1 even after several frame
    // switches, so overlay pages are built once and carried between frames.
    int accountCentresBuilt = 0;
    QList<int> accountCenterTabs;  // the tabs asked of the account centre that stands
    // One entry per frame built, because each frame makes its own notice panel; QPointer lets an
    // entry go null once its frame's panel is gone.
    QList<QPointer<RecordingPanel>> panels;
    // A later build under the same name replaces the earlier closer.
    QMap<QString, std::function<void()>> closes;  // each overlay page asking to be closed, by its name

    Fixture() {
        sidebar->setFixedWidth(260);
        pageStack->setObjectName(QStringLiteral("stack"));
    }

    // Captures the page through QPointer, so calling the closer after the page is deleted does
    // nothing instead of emitting on a dead object.
    static std::function<void()> askToClose(OverlayPage *page) {
        return [page = QPointer(page)] {
            if (page) Q_EMIT page->closeRequested();
        };
    }

    // Every factory captures this, so the returned parts are only valid while this Fixture lives.
    ScaffoldParts parts() {
        ScaffoldParts p;
        p.pageStack = pageStack;
        p.sidebar = sidebar;
        p.titleBarActions = [](QWidget *parent) { return new QWidget(parent); };
        p.notificationPanel = [this](QWidget *parent) -> NotificationPanelView * {
            auto *panel = new RecordingPanel(calls, parent);
            panel->setObjectName(QStringLiteral("panel"));
            panels << panel;
            return panel;
        };
        // Unlike the named pages, the account centre gets no object name; tests reach it through
        // LayerPages.
        p.overlays[Overlay::accountCenter] = [this](QWidget *parent) {
            ++accountCentresBuilt;
            auto *w = new OverlayPage(parent);
            closes.insert(QStringLiteral("accountCenter"), askToClose(w));
            return w;
        };
        // The widget argument is ignored; only the requested tab index is logged, for the overlays
        // test to compare.
        p.accountCenterTab = [this](QWidget *, int tab) { accountCenterTabs << tab; };
        // Builds a factory per name, so each overlay page is findable by object name and registers
        // its own closer.
        const auto named = [this](const QString &name) {
            return [this, name](QWidget *parent) {
                auto *w = new OverlayPage(parent);
                closes.insert(name, askToClose(w));
                w->setObjectName(name);
                return w;
            };
        };
        p.overlays[Overlay::mcpManage] = named(QStringLiteral("mcp"));
        p.overlays[Overlay::channelBind] = named(QStringLiteral("channel"));
        p.overlays[Overlay::settings] = named(QStringLiteral("settings"));
        p.overlays[Overlay::about] = named(QStringLiteral("about"));
        return p;
    }

    // Each connection uses the scaffold as context, so it is dropped when the scaffold is
    // destroyed; call this before any action whose signal the test reads.
    void listen(AdaptiveScaffold *s) {
        QObject::connect(s, &AdaptiveScaffold::navRequested, s,
                         [this](PageKey k) { calls << QStringLiteral("nav ") + pageKeyText(k); });
        QObject::connect(s, &AdaptiveScaffold::notifPanelToggleRequested, s,
                         [this] { calls << QStringLiteral("toggle"); });
        QObject::connect(s, &AdaptiveScaffold::threadOpenRequested, s,
                         [this](const QString &id) { calls << QStringLiteral("thread ") + id; });
        QObject::connect(s, &AdaptiveScaffold::tasksOpenRequested, s,
                         [this](const QString &id) { calls << QStringLiteral("tasks ") + id; });
        QObject::connect(s, &AdaptiveScaffold::couponsOpenRequested, s, [this] { calls << QStringLiteral("coupons"); });
        QObject::connect(s, &AdaptiveScaffold::unreadCountChanged, s,
                         [this](int n) { calls << QStringLiteral("unread %1").arg(n); });
        QObject::connect(s, &AdaptiveScaffold::overlayCloseRequested, s,
                         [this](Overlay o) { calls << QStringLiteral("close %1").arg(int(o)); });
        QObject::connect(s, &AdaptiveScaffold::sidebarToggleRequested, s,
                         [this] { calls << QStringLiteral("collapse"); });
    }
};

}  // namespace

class TestScaffolds : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void frameByWidth() {
        testenv::TestEnv env(false);
        // The threshold is inclusive: 1000 is desktop, while anything under it, even 999.9, is
        // narrow.
        QVERIFY(AdaptiveScaffold::isDesktopWidth(1000));
        QVERIFY(!AdaptiveScaffold::isDesktopWidth(999.9));
        Fixture f;
        AdaptiveScaffold scaffold(f.parts());
        f.listen(&scaffold);
        QSignalSpy switched(&scaffold, &AdaptiveScaffold::frameChanged);
        scaffold.resize(999, 700);
        scaffold.show();
        // The frame is chosen after the resize is handled, so the check polls instead of reading
        // at once.
        QTRY_VERIFY(scaffold.mobile());
        QCOMPARE(f.pageStack->parentWidget(), scaffold.mobile()->body());
        // Keeps the narrow frame's overlay pages as QPointers, so the end of the test can prove
        // the same objects survive all switches.
        const fixture::LayerPages narrow{scaffold.frame()->overlays()};
        const QList<QPointer<QWidget>> pages{narrow.accountCenter(), narrow.mcpManage(), narrow.channelBind(),
                                             narrow.settings(), narrow.about()};
        for (const QPointer<QWidget> &p : pages) QCOMPARE(p->parentWidget(), scaffold.mobile()->body());
        ScaffoldState state;
        state.overlays[Overlay::settings] = true;
        // Only settings is open, so after widening, pages[3] (settings) must show and pages[0]
        // (account centre) must not.
        scaffold.setState(state);
        // The narrow frame has no place for the sidebar, so it stays hidden while narrow.
        QVERIFY(!f.sidebar->isVisible());
        scaffold.resize(1000, 700);
        QTRY_VERIFY(scaffold.desktop());
        QVERIFY(f.pageStack->isVisible() && f.sidebar->isVisible());
        QCOMPARE(f.sidebar->window(), scaffold.window());
        QCOMPARE(pages[3]->parentWidget(), scaffold.desktop());
        QVERIFY(pages[3]->isVisible() && !pages[0]->isVisible());
        scaffold.resize(1400, 700);
        // Count so far: first show narrow = 1, at 1000 desktop = 2; 1400 stays desktop, so still
        // 2, and 640 makes it 3.
        QCOMPARE(switched.count(), 2);  // a resize on the same side keeps the frame
        scaffold.resize(640, 700);
        QTRY_VERIFY(scaffold.mobile());
        QCOMPARE(switched.count(), 3);
        // The shell's views and the overlay pages survive every switch, each frame shows the pages
        // over its own host as the state says; only the notification layer is the frame's own.
        QVERIFY(f.pageStack->isVisible());
        // Three frames were built (mobile, desktop, mobile), each with its own panel, while the
        // account centre factory ran only once.
        QCOMPARE(f.panels.size(), 3);
        QCOMPARE(f.accountCentresBuilt, 1);
        const fixture::LayerPages layer{scaffold.frame()->overlays()};
        const QList<QWidget *> now{layer.accountCenter(), layer.mcpManage(), layer.channelBind(), layer.settings(),
                                   layer.about()};
        for (int i = 0; i < pages.size(); ++i) {
            QCOMPARE(now[i], pages[i].data());
            QCOMPARE(now[i]->parentWidget(), scaffold.mobile()->body());
        }
        QVERIFY(layer.settings()->isVisible() && !layer.mcpManage()->isVisible());
        // On the narrow frame an open overlay covers the whole body rect.
        QCOMPARE(layer.settings()->geometry(), scaffold.mobile()->body()->rect());
    }

    // The sidebar's field with the keys when the window narrows gets them back once it widens, unless
    // the user gave them to something else while it was narrow.
    void focusComesBackWithItsFrame_data() {
        // Whether the user clicks a page field while narrow; this decides where focus must land
        // after widening.
        QTest::addColumn<bool>("elsewhere");
        QTest::newRow("untouched") << false;
        QTest::newRow("given to the page") << true;
    }
    void focusComesBackWithItsFrame() {
        QFETCH(bool, elsewhere);
        testenv::TestEnv env(false);
        Fixture f;
        // The field lives in the sidebar, which the narrow frame hides, taking its focus away.
        auto *field = new QLineEdit(f.sidebar);
        auto *page = new QWidget;
        auto *pageFields = new QHBoxLayout(page);
        // Two fields, so at least one is sure not to have taken the focus when the sidebar went.
        const QList<QLineEdit *> onPage{new QLineEdit, new QLineEdit};
        for (QLineEdit *edit : onPage) pageFields->addWidget(edit);
        // The cast holds because Fixture creates pageStack as a QStackedWidget.
        static_cast<QStackedWidget *>(f.pageStack)->addWidget(page);
        AdaptiveScaffold scaffold(f.parts());
        scaffold.resize(1280, 700);
        scaffold.show();
        // Focus checks need an active window, hence activation and the wait before setFocus.
        scaffold.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&scaffold));
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        scaffold.resize(900, 700);
        QTRY_VERIFY(scaffold.mobile());
        QVERIFY(!field->hasFocus());
        // The one the keys did not move to as the sidebar went.
        QLineEdit *chosen = onPage[0]->hasFocus() ? onPage[1] : onPage[0];
        if (elsewhere) {
            QVERIFY(userinput::click(chosen));
            QTRY_VERIFY(chosen->hasFocus());
        }
        scaffold.resize(1280, 700);
        QTRY_VERIFY(scaffold.desktop());
        QVERIFY(field->isVisible());
        // Untouched, the sidebar field gets the keys back; after a click on the page, the clicked
        // field keeps them.
        QCOMPARE(QApplication::focusWidget(), elsewhere ? chosen : field);
    }

    // On the narrow frame, chat counts as the history tab: 对话 selected and the brand shown.
    void narrowTabs_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("selected");
        QTest::addColumn<bool>("brand");
        QTest::addColumn<QString>("title");
        // Chat and history both map to tab 0 with the brand and an empty title; the other pages
        // select tabs 1 to 4 and show their label as title.
        QTest::newRow("chat") << pageIndex(PageKey::chat) << 0 << true << "";
        QTest::newRow("history") << pageIndex(PageKey::history) << 0 << true << "";
        QTest::newRow("scenario") << pageIndex(PageKey::scenario) << 1 << false << "智能体";
        QTest::newRow("tasks") << pageIndex(PageKey::tasks) << 2 << false << "自动化";
        QTest::newRow("watchlist") << pageIndex(PageKey::watchlist) << 3 << false << "我的自选";
        QTest::newRow("account") << pageIndex(PageKey::account) << 4 << false << "我的";
    }
    void narrowTabs() {
        QFETCH(int, page);
        QFETCH(int, selected);
        QFETCH(bool, brand);
        QFETCH(QString, title);
        testenv::TestEnv env(false);
        Fixture f;
        AdaptiveScaffold scaffold(f.parts());
        f.listen(&scaffold);
        scaffold.resize(480, 800);
        scaffold.show();
        QTRY_VERIFY(scaffold.mobile());
        ScaffoldState state;
        // The data rows hold page indices as ints, cast back to PageKey here.
        state.currentPage = PageKey(page);
        scaffold.setState(state);
        MobileScaffold *m = scaffold.mobile();
        QCOMPARE(m->selectedIndex(), selected);
        QCOMPARE(m->showsBrand(), brand);
        QCOMPARE(m->titleText(), title);
        // shownTab maps chat onto the history tab: indexOf(chat) alone is -1 (see navItems), but
        // indexOf(shownTab(chat)) is 0.
        QCOMPARE(HomeNavItems::indexOf(MobileScaffold::shownTab(PageKey(page))), selected);
        // The fourth nav button asks for the watchlist from any starting page, and the request
        // must reach the scaffold's navRequested.
        QVERIFY(userinput::click(m->navButtons().at(3)));
        QCOMPARE(f.calls.last(), QStringLiteral("nav PageKey.watchlist"));
    }

    void navItems() {
        const QList<NavItem> &items = HomeNavItems::items();
        QStringList labels;
        for (const NavItem &i : items) labels << i.label;
        QCOMPARE(labels, (QStringList{"对话", "智能体", "自动化", "我的自选", "我的"}));
        // Chat has no item of its own, so indexOf gives -1; the narrow frame reaches it through
        // shownTab.
        QCOMPARE(HomeNavItems::indexOf(PageKey::chat), -1);
        QCOMPARE(HomeNavItems::indexOf(PageKey::account), 4);
    }

    void badge_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        // Zero and negative counts show no badge; 1 to 99 show the number, and anything from 100
        // up is capped as "99+".
        QTest::newRow("0") << 0 << "";
        QTest::newRow("-1") << -1 << "";
        QTest::newRow("1") << 1 << "1";
        QTest::newRow("99") << 99 << "99";
        QTest::newRow("100") << 100 << "99+";
        QTest::newRow("5000") << 5000 << "99+";
    }
    void badge() {
        QFETCH(int, count);
        QFETCH(QString, text);
        QCOMPARE(NotificationBell::badgeText(count), text);
        NotificationBell bell;
        bell.setCount(count);
        const QRect badge = bell.badgeRect();
        // The badge rect is null exactly when there is no text, so hidden counts draw nothing.
        QCOMPARE(badge.isNull(), text.isEmpty());
        if (!badge.isNull()) {
            QVERIFY(badge.width() >= 16 && badge.height() == 16);
            QCOMPARE(badge.top(), 4);
            // QRect::right() is inclusive, so kSize minus right minus 1 is the gap to the right
            // edge: 4 px, matching the 4 px top inset.
            QCOMPARE(NotificationBell::kSize - badge.right() - 1, 4);
        }
    }

    void overlays() {
        testenv::TestEnv env(false);
        Fixture f;
        AdaptiveScaffold scaffold(f.parts());
        f.listen(&scaffold);
        scaffold.resize(1280, 800);
        scaffold.show();
        QTRY_VERIFY(scaffold.desktop());
        const fixture::LayerPages layer{scaffold.frame()->overlays()};
        // Overlay pages are built when the scaffold is constructed, not when first opened; the
        // count is already 1 before any state.
        QCOMPARE(f.accountCentresBuilt, 1);
        QVERIFY(!layer.mcpManage()->isVisible() && !layer.about()->isVisible() && !layer->panel()->isVisible());

        ScaffoldState state;
        state.overlays[Overlay::settings] = true;
        state.overlays[Overlay::mcpManage] = true;
        scaffold.setState(state);
        QVERIFY(layer.settings()->isVisible() && layer.mcpManage()->isVisible());
        // An open overlay covers the whole frame on desktop.
        QCOMPARE(layer.settings()->geometry(), scaffold.frame()->rect());
        // Later entries lie over earlier ones.
        const QObjectList order = scaffold.frame()->children();
        // Sibling order sets stacking: settings (3) above mcpManage (1), and about (4) above
        // settings.
        QVERIFY(order.indexOf(layer.settings()) > order.indexOf(layer.mcpManage()));
        QVERIFY(order.indexOf(layer.about()) > order.indexOf(layer.settings()));

        // Each road's tab is asked of the account centre that stands, also the same tab twice; a
        // state without a new road asks nothing.
        QPointer<QWidget> first = layer.accountCenter();
        // Opening the account centre without bumping accountCenterRoads requests no tab, so the
        // tab log stays empty.
        state.overlays[Overlay::accountCenter] = true;
        scaffold.setState(state);
        QCOMPARE(layer.accountCenter(), first.data());
        QVERIFY(f.accountCenterTabs.isEmpty());
        state.accountCenterTab = 3;
        // Each increment of the road counter is one request: this one asks for tab 3 on the
        // existing page, which is not rebuilt.
        ++state.accountCenterRoads;
        scaffold.setState(state);
        QCOMPARE(layer.accountCenter(), first.data());
        QVERIFY(layer.accountCenter()->isVisible());
        // Same tab, new road: it is still asked for, giving a second 3.
        ++state.accountCenterRoads;
        scaffold.setState(state);
        state.accountCenterTab = 0;
        ++state.accountCenterRoads;
        scaffold.setState(state);
        // Changing only another overlay adds no road, so the log stays {3, 3, 0} and still one
        // account centre was built.
        state.overlays[Overlay::settings] = false;
        scaffold.setState(state);
        QCOMPARE(f.accountCentresBuilt, 1);
        QCOMPARE(f.accountCenterTabs, (QList<int>{3, 3, 0}));
    }

    // The panel's thread and task links act on the desktop only; the backdrop hides it on both.
    void panelWiring_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("desktop");
        QTest::newRow("desktop") << 1280 << true;
        QTest::newRow("narrow") << 600 << false;
    }
    void panelWiring() {
        QFETCH(int, width);
        QFETCH(bool, desktop);
        testenv::TestEnv env(false);
        Fixture f;
        AdaptiveScaffold scaffold(f.parts());
        f.listen(&scaffold);
        scaffold.resize(width, 800);
        scaffold.show();
        QTRY_VERIFY(scaffold.frame());
        ScaffoldState state;
        state.notifPanelShown = true;
        scaffold.setState(state);
        const fixture::LayerPages layer{scaffold.frame()->overlays()};
        QVERIFY(layer->backdrop()->isVisible() && layer->panel()->isVisible());
        QVERIFY(f.calls.contains(QStringLiteral("panelVisible=1")));
        const QRect panel = layer->panel()->geometry();
        const QWidget *host = layer->panel()->parentWidget();
        // The panel's inset from the host's top and right: 52 and 16 on desktop, 8 and 8 narrow;
        // right() is inclusive, hence the extra 1.
        QCOMPARE(panel.top(), desktop ? 52 : 8);
        QCOMPARE(host->width() - panel.right() - 1, desktop ? 16 : 8);

        // The last recorded panel belongs to the frame now shown, and the layer must hold that
        // one.
        RecordingPanel *shown = f.panels.last();
        QCOMPARE(layer->panel(), shown);
        f.calls.clear();
        // closeRequested turns into a panel toggle; thread and task links pass only on desktop,
        // while coupons and unread counts pass on both frames.
        Q_EMIT shown->closeRequested();
        Q_EMIT shown->threadOpenRequested(QStringLiteral("th-1"));
        Q_EMIT shown->taskOpenRequested(QStringLiteral("run-1"));
        Q_EMIT shown->couponsOpenRequested();
        Q_EMIT shown->unreadCountChanged(4);
        QStringList expected{QStringLiteral("toggle")};
        if (desktop) expected << QStringLiteral("thread th-1") << QStringLiteral("tasks run-1");
        expected << QStringLiteral("coupons") << QStringLiteral("unread 4");
        QCOMPARE(f.calls, expected);

        f.calls.clear();
        // Clicks the backdrop's bottom-left corner, away from the top-right panel, so the click
        // lands on the backdrop itself.
        QVERIFY(userinput::click(layer->backdrop(), {}, QPoint(5, layer->backdrop()->height() - 5)));
        QCOMPARE(f.calls, QStringList{QStringLiteral("toggle")});
    }

    void collapseToggle() {
        testenv::TestEnv env(false);
        Fixture f;
        AdaptiveScaffold scaffold(f.parts());
        f.listen(&scaffold);
        scaffold.resize(1280, 800);
        scaffold.show();
        QTRY_VERIFY(scaffold.desktop());
        CollapseToggleBtn *toggle = scaffold.desktop()->collapseToggle();
        // With the 260 px sidebar, the 20 px toggle starts at x 256, across the sidebar's edge;
        // collapsed, it moves to x 44.
        QCOMPARE(toggle->geometry(), QRect(256, 56, 20, 44));
        ScaffoldState state;
        state.sidebarCollapsed = true;
        scaffold.setState(state);
        QCOMPARE(toggle->pos(), QPoint(44, 56));
        QVERIFY(toggle->isCollapsed());
        QVERIFY(userinput::click(toggle));
        QCOMPARE(f.calls.last(), QStringLiteral("collapse"));
    }

    // A frame built anew at a width crossing is heard as the one before: each request reaches the
    // scaffold's signal once, from the frame shown; the overlay pages' closes outlive every frame.
    void requestsAcrossFrames() {
        testenv::TestEnv env(false);
        Fixture f;
        AdaptiveScaffold scaffold(f.parts());
        f.listen(&scaffold);
        scaffold.resize(1280, 800);
        scaffold.show();
        QTRY_VERIFY(scaffold.desktop());
        scaffold.resize(600, 800);
        QTRY_VERIFY(scaffold.mobile());
        scaffold.resize(1280, 800);
        QTRY_VERIFY(scaffold.desktop());
        // Clicked on the third frame built, so it checks that a rebuilt desktop frame still
        // forwards the request once.
        QVERIFY(userinput::click(scaffold.desktop()->collapseToggle()));
        scaffold.resize(600, 800);
        QTRY_VERIFY(scaffold.mobile());
        // Nav button 1 is the scenario tab, logged as "nav PageKey.scenario".
        QVERIFY(userinput::click(scaffold.mobile()->navButtons().at(1)));
        QVERIFY(userinput::click(scaffold.mobile()->bell()));
        // Four frames built (desktop, mobile, desktop, mobile), so four panels; the last one
        // belongs to the frame shown.
        QCOMPARE(f.panels.size(), 4);
        Q_EMIT f.panels.last()->couponsOpenRequested();
        // The pages were built with the first frame, yet each closer still reaches the scaffold
        // exactly once.
        for (const QString &name : {QStringLiteral("accountCenter"), QStringLiteral("mcp"), QStringLiteral("channel"),
                                    QStringLiteral("settings"), QStringLiteral("about")})
            f.closes.value(name)();
        // Drops the visibility calls each panel logs, leaving only the requests the scaffold
        // forwarded.
        f.calls.removeIf([](const QString &call) { return call.startsWith(QStringLiteral("panelVisible")); });
        QCOMPARE(f.calls, (QStringList{"collapse", "nav PageKey.scenario", "toggle", "coupons", "close 0", "close 1",
                                       "close 2", "close 3", "close 4"}));
    }

    // The narrow frame of the frameless desktop window keeps its caption: the window buttons and a
    // bar that drags the window.
    void narrowWindowControls() {
        testenv::TestEnv env(false);
        WindowController &wc = WindowController::instance();
        wc.setChannel(nullptr);
        Fixture f;
        AdaptiveScaffold scaffold(f.parts());
        f.listen(&scaffold);
        scaffold.resize(480, 800);
        // Points the window controller at this scaffold, so the narrow frame's buttons and drag
        // act on it.
        wc.setWindow(&scaffold);
        scaffold.show();
        QVERIFY(QTest::qWaitForWindowExposed(&scaffold));
        QTRY_VERIFY(scaffold.mobile());
        WindowControls *controls = scaffold.mobile()->windowControls();
        QVERIFY(controls && controls->isVisible());
        QWindow *handle = scaffold.windowHandle();
        // Maps a child's centre into scaffold coordinates, which the QWindow-level mouse events
        // take.
        const auto centre = [&](QWidget *w) { return w->mapTo(&scaffold, w->rect().center()); };
        QTest::mouseClick(handle, Qt::LeftButton, {}, centre(controls->maximizeButton()));
        QTRY_VERIFY(scaffold.isMaximized());
        QTest::mouseClick(handle, Qt::LeftButton, {}, centre(controls->maximizeButton()));
        QTRY_VERIFY(!scaffold.isMaximized());

        QWidget *bar = scaffold.mobile()->appBar();
        const QPoint start = bar->mapTo(&scaffold, QPoint(bar->width() / 2, bar->height() / 2));
        QTest::mousePress(handle, Qt::LeftButton, {}, start);
        // A 40 px move with the button held must start a window drag through the controller's
        // service.
        QTest::mouseMove(handle, start + QPoint(40, 0));
        QTRY_VERIFY(wc.service().isDragging());
        QTest::mouseRelease(handle, Qt::LeftButton, {}, start + QPoint(40, 0));
        QTRY_VERIFY(!wc.service().isDragging());

        QTest::mouseClick(handle, Qt::LeftButton, {}, centre(controls->closeButton()));
        QTRY_VERIFY(!scaffold.isVisible());
        // Detaches the controller before the stack-allocated scaffold is destroyed.
        wc.setWindow(nullptr);
    }

    // The wave under the narrow app bar takes the page colour of the theme in force, also after a
    // theme switch on the same tab.
    void waveFollowsTheme() {
        testenv::TestEnv env(false);
        screenshot::applyTheme(Brightness::light);
        Fixture f;
        AdaptiveScaffold scaffold(f.parts());
        f.listen(&scaffold);
        scaffold.resize(480, 800);
        scaffold.show();
        QTRY_VERIFY(scaffold.mobile());
        ScaffoldState state;
        state.currentPage = PageKey::account;
        scaffold.setState(state);
        // Light theme: the wave takes the light page-top colour; the theme switches below change
        // it in place on the same tab.
        QCOMPARE(scaffold.mobile()->wave()->color(), ScaffoldFrame::backgroundTop(false));
        screenshot::applyTheme(Brightness::dark);
        // Polled, since the new theme reaches the wave through events, not at once.
        QTRY_COMPARE(scaffold.mobile()->wave()->color(), ScaffoldFrame::backgroundTop(true));
        screenshot::applyTheme(Brightness::light);
        QTRY_COMPARE(scaffold.mobile()->wave()->color(), ScaffoldFrame::backgroundTop(false));
    }

    void titleBar() {
        testenv::TestEnv env(false);
        WindowController &wc = WindowController::instance();
        wc.setChannel(nullptr);
        QWidget window;
        auto *col = new QVBoxLayout(&window);
        // Two plain widgets fill the bar's content slots; only the bar's own buttons and behaviour
        // are tested.
        auto *bar = new WindowTitleBar(new QWidget, new QWidget, &window);
        col->addWidget(bar);
        col->addStretch();
        window.resize(900, 600);
        wc.setWindow(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // A double click at y 26, the middle of the 52 px bar, toggles maximise; the flag and
        // glyph follow.
        QCOMPARE(bar->height(), 52);
        QVERIFY(!bar->isMaximizedFlag());
        QCOMPARE(bar->maximizeButton()->glyph(), AppIcons::named(AppIcons::kMaximize));

        QTest::mouseDClick(bar, Qt::LeftButton, {}, QPoint(300, 26));
        QTRY_VERIFY(window.isMaximized());
        QTRY_VERIFY(bar->isMaximizedFlag());
        QCOMPARE(bar->maximizeButton()->glyph(), AppIcons::named(AppIcons::kRestore));
        QTest::mouseDClick(bar, Qt::LeftButton, {}, QPoint(300, 26));
        QTRY_VERIFY(!window.isMaximized());
        QTRY_VERIFY(!bar->isMaximizedFlag());
        // Maximised by the system (docking): the restore icon follows the event.
        window.showMaximized();
        QTRY_COMPARE(bar->maximizeButton()->glyph(), AppIcons::named(AppIcons::kRestore));
        QVERIFY(userinput::click(bar->maximizeButton()));
        QTRY_VERIFY(!window.isMaximized());
        // The close button spans the bar's full 52 px height.
        QCOMPARE(bar->closeButton()->size(), QSize(46, 52));
        wc.setWindow(nullptr);
    }

    // A window sent away under the pointer (✕ to the tray, — to the taskbar) and brought back by
    // 显示窗口 or Ctrl+Space: the button it was sent away with is drawn plain, not as hovered.
    void windowButtonsAfterComingBack_data() {
        QTest::addColumn<bool>("toTray");
        QTest::newRow("✕ to the tray") << true;
        QTest::newRow("— minimised") << false;
    }
    void windowButtonsAfterComingBack() {
        QFETCH(bool, toTray);
        testenv::TestEnv env(false);
        WindowController &wc = WindowController::instance();
        wc.setChannel(nullptr);
        // Frameless, as in the shell, so the bar's buttons are the only window controls.
        QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
        auto *col = new QVBoxLayout(&window);
        auto *bar = new WindowTitleBar(new QWidget, new QWidget, &window);
        col->addWidget(bar);
        col->addStretch();
        window.resize(900, 600);
        // Parented to the window, so it lives exactly as long as the window.
        new TrayResidency(
            &window, [] { return true; }, [] { return true; }, &window);
        wc.setWindow(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        WindowButton *button = toTray ? bar->closeButton() : bar->minimizeButton();
        // Reads one pixel near the button's corner from a fresh grab as its fill colour.
        const auto fill = [button] { return button->grab().toImage().pixelColor(2, 2); };
        const QColor plain = fill();
        // Moves the pointer until the button reports hover, so the hover fill can be sampled.
        QVERIFY(userinput::move(button, button->rect().center(), [button] { return button->isHovered(); }));
        const QColor hover = fill();
        QVERIFY(hover != plain);
        if (toTray) QCOMPARE(hover, ShellPalette::TitleBarStyle::of(AppTheme::brightnessOf(button)).closeHover);
        // Waits for the button's effect: hidden to the tray for close, minimised for the other.
        QVERIFY(userinput::click(button, [&] { return toTray ? !window.isVisible() : window.isMinimized(); }));
        bringWindowBack(&window);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.isVisible() && !window.isMinimized());
        // Lets posted events run, so any hover state left from before leaving is cleared before
        // the check.
        QVERIFY(testenv::drainPosted());
        QVERIFY(!button->isHovered());
        QCOMPARE(fill(), plain);
        wc.setWindow(nullptr);
        // Set back to true so later tests start with quit-on-last-window-closed on.
        QGuiApplication::setQuitOnLastWindowClosed(true);
    }
};

MIREL_TEST_MAIN(TestScaffolds)
#include "tst_scaffolds.moc"
