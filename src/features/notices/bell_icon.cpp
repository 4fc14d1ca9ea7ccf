#include "features/notices/bell_icon.h"

#include "design/theme/app_theme.h"
#include "design/tokens/app_colors.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/notification_icons.h"
#include "design/tokens/notification_palette.h"
#include "layout/scaffolds.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

// The bell's colours, built for its brightness.
struct BellStyle {
    QColor glyph, hover, badge, badgeBorder, figures;
    static BellStyle of(Brightness b) {
        return {AppColors::textSecondary(b), AppColors::surfaceHover(b), AppColors::red(), AppTheme::of(b).canvas,
                NotificationPalette::onAccent()};
    }
};

QFont bellIconBadgeFont() {
    return AppFonts::ui(AppFonts::Size::micro, AppFonts::kSemiBold);
}

}  // namespace

BellIcon::BellIcon(QWidget *parent) : BellView(parent) {
    setObjectName(QStringLiteral("BellIcon"));
    setFixedSize(kSize, kSize);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

void BellIcon::setUnreadCount(int count) {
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
    const int w = qMax(kBadgeMin, QFontMetrics(bellIconBadgeFont()).horizontalAdvance(text) + 8);
    return QRectF(width() - w - 1, 1, w, kBadgeMin);
}

void BellIcon::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const BellStyle s = BellStyle::of(AppTheme::brightnessOf(this));
    if (hovered_) {
        p.setPen(Qt::NoPen);
        p.setBrush(s.hover);
        p.drawRoundedRect(QRectF(rect()), kRadius, kRadius);
    }
    p.setFont(AppFonts::icons(kIconSize));
    p.setPen(s.glyph);
    p.drawText(rect(), Qt::AlignCenter, NotificationIcons::glyph(NotificationIcons::kBell));
    const QRectF badge = badgeRect();
    if (badge.isEmpty()) return;
    p.setPen(QPen(s.badgeBorder, 1.5));
    p.setBrush(s.badge);
    p.drawRoundedRect(badge, kBadgeMin / 2.0, kBadgeMin / 2.0);
    p.setFont(bellIconBadgeFont());
    p.setPen(s.figures);
    p.drawText(badge, Qt::AlignCenter, badgeText());
}

void BellIcon::mousePressEvent(QMouseEvent *event) {
    event->accept();  // the tap is the bell's
}

void BellIcon::mouseReleaseEvent(QMouseEvent *event) {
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
