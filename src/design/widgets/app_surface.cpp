/*
 * Paints a rounded box and eases its padding, fill, border and shadows from a starting look to a
 * target look. A single QVariantAnimation runs linearly from 0 to 1. Each of its values calls
 * applyFrame, which pushes the interpolated padding into the layout and the shadows into the
 * effect, then repaints. setPadding and palette changes first save what is shown now as the
 * starting state, so a change during an animation continues from the current frame instead of
 * jumping back. While the widget is hidden, targets are taken at once.
 */
#include "design/widgets/app_surface.h"

#include "design/tokens/app_colors.h"
#include "design/widgets/box_shadow.h"
#include "design/widgets/padding_layout.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace {
qreal lerp(qreal a, qreal b, qreal t) {
    return a + (b - a) * t;
}
QColor lerp(const QColor &a, const QColor &b, qreal t) {
    return QColor::fromRgbF(lerp(a.redF(), b.redF(), t), lerp(a.greenF(), b.greenF(), t), lerp(a.blueF(), b.blueF(), t),
                            lerp(a.alphaF(), b.alphaF(), t));
}
QMarginsF lerp(const QMarginsF &a, const QMarginsF &b, qreal t) {
    return QMarginsF(lerp(a.left(), b.left(), t), lerp(a.top(), b.top(), t), lerp(a.right(), b.right(), t),
                     lerp(a.bottom(), b.bottom(), t));
}
// A stopped or finished animation counts as fully progressed, so with no animation running the
// shown values equal the targets.
qreal progressOf(const QVariantAnimation *a) {
    return a->state() == QAbstractAnimation::Running ? a->currentValue().toReal() : 1.0;
}
}  // namespace

AppSurface::AppSurface(QWidget *body, const QMarginsF &padding, AppSurfaceType type, std::optional<qreal> radius,
                       QWidget *parent)
    : QWidget(parent),
      body_(body),
      type_(type),
      radius_(radius.value_or(kDefaultRadius)),
      layout_(new PaddingLayout(this)),
      shadow_(new BoxShadowEffect(this)),
      anim_(new QVariantAnimation(this)),
      fromPadding_(padding),
      targetPadding_(padding) {
    layout_->setPadding(padding);
    if (body_) layout_->addWidget(body_);
    shadow_->setRadius(radius_);
    // The effect draws the shadows outside the widget's rectangle and the box inside it.
    setGraphicsEffect(shadow_);
    anim_->setDuration(kAnimationMs);
    anim_->setStartValue(0.0);
    anim_->setEndValue(1.0);
    anim_->setEasingCurve(QEasingCurve::Linear);
    // Every animation value, including the first one after start(), moves the layout and shadows
    // to that frame.
    connect(anim_, &QVariantAnimation::valueChanged, this, [this] { applyFrame(); });
    // The starting and target looks are equal, so the first paint shows the theme's look without
    // animating.
    fromLook_ = toLook_ = targetLook();
    shadow_->setShadows(toLook_.shadows);
}

AppSurface::Look AppSurface::targetLook() const {
    return {AppTheme::of(this).surface, AppColors::borderSubtle(this), AppElevation::cardOf(this)};
}

AppSurface::Look AppSurface::shownLook() const {
    const qreal progress = progressOf(anim_);
    Look look{lerp(fromLook_.fill, toLook_.fill, progress), lerp(fromLook_.border, toLook_.border, progress),
              toLook_.shadows};
    // Shadows are blended pair by pair only when both lists have the same length; otherwise they
    // switch to the target list at once, while the fill and border still blend.
    if (fromLook_.shadows.size() == toLook_.shadows.size()) {
        for (int i = 0; i < look.shadows.size(); ++i) {
            const BoxShadow &fromShadow = fromLook_.shadows[i], &toShadow = toLook_.shadows[i];
            look.shadows[i] = {lerp(fromShadow.color, toShadow.color, progress),
                               QPointF(lerp(fromShadow.offset.x(), toShadow.offset.x(), progress),
                                       lerp(fromShadow.offset.y(), toShadow.offset.y(), progress)),
                               lerp(fromShadow.blurRadius, toShadow.blurRadius, progress),
                               lerp(fromShadow.spreadRadius, toShadow.spreadRadius, progress)};
        }
    }
    return look;
}

QMarginsF AppSurface::shownPadding() const {
    // Example: a left padding going from 10 to 20 at progress 0.4 shows 14.
    return lerp(fromPadding_, targetPadding_, progressOf(anim_));
}
QColor AppSurface::shownFill() const {
    return shownLook().fill;
}
QColor AppSurface::shownBorder() const {
    return shownLook().border;
}

void AppSurface::startAnimation() {
    if (!isVisible()) {
        // Nothing on screen to move from: take the new values at once.
        anim_->stop();
        // Setting the starting values to the targets makes every later progress value give the
        // target, whatever the animation's state.
        fromPadding_ = targetPadding_;
        fromLook_ = toLook_;
        applyFrame();
        return;
    }
    // Stopping first makes start() begin again from 0, which matches the starting values just
    // saved.
    anim_->stop();
    anim_->start();
}

void AppSurface::setPadding(const QMarginsF &padding) {
    // An unchanged target neither restarts nor disturbs a running animation.
    if (padding == targetPadding_) return;
    // The snapshot must be taken before the targets change, because shownPadding and shownLook
    // blend towards the current targets.
    fromPadding_ = shownPadding();
    fromLook_ = shownLook();
    targetPadding_ = padding;
    startAnimation();
}

void AppSurface::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    // Only palette changes make the surface read the theme again.
    if (event->type() != QEvent::PaletteChange) return;
    const Look next = targetLook();
    if (next.fill == toLook_.fill && next.border == toLook_.border && next.shadows == toLook_.shadows) return;
    // Padding is saved too, because restarting sets progress back to 0, and a padding animation
    // already running would otherwise jump back to its old start.
    fromPadding_ = shownPadding();
    fromLook_ = shownLook();
    toLook_ = next;
    startAnimation();
}

void AppSurface::applyFrame() {
    layout_->setPadding(shownPadding());
    shadow_->setShadows(shownLook().shadows);
    update();
}

void AppSurface::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Look look = shownLook();
    // A half-pixel inset puts the 1 px pen on pixel centres, so the border stays crisp and inside
    // the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, radius_, radius_);
    painter.fillPath(path, look.fill);
    painter.setPen(QPen(look.border, 1));
    painter.drawPath(path);
}

AppCard::AppCard(QWidget *body, QWidget *parent)
    : AppSurface(body, QMarginsF(kPadding, kPadding, kPadding, kPadding), AppSurfaceType::base, std::nullopt, parent) {}
