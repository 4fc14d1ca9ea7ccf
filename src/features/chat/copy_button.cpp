/*
 * A square copy icon that emits tapped when clicked and then shows a short-lived label beside it.
 * The label is a child of the top-level window rather than of the button, so it can sit outside
 * the button's bounds; label_ tracks the label, and a single-shot timer deletes it after
 * feedbackMs. Sizes come from the light style for both themes, while colours are looked up from
 * the current brightness on every paint. The tooltip is moved to sit above the button instead of
 * under the pointer.
 */
#include "features/chat/copy_button.h"

#include "design/theme/app_theme.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/app_icons.h"
#include "design/tokens/chat_palette.h"
#include "design/widgets/focus_ring.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolTip>
#include <cmath>

namespace {

// Passes mouse events through, so it never blocks clicks on whatever lies beneath it. Its size is
// fixed once, at construction.
class CopiedLabel : public QWidget {
public:
    explicit CopiedLabel(QWidget *parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        const auto s = ChatPalette::copyButton(Brightness::light);  // the sizes: one for both
        const QFontMetricsF fm(AppFonts::ui(s.labelFontSize));
        // Width is the text advance rounded up plus padding on both sides; height comes from the
        // style.
        resize(int(std::ceil(fm.horizontalAdvance(text()))) + 2 * s.labelPaddingH, s.labelHeight);
    }
    static QString text() { return QStringLiteral("已复制"); }

protected:
    void paintEvent(QPaintEvent *) override {
        const ChatPalette::CopyButtonStyle s = ChatPalette::copyButton(AppTheme::brightnessOf(this));
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), s.labelRadius, s.labelRadius);
        p.fillPath(path, s.labelFill);
        p.setPen(s.labelText);
        p.setFont(AppFonts::ui(s.labelFontSize));
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

constexpr int kCopyIcon = 57804;

}  // namespace

CopyButton::CopyButton(QWidget *parent) : QAbstractButton(parent) {
    const int size = ChatPalette::copyButton(Brightness::light).size;  // the sizes: one for both
    setFixedSize(size, size);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setToolTip(QStringLiteral("复制"));
    FocusRing::install(this);
    // A click first emits tapped and then shows the feedback label.
    connect(this, &QAbstractButton::clicked, this, [this] {
        Q_EMIT tapped();
        showFeedback();
    });
}

CopyButton::~CopyButton() {
    // The label belongs to the window, not to the button, so it would outlive the button unless
    // its deletion is scheduled here.
    if (label_) label_->deleteLater();
}

void CopyButton::showFeedback() {
    QWidget *root = window();
    // The label's position comes from the button's place in the window, so there is no label
    // without a window or while the button is hidden.
    if (!root || !isVisible()) return;
    // A second tap replaces the earlier label instead of stacking a new one on it.
    if (label_) label_->deleteLater();
    auto *label = new CopiedLabel(root);
    const auto s = ChatPalette::copyButton(AppTheme::brightnessOf(this));
    const QPoint topLeft = mapTo(root, QPoint(0, 0));
    // The label sits labelGap to the right of the button, centred on it vertically. Example: a 28
    // px button and a 22 px label give a y offset of 3.
    label->move(topLeft.x() + width() + s.labelGap, topLeft.y() + (height() - s.labelHeight) / 2);
    label->show();
    label->raise();
    label_ = label;
    QPointer<QWidget> shown = label;
    // The timer uses the label as its context, so it does not fire if the label goes first. It
    // clears label_ only while the button still exists and still points to this label, so an older
    // timer cannot clear a newer label.
    QTimer::singleShot(feedbackMs, label, [this, shown, self = QPointer<CopyButton>(this)] {
        if (!shown) return;
        if (self && label_ == shown) label_ = nullptr;
        shown->deleteLater();
    });
}

QSize CopyButton::sizeHint() const {
    const int size = ChatPalette::copyButton(AppTheme::brightnessOf(this)).size;
    return {size, size};
}

bool CopyButton::event(QEvent *event) {
    if (event->type() == QEvent::ToolTip) {
        // Above the button rather than under the pointer.
        const auto s = ChatPalette::copyButton(AppTheme::brightnessOf(this));
        const QFontMetrics fm(QToolTip::font());
        // The tip height is estimated as the tooltip font's line height plus vertical padding, and
        // the tip is placed that height plus tipGap above the top-left corner. Returning true
        // skips the default placement.
        const int tipHeight = fm.height() + s.tipPaddingV;
        QToolTip::showText(mapToGlobal(QPoint(0, -tipHeight - s.tipGap)), toolTip(), this);
        return true;
    }
    // Hover fill depends on underMouse(), so entering or leaving the button forces a repaint.
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave) update();
    return QAbstractButton::event(event);
}

void CopyButton::paintEvent(QPaintEvent *) {
    const ChatPalette::CopyButtonStyle s = ChatPalette::copyButton(AppTheme::brightnessOf(this));
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (underMouse()) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), s.hoverRadius, s.hoverRadius);
        p.fillPath(path, s.hoverFill);
    }
    p.setPen(s.icon);
    p.setFont(AppFonts::icons(s.iconSize));
    p.drawText(rect(), Qt::AlignCenter, AppIcons::glyph(kCopyIcon));
    // The focus ring uses the same corner radius as the hover fill.
    if (FocusRing::shows(this)) FocusRing::paint(p, QRectF(rect()), s.hoverRadius, this);
}
