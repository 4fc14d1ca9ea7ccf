#include "layout/adaptive_scaffold.h"

#include <QResizeEvent>
#include <utility>

AdaptiveScaffold::AdaptiveScaffold(ScaffoldParts parts, QWidget *parent) : QWidget(parent), parts_(std::move(parts)) {
    setObjectName(QStringLiteral("AdaptiveScaffold"));
    // The shell's views wait here, hidden, until a frame takes them.
    for (QWidget *widget : {parts_.pageStack, parts_.sidebar}) {
        if (widget) {
            widget->setParent(this);
            widget->hide();
        }
    }
}

void AdaptiveScaffold::setState(const ScaffoldState &state) {
    const ScaffoldState previous = std::exchange(state_, state);
    if (!frame_) return;
    if (state.currentPage != previous.currentPage) frame_->applyPage(state.currentPage);
    if (state.unreadCount != previous.unreadCount) frame_->applyUnreadCount(state.unreadCount);
    if (state.sidebarCollapsed != previous.sidebarCollapsed) frame_->applySidebarCollapsed(state.sidebarCollapsed);
    if (state.overlays != previous.overlays || state.notifPanelShown != previous.notifPanelShown ||
        state.accountCenterRoads != previous.accountCenterRoads)
        frame_->applyOverlays(state);
}

void AdaptiveScaffold::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    choose();
    if (frame_) frame_->setGeometry(rect());
}

void AdaptiveScaffold::choose() {
    const bool desktop = isDesktopWidth(width());
    if (frame_ && (qobject_cast<DesktopScaffold *>(frame_) != nullptr) == desktop) return;
    // Moving the views between frames takes the keyboard focus from them: what had it gets it back.
    const QPointer<QWidget> keys = window()->focusWidget();
    QPointer<QWidget> focus = isAncestorOf(keys) ? keys : nullptr;
    const QPointer<QWidget> had = focus;
    if (!pages_) {
        pages_ = new OverlayPages(parts_, this, state_);
        connect(pages_, &OverlayPages::closeRequested, this, &AdaptiveScaffold::overlayCloseRequested);
    }
    if (frame_) {
        frame_->releaseShared(this);
        frame_->hide();
        frame_->deleteLater();
        frame_ = nullptr;
    }
    if (desktop)
        frame_ = new DesktopScaffold(parts_, pages_, this);
    else
        frame_ = new MobileScaffold(parts_, pages_, this);
    listenTo(frame_);
    frame_->setGeometry(rect());
    frame_->apply(state_);
    frame_->show();
    // What had the keys when this kind of frame last went (the sidebar's rename) gets them back,
    // unless the user gave them to something else meanwhile.
    const LeftFocus &back = leftFocus_[desktop ? 1 : 0];
    if (back.had && back.had->isVisible() && keys == back.after) focus = back.had;
    if (focus && focus->isVisible() && !focus->hasFocus()) focus->setFocus(Qt::OtherFocusReason);
    leftFocus_[desktop ? 0 : 1] = {had, window()->focusWidget()};
    Q_EMIT frameChanged();
}

// Each new frame is heard as the one before it: its requests become this scaffold's.
void AdaptiveScaffold::listenTo(ScaffoldFrame *frame) {
    connect(frame, &ScaffoldFrame::navRequested, this, &AdaptiveScaffold::navRequested);
    connect(frame, &ScaffoldFrame::notifPanelToggleRequested, this, &AdaptiveScaffold::notifPanelToggleRequested);
    connect(frame, &ScaffoldFrame::threadOpenRequested, this, &AdaptiveScaffold::threadOpenRequested);
    connect(frame, &ScaffoldFrame::tasksOpenRequested, this, &AdaptiveScaffold::tasksOpenRequested);
    connect(frame, &ScaffoldFrame::couponsOpenRequested, this, &AdaptiveScaffold::couponsOpenRequested);
    connect(frame, &ScaffoldFrame::unreadCountChanged, this, &AdaptiveScaffold::unreadCountChanged);
    connect(frame, &ScaffoldFrame::sidebarToggleRequested, this, &AdaptiveScaffold::sidebarToggleRequested);
}
