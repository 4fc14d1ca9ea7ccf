/*
 * Draws and drives the settings on/off switch: a tap only asks for the other value through
 * requested, and the shown state changes only when the owner calls setOn, which repaints.
 * paintSwitch is static, so other rows draw the same switch with the palette colours for the
 * context's brightness and enabled state.
 */
#include "design/widgets/toggle_switch.h"

#include "design/tokens/settings_palette.h"
#include "design/widgets/focus_ring.h"

#include <QPainter>

ToggleSwitch::ToggleSwitch(QWidget *parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFixedSize(kWidth, kHeight);
    FocusRing::install(this);
    // Emits the negation of the shown value; on_ stays as it is until the owner calls setOn.
    connect(this, &QAbstractButton::clicked, this, [this] { Q_EMIT requested(!on_); });
}

void ToggleSwitch::setOn(bool on) {
    if (on_ == on) return;
    on_ = on;
    update();
}

void ToggleSwitch::paintSwitch(QPainter &p, const QRectF &box, bool on, bool enabled, const QWidget *context) {
    const SettingsPalette::SwitchColors c = SettingsPalette::switchColors(AppTheme::brightnessOf(context), enabled);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const qreal r = box.height() / 2;
    const QPen outline = on ? QPen(Qt::NoPen) : QPen(c.border, c.borderWidth);
    // The stroke straddles the path, so the track is inset by half the border width to keep the
    // outline inside the box.
    const qreal half = c.borderWidth / 2;
    p.setPen(outline);
    p.setBrush(on ? c.trackOn : c.trackOff);
    p.drawRoundedRect(box.adjusted(half, half, -half, -half), r, r);
    const qreal inset = c.thumbInset;
    const qreal d = box.height() - 2 * inset;
    // With an inset of 2 in a 40×22 box, d is 18 and the thumb's x is 20 when on, 2 when off.
    const qreal x = on ? box.right() - inset - d : box.left() + inset;
    p.setPen(outline);
    p.setBrush(on ? c.thumbOn : c.thumbOff);
    p.drawEllipse(QRectF(x, box.top() + inset, d, d));
    p.restore();
}

void ToggleSwitch::paintEvent(QPaintEvent *) {
    QPainter p(this);
    const QRectF box(rect());
    paintSwitch(p, box, on_, isEnabled(), this);
    if (FocusRing::shows(this)) FocusRing::paint(p, box, box.height() / 2, this);
}
