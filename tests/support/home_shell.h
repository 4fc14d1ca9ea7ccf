#pragma once

// The home shell with its real tabs in a shown window, for roads that start where a user starts.
// Either the page stands alone in a window beside the router, or it is the router's main-layout
// route and the router's host is the window (a sign-out then takes it away). The login route is a
// label.

#include "app/router/app_router.h"
#include "features/home/main_layout_page.h"
#include "layout/page_key.h"
#include "shell_roads.h"

#include <QPointer>
#include <QSize>
#include <QStackedWidget>
#include <QWidget>
#include <functional>
#include <memory>

class ChatTimers;
class LeftSidebar;

namespace fixture {

struct ShellOptions {
    // The page as the router's main-layout route, the router's host its window.
    bool routed = false;
    // The user agreed to the privacy terms at sign-in: no consent dialog.
    bool agreed = true;
    // The window activated and waited for: it has the keyboard (no window manager does it here).
    bool active = false;
    // The shell's views; by default the chat tab stays out.
    MainLayoutPage::Options page = quietChatOptions();
};

// The shell's options with the real chat page, on `timers` (real ones when null), not following the
// application's state.
MainLayoutPage::Options realChatOptions(std::shared_ptr<ChatTimers> timers = nullptr);

struct HomeShell {
    explicit HomeShell(QSize size = {1280, 860}, ShellOptions options = {});

    MainLayoutPage::Options pageOptions;
    QStackedWidget host;
    AppRouter router;
    QWidget box;      // holds the page when it stands alone
    QWidget &window;  // the shown top-level: `box`, or `host` when routed
    QPointer<MainLayoutPage> page;

    LeftSidebar *sidebar() const;
    bool desktop() const;
    bool shows(PageKey key) const;
    // The tab, by a click on its navigation entry.
    bool openTab(PageKey key) { return fixture::openTab(page, key); }
    // Ctrl+N through the window; true once the chat tab shows.
    bool newChat();
    // The window resized from inside a running event loop, as a user drags it, until the frame of
    // the new width shows at that width.
    bool resize(int width, int height);

    // The first shown `T` in the window.
    template <class T>
    T *shown() const {
        for (T *w : window.findChildren<T *>()) {
            if (w->isVisible()) return w;
        }
        return nullptr;
    }

    // The user menu's `label` entry ("设置", "关于", …), by a click on the sidebar's user tile in the
    // desktop frame and then on the entry; true once `done` holds.
    bool openFromUserMenu(const QString &label, const std::function<bool()> &done);
    // The same, for the page that opens: the first shown `T`.
    template <class T>
    T *openFromUserMenu(const QString &label) {
        return openFromUserMenu(label, [this] { return shown<T>() != nullptr; }) ? shown<T>() : nullptr;
    }
};

}  // namespace fixture
