/*
 * Paints two small app-bar widgets: a clickable bell with a count badge, and a wave shape filled
 * with one colour that lets mouse events pass through. Both read their colours and sizes from the
 * theme brightness at paint time, so a theme change shows on the next repaint. setCount and
 * setColor repaint only when the value actually changes. badgeRect and paintEvent build the badge
 * from the same style and font, so the rectangle a caller reads matches the one drawn.
 */
#include "layout/app_bar_widgets.h"

#include "design/theme/app_theme.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/app_icons.h"
#include "design/tokens/shell_palette.h"
#include "layout/mobile_scaffold.h"

#include <QFontMetrics>
#include <QPainter>

// ---- NotificationBell ----

NotificationBell::NotificationBell(QWidget *parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("NotificationBell"));
    // The width adds the right margin, but the bell and badge are laid out inside the left kSize
    // square only.
    setFixedSize(kSize + kMarginRight, kSize);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

void NotificationBell::setCount(int count) {
    if (count_ == count) return;
    count_ = count;
    update();
}

QString NotificationBell::badgeText(int count) {
    // Zero or a negative count gives empty text, which both badgeRect and paintEvent read as "no
    // badge".
    if (count <= 0) return {};
    // For example, 7 gives "7", 99 gives "99", and 100 or 250 give "99+".
    return count >= 100 ? QStringLiteral("99+") : QString::number(count);
}

QRect NotificationBell::badgeRect() const {
    const QString text = badgeText(count_);
    if (text.isEmpty()) return {};
    const auto style = ShellPalette::NotificationBellStyle::of(AppTheme::brightnessOf(this));
    const QFontMetrics fm(AppFonts::ui(style.badgeFontSize, style.badgeWeight));
    // The badge is never narrower than it is tall, so a single digit draws as a circle and longer
    // text widens it into a pill.
    const int badgeWidth = qMax(style.badgeMin, fm.horizontalAdvance(text) + 2 * style.badgePadding);
    // The badge is right-aligned in the bell square, badgeInset in from the top and right edges,
    // with height badgeMin.
    return QRect(kSize - style.badgeInset - badgeWidth, style.badgeInset, badgeWidth, style.badgeMin);
}

void NotificationBell::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const auto style = ShellPalette::NotificationBellStyle::of(AppTheme::brightnessOf(this));
    painter.setFont(AppFonts::icons(style.iconSize));
    painter.setPen(style.bell);
    painter.drawText(QRect(0, 0, kSize, kSize), Qt::AlignCenter, AppIcons::named(0xe7f5));  // notifications_none
    const QString text = badgeText(count_);
    if (text.isEmpty()) return;
    const QRect badge = badgeRect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(style.badgeFill);
    // A corner radius of half the height makes both ends fully round.
    painter.drawRoundedRect(badge, style.badgeMin / 2.0, style.badgeMin / 2.0);
    painter.setPen(style.badgeText);
    painter.setFont(AppFonts::ui(style.badgeFontSize, style.badgeWeight));
    painter.drawText(badge, Qt::AlignCenter, text);
}

// ---- NavBarWave ----

NavBarWave::NavBarWave(QWidget *parent) : QWidget(parent) {
    // Clicks reach whatever lies under the wave.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedHeight(MobileScaffold::kWaveHeight);
}

void NavBarWave::setColor(const QColor &color) {
    if (color == color_) return;  // repaint only for a new colour
    color_ = color;
    update();
}

// For w = 100 and h = 16, both edges start at y = 9.6. The first curve bends up towards y = 0 and
// meets the middle at y = 9.6; the second bends down towards y = 16. The shape is then closed
// along the bottom edge.
QPainterPath NavBarWave::path(qreal w, qreal h) {
    QPainterPath path;
    path.moveTo(0, h);
    path.lineTo(0, 0.6 * h);
    path.quadTo(0.25 * w, 0, 0.5 * w, 0.6 * h);
    path.quadTo(0.75 * w, h, w, 0.6 * h);
    path.lineTo(w, h);
    path.closeSubpath();
    return path;
}

void NavBarWave::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path(width(), height()), color_);
}
