/*
 * Builds the wide frame: a title bar over a row holding the shared sidebar and the stretching page
 * stack. The collapse toggle floats over the sidebar's edge and the overlays sit above everything.
 * The toggle is positioned by hand, so placeToggle runs after construction, on each resize and on
 * each collapse change. Each run raises the toggle and then restacks the overlays.
 */
#include "layout/desktop_scaffold.h"

#include "design/widgets/brand_logo.h"
#include "layout/window_title_bar.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

DesktopScaffold::DesktopScaffold(const ScaffoldParts &parts, OverlayPages *pages, QWidget *parent)
    : ScaffoldFrame(parts, pages, parent) {
    setObjectName(QStringLiteral("DesktopScaffold"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    // The trailing actions are optional; without a maker the title bar gets none.
    QWidget *trailing = parts_.titleBarActions ? parts_.titleBarActions(this) : nullptr;
    titleBar_ = new WindowTitleBar(new BrandMark(this), trailing, this);
    col->addWidget(titleBar_);
    auto *row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    if (parts_.sidebar) {
        row->addWidget(parts_.sidebar);
        parts_.sidebar->show();
    }
    if (parts_.pageStack) {
        row->addWidget(parts_.pageStack, 1);
        parts_.pageStack->show();
    }
    col->addLayout(row, 1);
    toggle_ = new CollapseToggleBtn(this);
    connect(toggle_, &QAbstractButton::clicked, this, &ScaffoldFrame::sidebarToggleRequested);
    // False mounts the overlays in their wide form.
    mountOverlays(this, false);
    placeToggle();
}

void DesktopScaffold::releaseShared(QWidget *keeper) {
    if (parts_.sidebar) {
        parts_.sidebar->hide();
        parts_.sidebar->setParent(keeper);
    }
    ScaffoldFrame::releaseShared(keeper);
}

void DesktopScaffold::applySidebarCollapsed(bool collapsed) {
    sidebarCollapsed_ = collapsed;
    toggle_->setCollapsed(collapsed);
    placeToggle();
}

void DesktopScaffold::placeToggle() {
    toggle_->move(sidebarCollapsed_ ? CollapseToggleBtn::kLeftCollapsed : CollapseToggleBtn::kLeftOpen,
                  CollapseToggleBtn::kTop);
    toggle_->raise();
    // Restacking after the raise keeps the overlays above the toggle.
    overlays_->restack();
}

void DesktopScaffold::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    paintBackground(painter, rect());
}

void DesktopScaffold::resizeEvent(QResizeEvent *event) {
    ScaffoldFrame::resizeEvent(event);
    placeToggle();
}
