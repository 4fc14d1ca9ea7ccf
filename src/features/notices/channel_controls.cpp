/*
 * Implements AccentButton, a QAbstractButton that paints itself from NotificationPalette's
 * AccentButtonStyle. Setters store a value and call update, plus updateGeometry when the width can
 * change. sizeHint and paintEvent use the same sum of text advance, padding and an optional
 * leading glyph or spinner ring, so the drawn group matches the hinted width and stays centred. A
 * looping QVariantAnimation, parented to the button, turns the ring while busy and repaints on
 * every value.
 */
#include "features/notices/channel_controls.h"

#include "design/theme/app_theme.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/notification_palette.h"
#include "design/widgets/arc_spinner.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <cmath>

namespace {

// Makes one turn from 0 to 360 degrees per second, looping forever (loop count -1); each new value
// repaints the owner.
QVariantAnimation *spinner(QWidget *owner) {
    auto *spin = new QVariantAnimation(owner);
    spin->setStartValue(0.0);
    spin->setEndValue(360.0);
    spin->setDuration(1000);
    spin->setLoopCount(-1);
    QObject::connect(spin, &QVariantAnimation::valueChanged, owner, [owner] { owner->update(); });
    return spin;
}

// A stopped animation paints the ring at angle 0.
qreal angleOf(const QVariantAnimation *spin) {
    return spin->state() == QAbstractAnimation::Running ? spin->currentValue().toReal() : 0.0;
}

}  // namespace

// ---- AccentButton ----

AccentButton::AccentButton(const QString &text, Look look, ColorToken accent, QWidget *parent)
    : QAbstractButton(parent), look_(look), accent_(std::move(accent)), spin_(spinner(this)) {
    setText(text);
    // Size and weight come from the light style whatever the theme; only paintEvent asks for the
    // widget's current brightness.
    const NotificationPalette::AccentButtonStyle s = NotificationPalette::AccentButtonStyle::of(Brightness::light);
    setFont(AppFonts::ui(s.textSize, s.textWeight));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
}

void AccentButton::setGlyph(const QString &glyph) {
    glyph_ = glyph;
    updateGeometry();
    update();
}

void AccentButton::setAccent(ColorToken accent) {
    accent_ = std::move(accent);
    update();
}

void AccentButton::setBusy(bool busy) {
    // An unchanged state returns early, so the animation is not restarted.
    if (busy_ == busy) return;
    busy_ = busy;
    if (busy)
        spin_->start();
    else
        spin_->stop();
    update();
}

void AccentButton::setFixedTextSize(qreal px) {
    setFont(AppFonts::ui(px, NotificationPalette::AccentButtonStyle::of(Brightness::light).textWeight));
    updateGeometry();
}

void AccentButton::setHeight(int h) {
    height_ = h;
    updateGeometry();
}

// The width is the text advance plus padding on both sides, plus glyph and gap when a glyph or
// ring leads. With a 56 px text, paddingH 16, glyphSize 16 and gap 6 that is 56 + 32 + 22 = 110.
QSize AccentButton::sizeHint() const {
    const NotificationPalette::AccentButtonStyle s = NotificationPalette::AccentButtonStyle::of(Brightness::light);
    const QFontMetricsF fm(font());
    qreal w = fm.horizontalAdvance(text()) + 2 * s.paddingH;
    if (busy_ || !glyph_.isEmpty()) w += s.glyphSize + s.gap;
    return QSize(int(std::ceil(w)), height_);
}

QSize AccentButton::minimumSizeHint() const {
    // The minimum is a square of the button's height.
    return QSize(height_, height_);
}

void AccentButton::changeEvent(QEvent *event) {
    // The enabled state decides every colour in paintEvent, so a change must repaint.
    if (event->type() == QEvent::EnabledChange) update();
    QAbstractButton::changeEvent(event);
}

void AccentButton::enterEvent(QEnterEvent *event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void AccentButton::leaveEvent(QEvent *event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void AccentButton::paintEvent(QPaintEvent *) {
    const NotificationPalette::AccentButtonStyle s =
        NotificationPalette::AccentButtonStyle::of(AppTheme::brightnessOf(this));
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QColor accent = accent_(this);
    const bool on = isEnabled();
    // The box is inset by half the border width, so the stroke lies wholly inside the widget.
    const qreal half = s.borderWidth / 2;
    const QRectF box = QRectF(rect()).adjusted(half, half, -half, -half);
    QColor fg = accent;
    switch (look_) {
        case Look::filled: {
            QColor fill = on ? accent : s.disabledFill;
            // Hover and press lighten the fill only while the button is enabled.
            if (on && (hovered_ || isDown())) fill = fill.lighter(s.hoverLighter);
            p.setPen(Qt::NoPen);
            p.setBrush(fill);
            p.drawRoundedRect(box, s.radius, s.radius);
            fg = on ? s.onFill : s.disabledText;
            break;
        }
        case Look::outlined: {
            QColor border = accent;
            border.setAlphaF(on ? s.borderAlpha : s.disabledBorderAlpha);
            if (on && (hovered_ || isDown())) {
                QColor hover = accent;
                hover.setAlphaF(s.hoverAlpha);
                p.setPen(Qt::NoPen);
                p.setBrush(hover);
                p.drawRoundedRect(box, s.radius, s.radius);
            }
            p.setPen(QPen(border, s.borderWidth));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(box, s.radius, s.radius);
            if (!on) fg.setAlphaF(s.disabledAlpha);
            break;
        }
        case Look::text:
            if (!on) fg.setAlphaF(s.disabledAlpha);
            break;
    }
    const QFontMetricsF fm(font());
    const qreal textW = fm.horizontalAdvance(text());
    const bool lead = busy_ || !glyph_.isEmpty();
    const qreal total = textW + (lead ? s.glyphSize + s.gap : 0);
    // The glyph and text are centred as one group, and the text starts after the glyph and gap.
    qreal x = (width() - total) / 2;
    if (lead) {
        const QRectF g(x, (height() - s.glyphSize) / 2.0, s.glyphSize, s.glyphSize);
        if (busy_) {
            const qreal inset = s.ringInset;
            ArcSpinner::paintRing(p, g.adjusted(inset, inset, -inset, -inset), fg, angleOf(spin_));
        } else {
            p.setFont(AppFonts::icons(s.glyphSize));
            p.setPen(fg);
            p.drawText(g, Qt::AlignCenter, glyph_);
        }
        x += s.glyphSize + s.gap;
    }
    p.setFont(font());
    p.setPen(fg);
    p.drawText(QRectF(x, 0, textW + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}
