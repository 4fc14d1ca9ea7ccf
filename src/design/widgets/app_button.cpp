#include "design/widgets/app_button.h"

#include "design/theme/app_theme.h"
#include "design/tokens/app_colors.h"
#include "design/tokens/app_elevation.h"
#include "design/tokens/app_fonts.h"
#include "design/widgets/box_shadow.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <cmath>

AppButton::AppButton(const QString &label, std::function<void()> onPressed, QWidget *parent)
    : QAbstractButton(parent), onPressed_(std::move(onPressed)) {
    setText(label);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFont(AppFonts::ui(kLabelSize, AppFonts::kSemiBold));
    glow_ = new BoxShadowEffect(this);
    glow_->setShadows(AppElevation::brandGlows());
    glow_->setRadius(kRadius);
    setGraphicsEffect(glow_);
    spin_ = new QVariantAnimation(this);
    spin_->setStartValue(0.0);
    spin_->setEndValue(360.0);
    spin_->setDuration(1000);
    spin_->setLoopCount(-1);
    connect(spin_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    connect(this, &QAbstractButton::clicked, this, [this] {
        // A tap only counts on an enabled button.
        if (isActive()) onPressed_();
    });
    refresh();
}

void AppButton::setLabel(const QString &label) {
    setText(label);
    updateGeometry();
}

void AppButton::setOnPressed(std::function<void()> onPressed) {
    onPressed_ = std::move(onPressed);
    refresh();
}

void AppButton::setLoading(bool loading) {
    if (loading == loading_) return;
    loading_ = loading;
    refresh();
}

void AppButton::setIconGlyph(const QString &glyph) {
    glyph_ = glyph;
    updateGeometry();
    update();
}

void AppButton::refresh() {
    setEnabled(isActive());
    setCursor(isActive() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    glow_->setEnabled(isActive());
    if (loading_)
        spin_->start();
    else
        spin_->stop();
    update();
}

void AppButton::changeEvent(QEvent *event) {
    if (event->type() == QEvent::EnabledChange) glow_->setEnabled(isActive() && isEnabled());
    QAbstractButton::changeEvent(event);
}

QSize AppButton::sizeHint() const {
    const QFontMetricsF fm(font());
    qreal contentWidth = fm.horizontalAdvance(text());
    if (!glyph_.isEmpty()) contentWidth += kIconSize + kIconGap;
    const qreal contentHeight = std::max<qreal>(fm.height(), kIconSize);
    return QSize(int(std::ceil(contentWidth)) + 2 * kPaddingH,
                 std::max(kMinHeight, int(std::round(contentHeight)) + 2 * kPaddingV));
}

QSize AppButton::minimumSizeHint() const {
    return QSize(2 * kPaddingH, kMinHeight);
}

void AppButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    QPainterPath shape;
    shape.addRoundedRect(box, kRadius, kRadius);
    const bool enabled = isActive() && isEnabled();
    if (enabled) {
        QLinearGradient gradient(box.topLeft(), box.topRight());
        gradient.setColorAt(0, AppColors::brandBlue());
        gradient.setColorAt(1, AppColors::brandCyan());
        painter.fillPath(shape, gradient);
    } else {
        painter.fillPath(shape, AppTheme::of(this).surfaceContainerHigh);
    }

    // A disabled label is greyed as well, so the grey button does not read as one that can be pressed.
    const QColor white = enabled || loading_ ? AppColors::onPrimaryFill(this) : AppTheme::of(this).disabledButtonText;
    if (loading_) {
        const QRectF spinner(box.center().x() - kSpinnerSize / 2.0, box.center().y() - kSpinnerSize / 2.0, kSpinnerSize,
                             kSpinnerSize);
        QPen pen(white, 2);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        const qreal start = spin_->currentValue().toReal();
        painter.drawArc(spinner.adjusted(1, 1, -1, -1), int(-start * 16), int(270 * 16));
        return;
    }

    const QFontMetricsF fm(font());
    const qreal labelW = fm.horizontalAdvance(text());
    const qreal contentW = labelW + (glyph_.isEmpty() ? 0 : kIconSize + kIconGap);
    qreal left = box.center().x() - contentW / 2;
    painter.setPen(white);
    if (!glyph_.isEmpty()) {
        painter.setFont(AppFonts::icons(kIconSize));
        painter.drawText(QRectF(left, box.center().y() - kIconSize / 2.0, kIconSize, kIconSize), Qt::AlignCenter,
                         glyph_);
        left += kIconSize + kIconGap;
    }
    painter.setFont(font());
    painter.drawText(QRectF(left, box.top(), labelW + 1, box.height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}
