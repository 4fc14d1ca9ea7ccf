#pragma once

// The home shell with its real tabs in a shown window of the app's size, for roads that start where
// a user starts: the sidebar's user menu. The user agreed to the privacy terms at sign-in; the login
// route is a label and the chat tab stays out.

#include "app/router/app_router.h"
#include "data/network/settings_store.h"
#include "features/history/left_sidebar.h"
#include "features/history/sidebar_user_menu.h"
#include "features/home/main_layout_page.h"
#include "features/home/shell_views.h"
#include "shell_roads.h"
#include "user_input.h"

#include <QLabel>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>

namespace fixture {

struct HomeShell {
    QStackedWidget host;
    AppRouter router{&host, [this](const Route &route) -> QWidget * {
                         if (route.name == RouteName::mainLayout) return new MainLayoutPage(router);
                         return new QLabel(QStringLiteral("login"));
                     }};
    QWidget window;
    MainLayoutPage *page;

    HomeShell() {
        SettingsStore::setBool(QStringLiteral("privacy_agreed"), true);
        auto *col = new QVBoxLayout(&window);
        col->setContentsMargins(0, 0, 0, 0);
        page = new MainLayoutPage(router, quietChatOptions(), &window);
        col->addWidget(page);
        window.resize(1280, 860);
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
    }

    // The first shown `T` in the window.
    template <class T>
    T *shown() const {
        for (T *w : window.findChildren<T *>()) {
            if (w->isVisible()) return w;
        }
        return nullptr;
    }

    // The user menu's `label` entry ("设置", "关于", …), by a click on the sidebar's user tile and
    // then on the entry; the page that opens is the first shown `T`.
    template <class T>
    T *openFromUserMenu(const QString &label) {
        auto *sidebar = qobject_cast<LeftSidebar *>(page->sidebar());
        SidebarUserButton *tile = sidebar ? sidebar->userButton() : nullptr;
        if (!tile || !userinput::click(tile, [tile] { return tile->isMenuOpen(); })) return nullptr;
        QAbstractButton *entry = tile->menu()->entry(label);
        if (!entry || !userinput::click(entry, [this] { return shown<T>() != nullptr; })) return nullptr;
        return shown<T>();
    }
};

}  // namespace fixture
