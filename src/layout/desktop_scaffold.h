#pragma once

#include "layout/collapse_toggle_button.h"
#include "layout/scaffold_frame.h"

// Title bar, sidebar and page stack, the collapse toggle on the sidebar's edge, overlays on top.
class DesktopScaffold : public ScaffoldFrame {
    Q_OBJECT
public:
    DesktopScaffold(const ScaffoldParts &parts, OverlayPages *pages, QWidget *parent = nullptr);
    void applySidebarCollapsed(bool collapsed) override;
    void releaseShared(QWidget *keeper) override;
    QWidget *titleBar() const { return titleBar_; }
    CollapseToggleBtn *collapseToggle() const { return toggle_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeToggle();
    QWidget *titleBar_;
    CollapseToggleBtn *toggle_;
    bool sidebarCollapsed_ = false;
};
