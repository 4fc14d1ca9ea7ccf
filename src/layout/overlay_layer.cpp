// The overlay layer of each frame and the overlay pages the frames share: the pages are built once
// from the shell's makers and handed from frame to frame; each frame's layer mounts its own
// notification backdrop and panel, stacks every entry over the frame in table order and lays them
// out over its host.

#include "layout/overlay_layer.h"

#include "design/tokens/shell_palette.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <utility>

namespace {

// A full-area view that paints one colour and calls back on a press anywhere in it.
class TapArea : public QWidget {
public:
    TapArea(QColor fill, std::function<void()> onTap, QWidget *parent)
        : QWidget(parent), fill_(fill), onTap_(std::move(onTap)) {}

protected:
    void paintEvent(QPaintEvent *) override {
        if (fill_.alpha() == 0) return;
        QPainter painter(this);
        painter.fillRect(rect(), fill_);
    }
    void mousePressEvent(QMouseEvent *event) override {
        event->accept();
        if (onTap_) onTap_();
    }

private:
    QColor fill_;
    std::function<void()> onTap_;
};

}  // namespace

// ---- OverlayPages ----

OverlayPages::OverlayPages(const ScaffoldParts &parts, QWidget *keeper, const ScaffoldState &state)
    : QObject(keeper), parts_(parts), accountCenterRoads_(state.accountCenterRoads) {
    for (const OverlayEntry &entry : kOverlayTable) {
        const OverlayFactory &make = parts_.overlays[entry.overlay];
        if (!make) continue;
        OverlayPage *widget = make(keeper);
        if (!widget) continue;
        connect(widget, &OverlayPage::closeRequested, this,
                [this, overlay = entry.overlay] { Q_EMIT closeRequested(overlay); });
        widget->hide();
        pages_[entry.overlay] = widget;
    }
    // The page is built on its first tab; a road before the first frame named another.
    if (state.accountCenterTab != 0) showTab(state.accountCenterTab);
}

void OverlayPages::showRoadTab(const ScaffoldState &state) {
    // A frame taking over, or another overlay shown, names no tab: the page keeps the one shown.
    if (state.accountCenterRoads == accountCenterRoads_) return;
    accountCenterRoads_ = state.accountCenterRoads;
    showTab(state.accountCenterTab);
}

void OverlayPages::showTab(int tab) {
    QWidget *centre = page(Overlay::accountCenter);
    if (centre && parts_.accountCenterTab) parts_.accountCenterTab(centre, tab);
}

QList<QWidget *> OverlayPages::widgets() const {
    QList<QWidget *> out;
    for (const OverlayEntry &entry : kOverlayTable) {
        if (QWidget *w = page(entry.overlay)) out << w;
    }
    return out;
}

void OverlayPages::attach(QWidget *host) {
    for (QWidget *w : widgets()) {
        if (w->parentWidget() == host) continue;
        w->hide();
        w->setParent(host);
    }
}

void OverlayPages::apply(const ScaffoldState &state) {
    showRoadTab(state);
    const OverlayFlags &flags = state.overlays;
    QWidget *opened = nullptr;
    for (const OverlayEntry &entry : kOverlayTable) {
        QWidget *w = page(entry.overlay);
        if (!w) continue;
        if (flags[entry.overlay] && !shown_[entry.overlay]) opened = w;
        w->setVisible(flags[entry.overlay]);
    }
    shown_ = flags;
    // The page just opened takes the keyboard: the shell's keys (Escape) reach it through the page.
    // A new frame showing the pages again moves no focus.
    if (opened) opened->setFocus(Qt::OtherFocusReason);
}

// ---- OverlayLayer ----

OverlayLayer::OverlayLayer(QWidget *host, const ScaffoldParts &parts, OverlayPages *pages, bool narrow)
    : QObject(host), host_(host), narrow_(narrow), pages_(pages) {
    backdrop_ = new TapArea(
        ShellPalette::panelBackdrop(narrow), [this] { Q_EMIT notifPanelToggleRequested(); }, host);
    backdrop_->setObjectName(QStringLiteral("NotificationBackdrop"));
    backdrop_->hide();
    mountPanel(parts);

    if (pages_) pages_->attach(host);
    host->installEventFilter(this);
    restack();
    layout();
}

void OverlayLayer::mountPanel(const ScaffoldParts &parts) {
    if (parts.notificationPanel) panel_ = parts.notificationPanel(host_);
    if (!panel_) return;
    panel_->hide();
    connect(panel_, &NotificationPanelView::closeRequested, this, &OverlayLayer::notifPanelToggleRequested);
    // The narrow frame opens no thread and no tab for a notice: the panel has hidden itself already.
    if (!narrow_) {
        connect(panel_, &NotificationPanelView::threadOpenRequested, this, &OverlayLayer::threadOpenRequested);
        connect(panel_, &NotificationPanelView::taskOpenRequested, this, &OverlayLayer::tasksOpenRequested);
    }
    connect(panel_, &NotificationPanelView::couponsOpenRequested, this, &OverlayLayer::couponsOpenRequested);
    connect(panel_, &NotificationPanelView::unreadCountChanged, this, &OverlayLayer::unreadCountChanged);
}

void OverlayLayer::apply(const ScaffoldState &state) {
    backdrop_->setVisible(state.notifPanelShown);
    if (panel_) {
        panel_->setPanelVisible(state.notifPanelShown);
        panel_->setVisible(state.notifPanelShown);
    }
    if (pages_) pages_->apply(state);
    restack();
    layout();
}

void OverlayLayer::restack() {
    for (QWidget *w : {backdrop_, static_cast<QWidget *>(panel_.data())}) {
        if (w) w->raise();
    }
    if (!pages_) return;
    for (QWidget *w : pages_->widgets()) w->raise();
}

void OverlayLayer::release(QWidget *keeper) {
    host_->removeEventFilter(this);
    if (pages_) pages_->attach(keeper);
    pages_ = nullptr;
}

void OverlayLayer::layout() {
    const QRect area = host_->rect();
    backdrop_->setGeometry(area);
    if (QWidget *panel = panel_.data()) {
        QSize size = panel->sizeHint().boundedTo(area.size() - QSize(16, 16));
        size = size.expandedTo(QSize(0, 0));
        const int top = narrow_ ? kNarrowPanelMargin : kDesktopPanelTop;
        const int right = narrow_ ? kNarrowPanelMargin : kDesktopPanelRight;
        size.setHeight(qMin(size.height(), area.height() - top - 8));
        panel->setGeometry(area.width() - right - size.width(), top, size.width(), size.height());
    }
    if (!pages_) return;
    for (QWidget *w : pages_->widgets()) w->setGeometry(area);
}

bool OverlayLayer::eventFilter(QObject *watched, QEvent *event) {
    if (watched == host_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) layout();
    return QObject::eventFilter(watched, event);
}
