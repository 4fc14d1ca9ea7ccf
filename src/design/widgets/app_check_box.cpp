#include "design/widgets/app_check_box.h"

#include "design/theme/app_theme.h"
#include "design/tokens/app_colors.h"
#include "design/tokens/app_fonts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

AppCheckBox::AppCheckBox(const QString &text, QWidget *parent) : QCheckBox(text, parent) {
    setCursor(Qt::PointingHandCursor);
    setFont(AppFonts::ui(kTextSize));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize AppCheckBox::sizeHint() const {
    if (text().isEmpty()) return {kBox, kBox};
    const qreal textWidth = QFontMetricsF(font()).horizontalAdvance(text());
    return {kBox + kTextGap + int(std::ceil(textWidth)), kBox};
}

void AppCheckBox::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppTheme &theme = AppTheme::of(this);
    const QRectF box(0.75, (height() - kBox) / 2.0 + 0.75, kBox - 1.5, kBox - 1.5);
    if (isChecked()) {
        p.setPen(Qt::NoPen);
        p.setBrush(AppColors::brandBlue());
        p.drawRoundedRect(box.adjusted(-0.75, -0.75, 0.75, 0.75), kRadius, kRadius);
        QPainterPath tick;
        tick.moveTo(box.left() + 4.5, box.center().y() + 0.5);
        tick.lineTo(box.left() + 8, box.center().y() + 4);
        tick.lineTo(box.right() - 4, box.top() + 5.5);
        p.setPen(QPen(theme.onPrimary, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
    } else {
        p.setPen(QPen(hasFocus() ? theme.primary : AppColors::textSecondary(this), 1.5));
        p.setBrush(theme.inputFill);
        p.drawRoundedRect(box, kRadius, kRadius);
    }
    if (text().isEmpty()) return;
    p.setFont(font());
    p.setPen(AppColors::textSecondary(this));
    p.drawText(QRectF(kBox + kTextGap, 0, width() - kBox - kTextGap, height()), Qt::AlignLeft | Qt::AlignVCenter,
               text());
}
