#pragma once

// The overlay layer of the home shell's frames: the notification layer (a backdrop whose tap hides
// the panel, and the panel), then the overlay pages in the order of their table (overlay_table.h),
// later ones over earlier ones. Every entry stays mounted; it is drawn and takes input only while
// its flag is set.

#include "layout/scaffold_parts.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

// The overlay pages, one per row of the overlay table. They hold a user's work (a pending order
// and its poll, a form being typed, an open dialog, filters and loaded pages), so they are built
// once and outlive every frame: each frame takes them onto its own host, and gives them back
// before it goes. A road to the account centre shows its tab on the page that stands.
class OverlayPages : public QObject {
    Q_OBJECT
public:
    // Built hidden on `keeper`, the account centre on the tab of `state`'s last road.
    OverlayPages(const ScaffoldParts &parts, QWidget *keeper, const ScaffoldState &state);

    // Moves the pages onto `host`, hidden until the next apply.
    void attach(QWidget *host);
    // The overlay part of the state: the flags, and the tab of a road to the account centre not
    // yet shown.
    void apply(const ScaffoldState &state);
    // Bottom to top; the missing ones left out.
    QList<QWidget *> widgets() const;
    QWidget *page(Overlay overlay) const { return pages_[overlay]; }

Q_SIGNALS:
    void closeRequested(Overlay overlay);  // a page asked to be closed

private:
    void showRoadTab(const ScaffoldState &state);
    void showTab(int tab);

    ScaffoldParts parts_;
    OverlayMap<QPointer<QWidget>> pages_;
    OverlayFlags shown_;      // as the last apply left them
    int accountCenterRoads_;  // the roads whose tab the account centre has been asked to show
};

// One frame's layer over its host: its own notification layer (wired for that frame) and the
// shared pages while the frame holds them. It passes on what the panel and its backdrop ask for.
class OverlayLayer : public QObject {
    Q_OBJECT
public:
    OverlayLayer(QWidget *host, const ScaffoldParts &parts, OverlayPages *pages, bool narrow);

    // Takes the overlay part of the state: the flags, the panel and a road's account-centre tab.
    void apply(const ScaffoldState &state);
    // Raises the entries over the frame's other views, in their order.
    void restack();
    // Gives the pages back to `keeper` before the frame goes; the layer keeps only its own entries.
    void release(QWidget *keeper);

    QWidget *backdrop() const { return backdrop_; }
    QWidget *panel() const { return panel_; }
    // The overlay page while this frame holds the pages.
    QWidget *page(Overlay overlay) const { return pages_ ? pages_->page(overlay) : nullptr; }

    static constexpr int kDesktopPanelTop = 52, kDesktopPanelRight = 16, kNarrowPanelMargin = 8;

Q_SIGNALS:
    void notifPanelToggleRequested();
    void threadOpenRequested(const QString &threadId);  // desktop only
    void tasksOpenRequested(const QString &runId);      // desktop only
    void couponsOpenRequested();
    void unreadCountChanged(int count);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void layout();
    void mountPanel(const ScaffoldParts &parts);

    QWidget *host_;
    bool narrow_;
    QWidget *backdrop_;
    QPointer<NotificationPanelView> panel_;
    QPointer<OverlayPages> pages_;
};
