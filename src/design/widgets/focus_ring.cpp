/*
 * Tracks, per control, whether its focus came from the keyboard, and draws the ring in two shapes.
 * A FocusRing child filters the control's events and flips visible_. shows() joins that flag with
 * the control's current focus. Each change updates the control, and a scroll area's viewport too.
 */
#include "design/widgets/focus_ring.h"

#include "design/theme/app_theme.h"
#include "design/tokens/control_palette.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QWidget>

// Parented to the control, the ring is deleted along with it.
FocusRing::FocusRing(QWidget *control) : QObject(control), control_(control) {
    control->installEventFilter(this);
}

void FocusRing::install(QWidget *control) {
    // A control gets at most one ring: a ring already present as a direct child is kept.
    if (control && !control->findChild<FocusRing *>(QString(), Qt::FindDirectChildrenOnly)) new FocusRing(control);
}

bool FocusRing::shows(const QWidget *control) {
    if (!control || !control->hasFocus()) return false;
    const auto *ring = control->findChild<FocusRing *>(QString(), Qt::FindDirectChildrenOnly);
    return ring && ring->visible_;
}

void FocusRing::setVisible(bool visible) {
    visible_ = visible;
    repaint();
}

void FocusRing::repaint() {
    control_->update();
    // A scrolled view paints in its viewport.
    if (auto *area = qobject_cast<QAbstractScrollArea *>(control_)) area->viewport()->update();
}

bool FocusRing::eventFilter(QObject *watched, QEvent *event) {
    if (watched != control_) return false;
    switch (event->type()) {
        case QEvent::FocusIn:
            switch (static_cast<QFocusEvent *>(event)->reason()) {
                case Qt::MouseFocusReason:
                    setVisible(false);
                    break;
                case Qt::ActiveWindowFocusReason:
                case Qt::PopupFocusReason:
                    // The focus given back as the window or a menu returns: shown as it was.
                    repaint();
                    break;
                default:
                    setVisible(true);
                    break;
            }
            break;
        // Losing focus leaves visible_ as it is, so focus that returns with the window shows the
        // ring as before. shows() is already false while the control lacks focus.
        case QEvent::FocusOut:
            repaint();
            break;
        case QEvent::MouseButtonPress:
            if (visible_) setVisible(false);
            break;
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent *>(event)->key();
            // A modifier key pressed alone does not show the ring.
            const bool modifier = key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt ||
                                  key == Qt::Key_Meta || key == Qt::Key_AltGr;
            if (!visible_ && !modifier && control_->hasFocus()) setVisible(true);
            break;
        }
        default:
            break;
    }
    // Every event still goes on to the control.
    return false;
}

void FocusRing::paint(QPainter &p, const QRectF &box, qreal radius, const QWidget *control) {
    const auto style = ControlPalette::FocusRingStyle::of(AppTheme::brightnessOf(control));
    // A radius of zero or less falls back to the style's radius.
    if (radius <= 0) radius = style.radius;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    const qreal w = style.width, iw = style.innerWidth;
    // With width 2, inner width 1 and radius 8, the ring is stroked 1 px in with radius 7. The
    // inner line is 2.5 px in with radius 5.5, so the curves stay concentric.
    const QRectF outer = box.adjusted(w / 2, w / 2, -w / 2, -w / 2);
    p.setPen(QPen(style.ring, w));
    p.drawRoundedRect(outer, qMax<qreal>(0, radius - w / 2), qMax<qreal>(0, radius - w / 2));
    const qreal in = w + iw / 2;
    const QRectF inner = box.adjusted(in, in, -in, -in);
    p.setPen(QPen(style.inner, iw));
    p.drawRoundedRect(inner, qMax<qreal>(0, radius - in), qMax<qreal>(0, radius - in));
    p.restore();
}

qreal FocusRing::outset() {
    const auto style = ControlPalette::FocusRingStyle::of(Brightness::light);  // sizes: one for both
    return style.gap + style.width;
}

void FocusRing::paintAround(QPainter &p, const QRectF &box, qreal radius, const QWidget *control) {
    const auto style = ControlPalette::FocusRingStyle::of(AppTheme::brightnessOf(control));
    // The stroke is centred gap + width/2 outside the box, so its outer edge lies at outset(). The
    // radius grows by the same amount to stay concentric.
    const qreal d = style.gap + style.width / 2;
    const QRectF ring = box.adjusted(-d, -d, d, d);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(style.ring, style.width));
    p.drawRoundedRect(ring, radius + d, radius + d);
    p.restore();
}
