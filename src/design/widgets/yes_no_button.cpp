#include "design/widgets/yes_no_button.h"

#include "design/tokens/app_colors.h"

#include <QPainter>
#include <QPainterPath>

YesNoButton::YesNoButton(const QString &label, const QFont &font, ColorToken text, ColorToken fill, QWidget *parent)
    : QAbstractButton(parent), text_(std::move(text)), fill_(std::move(fill)) {
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setFont(font);
}

QSize YesNoButton::sizeHint() const {
    return {QFontMetrics(font()).horizontalAdvance(text()) + 32, 36};
}

void YesNoButton::enterEvent(QEnterEvent *) {
    update();
}

void YesNoButton::leaveEvent(QEvent *) {
    update();
}

void YesNoButton::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (fill_ || underMouse()) {
        p.setPen(Qt::NoPen);
        p.setBrush(fill_ ? fill_(this) : AppColors::surfaceHover(this));
        p.drawRoundedRect(QRectF(rect()), 10, 10);
    }
    p.setFont(font());
    p.setPen(text_(this));
    p.drawText(rect(), Qt::AlignCenter, text());
}

OverlayDialog::Frame YesNo::frame(ColorToken dim, ColorToken boxFill, bool dismissible) {
    OverlayDialog::Frame f;
    f.dim = std::move(dim);
    f.width = 400;
    f.sideMargin = 24;
    f.fixedWidth = true;
    f.boxFill = std::move(boxFill);
    f.radius = 14;
    f.dimTap = dismissible ? OverlayDialog::DimTap::closes : OverlayDialog::DimTap::holds;
    f.escapeCloses = dismissible;
    f.none = kNo;
    return f;
}
