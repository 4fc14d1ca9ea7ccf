#pragma once

// The base of the home shell's two frames. The frames hold no state of their own beyond hover
// and maximised flags: the shell gives them its state and the views to place (the page stack, the
// sidebar, the title-bar actions and the overlay pages).

#include "layout/overlay_layer.h"

#include <QColor>
#include <QWidget>

class QPainter;

// Common to both frames. A frame tells what the user asks of the shell through its signals;
// AdaptiveScaffold passes them on from whichever frame it shows.
class ScaffoldFrame : public QWidget {
    Q_OBJECT
public:
    ScaffoldFrame(const ScaffoldParts &parts, OverlayPages *pages, QWidget *parent);
    // The whole state, as when the frame is built.
    void apply(const ScaffoldState &state);
    // One area of the state each.
    virtual void applyPage(PageKey) {}
    virtual void applyUnreadCount(int) {}
    virtual void applySidebarCollapsed(bool) {}
    void applyOverlays(const ScaffoldState &state);
    // Gives back the shell's views and the overlay pages before the frame goes.
    virtual void releaseShared(QWidget *keeper);
    OverlayLayer *overlays() const { return overlays_; }
    // The background gradient of both frames: top and bottom colour.
    static QColor backgroundTop(bool dark);
    static QColor backgroundBottom(bool dark);

Q_SIGNALS:
    void navRequested(PageKey page);
    void notifPanelToggleRequested();
    void threadOpenRequested(const QString &threadId);  // desktop only
    void tasksOpenRequested(const QString &runId);      // desktop only
    void couponsOpenRequested();
    void unreadCountChanged(int count);
    void sidebarToggleRequested();  // desktop only

protected:
    // The frame's overlay layer over `host`, its requests passed on as the frame's.
    void mountOverlays(QWidget *host, bool narrow);
    void paintBackground(QPainter &p, const QRect &area);
    bool isDark() const;
    ScaffoldParts parts_;
    OverlayPages *pages_;
    OverlayLayer *overlays_ = nullptr;
};
