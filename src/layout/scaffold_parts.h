#pragma once

// What the home shell gives its frames: the views to place (the page stack, the sidebar, the
// title-bar actions and the makers of the overlay entries). What the frames ask of the shell they
// tell through AdaptiveScaffold's signals.

#include "layout/notification_panel_view.h"
#include "layout/scaffold_state.h"

#include <QString>
#include <QWidget>
#include <functional>

// An overlay page (account centre, MCP manager, channel manager, settings, about): it tells through
// closeRequested that it asks to be closed, and the host decides.
class OverlayPage : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
Q_SIGNALS:
    void closeRequested();
};

using OverlayFactory = std::function<OverlayPage *(QWidget *parent)>;

struct ScaffoldParts {
    QWidget *pageStack = nullptr;                               // the shell's; placed in whichever frame is shown
    QWidget *sidebar = nullptr;                                 // desktop; the shell's
    std::function<QWidget *(QWidget *parent)> titleBarActions;  // desktop
    std::function<NotificationPanelView *(QWidget *parent)> notificationPanel;
    // The overlay pages by their key; a missing one is left out.
    OverlayMap<OverlayFactory> overlays;
    // Shows the tab a road named on the account centre that stands.
    std::function<void(QWidget *accountCenter, int tab)> accountCenterTab;
};
