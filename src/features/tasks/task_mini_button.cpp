/*
 * Paints a square icon button whose side, hover fill and ink come from MiniButtonStyle; an
 * optional colour token replaces the ink. Clicks pass through the inert flag before they are
 * re-emitted as tapped. The hover state is tracked by hand from the enter and leave events.
 */
#include "features/tasks/task_mini_button.h"

#include "design/theme/app_theme.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/task_palette.h"

#include <QPainter>

TaskMiniButton::TaskMiniButton(char16_t glyph, const QString &tooltip, ColorToken color, QWidget *parent)
    : QAbstractButton(parent), glyph_(glyph), color_(std::move(color)) {
    setToolTip(tooltip);
    setFocusPolicy(Qt::NoFocus);
    // The size is fixed from the style once, at construction.
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // clicked still fires on an inert button; only tapped is held back.
        if (!inert_) Q_EMIT tapped();
    });
}

void TaskMiniButton::setInert(bool inert) {
    inert_ = inert;
    setCursor(inert ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

QSize TaskMiniButton::sizeHint() const {
    const int side = TaskPalette::MiniButtonStyle::of(AppTheme::brightnessOf(this)).side();
    return {side, side};
}

void TaskMiniButton::enterEvent(QEnterEvent *event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void TaskMiniButton::leaveEvent(QEvent *event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void TaskMiniButton::paintEvent(QPaintEvent *) {
    const auto s = TaskPalette::MiniButtonStyle::of(AppTheme::brightnessOf(this));
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // An inert button shows no hover fill even under the pointer.
    if (hovered_ && !inert_) {
        p.setPen(Qt::NoPen);
        p.setBrush(s.hover);
        p.drawRoundedRect(QRectF(rect()), s.radius, s.radius);
    }
    p.setFont(AppFonts::icons(s.iconSize));
    // An empty token falls back to the style's ink.
    p.setPen(color_ ? color_(this) : s.ink);
    p.drawText(rect(), Qt::AlignCenter, QString(QChar(glyph_)));
}
