#pragma once

#include "design/tokens/widget_palette.h"
#include "design/widgets/overlay_dialog.h"

// The dialog frame without its box, for the layers that place and answer by themselves: it dims
// with a fixed colour and swallows every tap and key; its owner going hides and deletes it.
class WindowOverlay : public OverlayDialog {
    Q_OBJECT
public:
    explicit WindowOverlay(QWidget *window, QColor dim = WidgetPalette::overlayDim());

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // Shows the layer over the window and takes the keyboard focus.
    void present() { open(); }
    void dismiss() override { ownerGone(); }
    // The owner went: hides and deletes the layer. Dialogs that answer someone answer first.
    virtual void ownerGone();
};
