#pragma once

// What the home shell gives its frames: the views to place (the page stack, the sidebar, the
// title-bar actions and the makers of the overlay entries) and its operations.

#include "layout/scaffold_state.h"

#include <QString>
#include <QWidget>
#include <functional>

// The notification panel a frame mounts: the view and its `visible` input.
struct NotificationPanelHandle {
    QWidget *widget = nullptr;
    std::function<void(bool)> setPanelVisible;
};

struct ScaffoldActions {
    std::function<void(PageKey)> nav;
    std::function<void()> toggleNotifPanel;
    std::function<void(const QString &)> openThread;  // desktop only
    std::function<void(const QString &)> openTasks;   // desktop only
    std::function<void()> openCoupons;
    std::function<void(int)> unreadChanged;
    std::function<void(Overlay)> closeOverlay;
    std::function<void()> toggleSidebar;
};

using OverlayFactory = std::function<QWidget *(QWidget *parent, std::function<void()> onClose)>;

struct ScaffoldParts {
    QWidget *pageStack = nullptr;                               // the shell's; placed in whichever frame is shown
    QWidget *sidebar = nullptr;                                 // desktop; the shell's
    std::function<QWidget *(QWidget *parent)> titleBarActions;  // desktop
    std::function<NotificationPanelHandle(QWidget *parent, NotificationPanelCallbacks callbacks)> notificationPanel;
    std::function<QWidget *(QWidget *parent, int tab, std::function<void()> onClose)> accountCenter;
    // Shows another tab on the account centre that stands (its initial tab changed).
    std::function<void(QWidget *accountCenter, int tab)> accountCenterTab;
    OverlayFactory mcpManage, channelBind, settings, about;
};
