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

QVariantAnimation *spinner(QWidget *owner) {
    auto *spin = new QVariantAnimation(owner);
    spin->setStartValue(0.0);
    spin->setEndValue(360.0);
    spin->setDuration(1000);
    spin->setLoopCount(-1);
    QObject::connect(spin, &QVariantAnimation::valueChanged, owner, [owner] { owner->update(); });
    return spin;
}

qreal angleOf(const QVariantAnimation *spin) {
    return spin->state() == QAbstractAnimation::Running ? spin->currentValue().toReal() : 0.0;
}

}  // namespace

// ---- AccentButton ----

AccentButton::AccentButton(const QString &text, Look look, ColorToken accent, QWidget *parent)
    : QAbstractButton(parent), look_(look), accent_(std::move(accent)), spin_(spinner(this)) {
    setText(text);
    setFont(AppFonts::ui(AppFonts::Size::compact, AppFonts::kMedium));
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
    if (busy_ == busy) return;
    busy_ = busy;
    if (busy)
        spin_->start();
    else
        spin_->stop();
    update();
}

void AccentButton::setFixedTextSize(qreal px) {
    setFont(AppFonts::ui(px, AppFonts::kMedium));
    updateGeometry();
}

void AccentButton::setHeight(int h) {
    height_ = h;
    updateGeometry();
}

QSize AccentButton::sizeHint() const {
    const QFontMetricsF fm(font());
    qreal w = fm.horizontalAdvance(text()) + 2 * kPaddingH;
    if (busy_ || !glyph_.isEmpty()) w += kGlyphSize + kGap;
    return QSize(int(std::ceil(w)), height_);
}

QSize AccentButton::minimumSizeHint() const {
    return QSize(height_, height_);
}

void AccentButton::changeEvent(QEvent *event) {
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
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const AppTheme &theme = AppTheme::of(this);
    const QColor accent = accent_(this);
    const bool on = isEnabled();
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fg = accent;
    switch (look_) {
        case Look::filled: {
            QColor fill = on ? accent : theme.disabledButtonFill;
            if (on && (hovered_ || isDown())) fill = fill.lighter(108);
            p.setPen(Qt::NoPen);
            p.setBrush(fill);
            p.drawRoundedRect(box, kRadius, kRadius);
            fg = on ? NotificationPalette::onAccent() : theme.disabledButtonText;
            break;
        }
        case Look::outlined: {
            QColor border = accent;
            border.setAlphaF(on ? 0.55 : 0.3);
            if (on && (hovered_ || isDown())) {
                QColor hover = accent;
                hover.setAlphaF(0.08);
                p.setPen(Qt::NoPen);
                p.setBrush(hover);
                p.drawRoundedRect(box, kRadius, kRadius);
            }
            p.setPen(QPen(border, 1));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(box, kRadius, kRadius);
            if (!on) fg.setAlphaF(0.5);
            break;
        }
        case Look::text:
            if (!on) fg.setAlphaF(0.5);
            break;
    }
    const QFontMetricsF fm(font());
    const qreal textW = fm.horizontalAdvance(text());
    const bool lead = busy_ || !glyph_.isEmpty();
    const qreal total = textW + (lead ? kGlyphSize + kGap : 0);
    qreal x = (width() - total) / 2;
    if (lead) {
        const QRectF g(x, (height() - kGlyphSize) / 2.0, kGlyphSize, kGlyphSize);
        if (busy_) {
            ArcSpinner::paintRing(p, g.adjusted(1.5, 1.5, -1.5, -1.5), fg, angleOf(spin_));
        } else {
            p.setFont(AppFonts::icons(kGlyphSize));
            p.setPen(fg);
            p.drawText(g, Qt::AlignCenter, glyph_);
        }
        x += kGlyphSize + kGap;
    }
    p.setFont(font());
    p.setPen(fg);
    p.drawText(QRectF(x, 0, textW + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}
