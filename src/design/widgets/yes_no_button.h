#pragma once

// The parts of the small yes/no dialogs (confirm, remove a stock): their frame, a box up to 400
// wide centred over the window, and the buttons of their row. They answer yes, or no from their
// cancel button, a tap outside or Escape (where allowed), their owner going, or going unanswered.

#include "design/widgets/color_token.h"
#include "design/widgets/overlay_dialog.h"

#include <QAbstractButton>

namespace YesNo {
constexpr int kNo = 0, kYes = 1;
OverlayDialog::Frame frame(ColorToken dim, ColorToken boxFill, bool dismissible = true);
}  // namespace YesNo

// A button of the box's row: its text in `text`, on `fill` when given, else on a light hover fill.
class YesNoButton : public QAbstractButton {
public:
    YesNoButton(const QString &label, const QFont &font, ColorToken text, ColorToken fill, QWidget *parent);
    QSize sizeHint() const override;

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    ColorToken text_, fill_;
};
