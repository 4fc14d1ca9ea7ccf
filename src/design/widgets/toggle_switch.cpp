#include "design/widgets/toggle_switch.h"

#include "design/tokens/settings_palette.h"

#include <QPainter>

ToggleSwitch::ToggleSwitch(QWidget *parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFixedSize(kWidth, kHeight);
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
    p.setPen(on ? Qt::NoPen : QPen(c.border, 1));
    p.setBrush(on ? c.trackOn : c.trackOff);
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), r, r);
    const qreal d = box.height() - 6;
    const qreal x = on ? box.right() - 3 - d : box.left() + 3;
    p.setPen(on ? Qt::NoPen : QPen(c.border, 1));
    p.setBrush(on ? c.thumbOn : c.thumbOff);
    p.drawEllipse(QRectF(x, box.top() + 3, d, d));
    p.restore();
}

void ToggleSwitch::paintEvent(QPaintEvent *) {
    QPainter p(this);
    paintSwitch(p, QRectF(rect()), on_, isEnabled(), this);
}
