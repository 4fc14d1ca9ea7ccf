#include "design/widgets/app_button.h"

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
    qreal w = fm.horizontalAdvance(text());
    if (!glyph_.isEmpty()) w += kIconSize + kIconGap;
    const qreal h = std::max<qreal>(fm.height(), kIconSize);
    return QSize(int(std::ceil(w)) + 2 * kPaddingH, std::max(kMinHeight, int(std::round(h)) + 2 * kPaddingV));
}

QSize AppButton::minimumSizeHint() const {
    return QSize(2 * kPaddingH, kMinHeight);
}

void AppButton::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    QPainterPath shape;
    shape.addRoundedRect(r, kRadius, kRadius);
    const bool enabled = isActive() && isEnabled();
    if (enabled) {
        QLinearGradient g(r.topLeft(), r.topRight());
        g.setColorAt(0, AppColors::brandBlue());
        g.setColorAt(1, AppColors::brandCyan());
        p.fillPath(shape, g);
    } else {
        p.fillPath(shape, AppTheme::of(this).surfaceContainerHigh);
    }

    const QColor white = AppColors::onPrimaryFill(this);
    if (loading_) {
        const QRectF s(r.center().x() - kSpinnerSize / 2.0, r.center().y() - kSpinnerSize / 2.0, kSpinnerSize,
                       kSpinnerSize);
        QPen pen(white, 2);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        const qreal start = spin_->currentValue().toReal();
        p.drawArc(s.adjusted(1, 1, -1, -1), int(-start * 16), int(270 * 16));
        return;
    }

    const QFontMetricsF fm(font());
    const qreal labelW = fm.horizontalAdvance(text());
    const qreal contentW = labelW + (glyph_.isEmpty() ? 0 : kIconSize + kIconGap);
    qreal x = r.center().x() - contentW / 2;
    p.setPen(white);
    if (!glyph_.isEmpty()) {
        p.setFont(AppFonts::icons(kIconSize));
        p.drawText(QRectF(x, r.center().y() - kIconSize / 2.0, kIconSize, kIconSize), Qt::AlignCenter, glyph_);
        x += kIconSize + kIconGap;
    }
    p.setFont(font());
    p.drawText(QRectF(x, r.top(), labelW + 1, r.height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}
