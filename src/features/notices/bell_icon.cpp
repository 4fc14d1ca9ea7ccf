/*
 * Paints the notification bell: a glyph centred in a square whose side comes from the theme's
 * BellStyle, a rounded fill while hovered, and an unread badge in the top right corner. The badge
 * text comes from NotificationBell::badgeText, and an empty text means no badge is drawn. A
 * left-button release inside the widget emits tapped.
 */
#include "features/notices/bell_icon.h"

#include "design/theme/app_theme.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/notification_icons.h"
#include "design/tokens/notification_palette.h"
#include "layout/scaffolds.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

QFont bellIconBadgeFont(const NotificationPalette::BellStyle &s) {
    return AppFonts::ui(s.badgeTextSize, s.badgeTextWeight);
}

}  // namespace

BellIcon::BellIcon(QWidget *parent) : BellView(parent) {
    setObjectName(QStringLiteral("BellIcon"));
    // The size is fixed once here, from the theme in effect at construction.
    const int size = NotificationPalette::BellStyle::of(AppTheme::brightnessOf(this)).size;
    setFixedSize(size, size);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

void BellIcon::setUnreadCount(int count) {
    // An unchanged count skips the repaint.
    if (count == count_) return;
    count_ = count;
    update();
}

QString BellIcon::badgeText() const {
    return NotificationBell::badgeText(count_);
}

QRectF BellIcon::badgeRect() const {
    const QString text = badgeText();
    if (text.isEmpty()) return {};
    const NotificationPalette::BellStyle s = NotificationPalette::BellStyle::of(AppTheme::brightnessOf(this));
    // At least badgeMin wide, so short text gives a circle and longer text a pill of height
    // badgeMin. Example: with badgeMin 16, a text advance of 12 and a badgeTextRoom of 6, the
    // width is 18.
    const int w = qMax(s.badgeMin, QFontMetrics(bellIconBadgeFont(s)).horizontalAdvance(text) + s.badgeTextRoom);
    return QRectF(width() - w - s.badgeInset, s.badgeInset, w, s.badgeMin);
}

void BellIcon::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const NotificationPalette::BellStyle s = NotificationPalette::BellStyle::of(AppTheme::brightnessOf(this));
    if (hovered_) {
        p.setPen(Qt::NoPen);
        p.setBrush(s.hover);
        p.drawRoundedRect(QRectF(rect()), s.radius, s.radius);
    }
    p.setFont(AppFonts::icons(s.iconSize));
    p.setPen(s.glyph);
    p.drawText(rect(), Qt::AlignCenter, NotificationIcons::glyph(NotificationIcons::kBell));
    const QRectF badge = badgeRect();
    if (badge.isEmpty()) return;
    p.setPen(QPen(s.badgeBorder, s.badgeBorderWidth));
    p.setBrush(s.badge);
    // A corner radius of half the height rounds the ends fully, giving the circle or pill shape.
    p.drawRoundedRect(badge, s.badgeMin / 2.0, s.badgeMin / 2.0);
    p.setFont(bellIconBadgeFont(s));
    p.setPen(s.figures);
    p.drawText(badge, Qt::AlignCenter, badgeText());
}

void BellIcon::mousePressEvent(QMouseEvent *event) {
    event->accept();  // the tap is the bell's
}

void BellIcon::mouseReleaseEvent(QMouseEvent *event) {
    // A release outside the widget, as after pressing and dragging away, emits nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Q_EMIT tapped();
}

void BellIcon::enterEvent(QEnterEvent *event) {
    hovered_ = true;
    update();
    BellView::enterEvent(event);
}

void BellIcon::leaveEvent(QEvent *event) {
    hovered_ = false;
    update();
    BellView::leaveEvent(event);
}
