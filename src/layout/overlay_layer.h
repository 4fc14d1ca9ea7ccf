#pragma once

// The overlay layer of the home shell's frames: the notification layer (a backdrop whose tap hides
// the panel, and the panel), then the account centre, MCP manager, channel manager, settings and
// About, later ones over earlier ones. Every entry stays mounted; it is drawn and takes input only
// while its flag is set.

#include "layout/scaffold_parts.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

// The five overlay pages. They hold a user's work (a pending order and its poll, a form being
// typed, an open dialog, filters and loaded pages), so they are built once and outlive every frame:
// each frame takes them onto its own host, and gives them back before it goes. A new account-centre
// tab is shown on the page that stands.
class OverlayPages : public QObject {
    Q_OBJECT
public:
    // Built hidden on `keeper`, the account centre on `accountCenterTab`.
    OverlayPages(const ScaffoldParts &parts, QWidget *keeper, int accountCenterTab);

    // Moves the pages onto `host`, hidden until the next apply.
    void attach(QWidget *host);
    void apply(const OverlayFlags &flags, int accountCenterTab);
    // Bottom to top; the missing ones left out.
    QList<QWidget *> widgets() const;

    QWidget *page(Overlay overlay) const { return pages_[overlay]; }
    QWidget *accountCenter() const { return page(Overlay::accountCenter); }
    int accountCenterTab() const { return accountCenterTab_; }
    QWidget *mcpManage() const { return page(Overlay::mcpManage); }
    QWidget *channelBind() const { return page(Overlay::channelBind); }
    QWidget *settings() const { return page(Overlay::settings); }
    QWidget *about() const { return page(Overlay::about); }

Q_SIGNALS:
    void closeRequested(Overlay overlay);  // a page asked to be closed

private:
    void showAccountCenterTab(int tab);

    ScaffoldParts parts_;
    OverlayMap<QPointer<QWidget>> pages_;
    OverlayFlags shown_;  // as the last apply left them
    int accountCenterTab_ = 0;
};

// One frame's layer over its host: its own notification layer (wired for that frame) and the
// shared pages while the frame holds them. It passes on what the panel and its backdrop ask for.
class OverlayLayer : public QObject {
    Q_OBJECT
public:
    OverlayLayer(QWidget *host, const ScaffoldParts &parts, OverlayPages *pages, bool narrow);

    // Takes the overlay part of the state: the flags, the panel and the account centre's tab.
    void apply(const ScaffoldState &state);
    // Raises the entries over the frame's other views, in their order.
    void restack();
    // Gives the pages back to `keeper` before the frame goes; the layer keeps only its own entries.
    void release(QWidget *keeper);

    QWidget *backdrop() const { return backdrop_; }
    QWidget *panel() const { return panel_; }
    QWidget *page(Overlay overlay) const { return pages_ ? pages_->page(overlay) : nullptr; }
    QWidget *accountCenter() const { return page(Overlay::accountCenter); }
    int accountCenterTab() const { return pages_ ? pages_->accountCenterTab() : 0; }
    QWidget *mcpManage() const { return page(Overlay::mcpManage); }
    QWidget *channelBind() const { return page(Overlay::channelBind); }
    QWidget *settings() const { return page(Overlay::settings); }
    QWidget *about() const { return page(Overlay::about); }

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
