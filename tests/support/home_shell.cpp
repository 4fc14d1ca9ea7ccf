/*
 * Builds the home shell fixture and gives tests user-level actions on it. The router's factory
 * makes a MainLayoutPage for the main-layout route and a label named "login" for any other route.
 * The constructor either routes to the main layout, with the router's host as the window, or puts
 * the page alone in `box`. It then shows the window and, if asked, activates it. The other methods
 * read state through `page` and act through userinput, each waiting until a condition holds.
 */
#include "home_shell.h"

#include "data/network/settings_store.h"
#include "features/chat/chat_page.h"
#include "features/history/left_sidebar.h"
#include "features/history/sidebar_user_menu.h"
#include "layout/scaffolds.h"
#include "user_input.h"

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

namespace fixture {

MainLayoutPage::Options realChatOptions(std::shared_ptr<ChatTimers> timers) {
    MainLayoutPage::Options options;
    // The factory keeps a copy of `timers`, so each chat page it builds shares the same timers.
    options.views.chatPage = [timers](QWidget *parent) -> ChatPageView * {
        ChatPageDeps deps;
        deps.session.timers = timers;
        // The chat session then does not follow the application's state.
        deps.session.followApplicationState = false;
        return new ChatPage(deps, parent);
    };
    return options;
}

HomeShell::HomeShell(QSize size, ShellOptions options)
    : pageOptions(std::move(options.page)),
      router(&host,
             [this](const Route &route) -> QWidget * {
                 if (route.name == RouteName::mainLayout) return new MainLayoutPage(router, pageOptions);
                 auto *login = new QLabel(QStringLiteral("login"));
                 login->setObjectName(QStringLiteral("login"));
                 return login;
             }),
      window(options.routed ? static_cast<QWidget &>(host) : box) {
    // The flag is stored before either branch below builds the page.
    if (options.agreed) SettingsStore::setBool(QStringLiteral("privacy_agreed"), true);
    window.resize(size);
    if (options.routed) {
        router.replaceAll(Route::mainLayout());
        // qobject_cast leaves `page` null when the current widget is not a MainLayoutPage.
        page = qobject_cast<MainLayoutPage *>(host.currentWidget());
    } else {
        auto *col = new QVBoxLayout(&box);
        // With no margins the page fills `box`, so the scaffold's width can match the window's
        // width, which resize() waits for.
        col->setContentsMargins(0, 0, 0, 0);
        page = new MainLayoutPage(router, pageOptions, &box);
        col->addWidget(page);
    }
    window.show();
    (void)QTest::qWaitForWindowExposed(&window);
    if (options.active) {
        window.activateWindow();
        (void)QTest::qWaitForWindowActive(&window);
    }
}

LeftSidebar *HomeShell::sidebar() const {
    return page ? qobject_cast<LeftSidebar *>(page->sidebar()) : nullptr;
}

bool HomeShell::desktop() const {
    return page && page->scaffold()->desktop() != nullptr;
}

bool HomeShell::shows(PageKey key) const {
    return page && page->pageStack()->currentIndex() == pageIndex(key);
}

bool HomeShell::newChat() {
    return userinput::pressKey(&window, Qt::Key_N, Qt::ControlModifier, [this] { return shows(PageKey::chat); });
}

bool HomeShell::resize(int width, int height) {
    // The expected frame is taken from the target width before the resize, so the wait checks that
    // the layout switched to match it.
    const bool wide = AdaptiveScaffold::isDesktopWidth(width);
    return userinput::runInLoop(
        [this, width, height] { window.resize(width, height); },
        [this, wide] { return page && desktop() == wide && page->scaffold()->width() == window.width(); });
}

bool HomeShell::openFromUserMenu(const QString &label, const std::function<bool()> &done) {
    LeftSidebar *bar = sidebar();
    // The user tile and its menu are reached only in the desktop frame.
    if (!bar || !desktop()) return false;
    SidebarUserButton *tile = bar->userButton();
    // The entry is looked up only after the click has opened the menu.
    if (!tile || !userinput::click(tile, [tile] { return tile->isMenuOpen(); })) return false;
    QAbstractButton *entry = tile->menu()->entry(label);
    return entry && userinput::click(entry, done);
}

}  // namespace fixture
