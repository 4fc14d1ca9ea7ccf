/*
 * Behaviour shared by both frames: building the overlay layer and passing its requests on as the
 * frame's own signals, applying a whole state area by area, painting the vertical background
 * gradient, and handing the page stack and overlay pages back to a keeper before the frame goes.
 * apply and applyOverlays use overlays_, so a subclass has to call mountOverlays before either
 * runs.
 */
#include "layout/scaffold_frame.h"

#include "design/theme/app_theme.h"
#include "design/tokens/shell_palette.h"

#include <QLinearGradient>
#include <QPainter>

ScaffoldFrame::ScaffoldFrame(const ScaffoldParts &parts, OverlayPages *pages, QWidget *parent)
    : QWidget(parent), parts_(parts), pages_(pages) {}

void ScaffoldFrame::mountOverlays(QWidget *host, bool narrow) {
    // Each layer signal is forwarded unchanged, so whoever listens connects to the frame alone and
    // not to a layer that is rebuilt with every frame.
    overlays_ = new OverlayLayer(host, parts_, pages_, narrow);
    connect(overlays_, &OverlayLayer::notifPanelToggleRequested, this, &ScaffoldFrame::notifPanelToggleRequested);
    connect(overlays_, &OverlayLayer::threadOpenRequested, this, &ScaffoldFrame::threadOpenRequested);
    connect(overlays_, &OverlayLayer::tasksOpenRequested, this, &ScaffoldFrame::tasksOpenRequested);
    connect(overlays_, &OverlayLayer::couponsOpenRequested, this, &ScaffoldFrame::couponsOpenRequested);
    connect(overlays_, &OverlayLayer::unreadCountChanged, this, &ScaffoldFrame::unreadCountChanged);
}

bool ScaffoldFrame::isDark() const {
    return AppTheme::brightnessOf(this) == Brightness::dark;
}

void ScaffoldFrame::apply(const ScaffoldState &state) {
    applyPage(state.currentPage);
    applyUnreadCount(state.unreadCount);
    applySidebarCollapsed(state.sidebarCollapsed);
    applyOverlays(state);
}

void ScaffoldFrame::applyOverlays(const ScaffoldState &state) {
    overlays_->apply(state);
}

QColor ScaffoldFrame::backgroundTop(bool dark) {
    return ShellPalette::FrameBackground::of(dark ? Brightness::dark : Brightness::light).top;
}
QColor ScaffoldFrame::backgroundBottom(bool dark) {
    return ShellPalette::FrameBackground::of(dark ? Brightness::dark : Brightness::light).bottom;
}

void ScaffoldFrame::paintBackground(QPainter &p, const QRect &area) {
    // x stays 0 at both ends, so the colour changes only with y, from the area's top edge to its
    // bottom edge.
    QLinearGradient gradient(0, area.top(), 0, area.bottom());
    gradient.setColorAt(0, backgroundTop(isDark()));
    gradient.setColorAt(1, backgroundBottom(isDark()));
    p.fillRect(area, gradient);
}

void ScaffoldFrame::releaseShared(QWidget *keeper) {
    // The overlay pages go back first; then the page stack is hidden and moved to keeper, so
    // deleting this frame and its children leaves the stack alive for the next frame.
    overlays_->release(keeper);
    if (parts_.pageStack) {
        parts_.pageStack->hide();
        parts_.pageStack->setParent(keeper);
    }
}
