/*
 * Shows transient notices as cards stacked down the right of a window. ToastNotifier holds one
 * process-wide list of messages, emits changed on each add and removal, and drops each message
 * after the lifetime. Every ToastLayer listens to it, lays the cards out from that list and paints
 * them. A ToastProvider wraps one child and keeps its layer over the window, raising it again when
 * the window gains children. ClearOfWatcher makes cards move below registered widgets, and where
 * several layers share a parent only the newest visible one paints.
 */
#include "design/widgets/toast.h"

#include "design/theme/app_theme.h"
#include "design/tokens/app_colors.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/app_icons.h"
#include "design/tokens/shell_palette.h"
#include "design/widgets/box_shadow.h"
#include "utils/clock.h"
#include "utils/single_shot.h"

#include <QChildEvent>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace {
// Shared by all pending timers; setLifetimeForTests changes it for messages shown afterwards.
std::chrono::milliseconds lifetime = ToastNotifier::kLifetime;

struct TypeLook {
    QColor card;
    char16_t icon;
    QColor content;
};

TypeLook toastLookOf(ToastType type, const ShellPalette::ToastStyle &style) {
    switch (type) {
        case ToastType::success:
            return {style.successFill, AppIcons::kCheckCircle, style.onFill};
        case ToastType::error:
            return {style.errorFill, AppIcons::kErrorSign, style.onFill};
        case ToastType::info:
            break;
    }
    // Info breaks out of the switch to this look, which has a content colour of its own.
    return {style.infoFill, AppIcons::kInfoSign, style.onInfo};
}

QList<BoxShadow> cardShadow(const ShellPalette::ToastStyle &style) {
    return {{style.shadow, QPointF(0, style.shadowDrop), style.shadowBlur, 0}};
}

ShellPalette::ToastStyle toastStyleOf(const QWidget *widget) {
    return ShellPalette::ToastStyle::of(AppTheme::brightnessOf(widget));
}
}  // namespace

ToastNotifier &ToastNotifier::instance() {
    // Created on first use and never deleted.
    static ToastNotifier *notifier = new ToastNotifier();
    return *notifier;
}

void ToastNotifier::setLifetimeForTests(std::chrono::milliseconds value) {
    lifetime = value;
}

void ToastNotifier::show(const QString &message, ToastType type) {
    const ToastMessage toast{message, type, Clock::nowLocal(), nextSequence_++};
    QList<ToastMessage> next = state_;
    next.append(toast);
    state_ = next;
    Q_EMIT changed();
    // Each timer keeps its message's sequence and the generation at showing; once resetForTests
    // bumps the generation, older timers do nothing.
    const quint64 sequence = toast.sequence, generation = generation_;
    const auto expire = [this, sequence, generation] {
        if (generation == generation_) remove(sequence);
    };
    SingleShot::start(lifetime, this, expire);
}

void ToastNotifier::remove(quint64 sequence) {
    QList<ToastMessage> next;
    for (const ToastMessage &t : std::as_const(state_)) {
        if (t.sequence != sequence) next.append(t);
    }
    // An unknown or already removed sequence leaves the list alone and emits nothing.
    if (next.size() == state_.size()) return;
    state_ = next;
    Q_EMIT changed();
}

void ToastNotifier::resetForTests() {
    ++generation_;
    state_.clear();
    Q_EMIT changed();
}

ToastProvider::ToastProvider(QWidget *child, QWidget *parent) : QWidget(parent), child_(child) {
    // The child becomes the provider's own and is sized to fill it on every resize.
    if (child_) child_->setParent(this);
    layer_ = new ToastLayer(this);
    // syncLayer moves the layer to the window and places it over this provider.
    syncLayer();
}

ToastProvider::~ToastProvider() {
    // The layer may live in the window, which outlasts this provider.
    if (layer_ && layer_->parentWidget() != this) delete layer_.data();
}

bool ToastProvider::event(QEvent *event) {
    // The base handles the event first; the layer then follows the provider's new size, place,
    // visibility or parent.
    const bool handled = QWidget::event(event);
    switch (event->type()) {
        case QEvent::Resize:
            if (child_) child_->setGeometry(rect());
            syncLayer();
            break;
        case QEvent::Move:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ParentChange:
            syncLayer();
            break;
        default:
            break;
    }
    return handled;
}

bool ToastProvider::eventFilter(QObject *watched, QEvent *event) {
    if (watched == watchedWindow_) {
        // A dialog added to the window is raised as it opens: the toasts go back over it after that.
        if (event->type() == QEvent::ChildAdded && static_cast<QChildEvent *>(event)->child() != layer_.data())
            QTimer::singleShot(0, this, &ToastProvider::syncLayer);
        else if (event->type() == QEvent::Resize)  // a dialog holding this provider may move with it
            QTimer::singleShot(0, this, &ToastProvider::syncLayer);
    }
    return QWidget::eventFilter(watched, event);
}

void ToastProvider::syncLayer() {
    if (!layer_) return;
    QWidget *top = window();
    if (top != watchedWindow_) {
        if (watchedWindow_) watchedWindow_->removeEventFilter(this);
        // A provider that is itself the top widget hosts the layer and needs no window filter.
        watchedWindow_ = top == this ? nullptr : top;
        if (watchedWindow_) watchedWindow_->installEventFilter(this);
    }
    QWidget *host = top == this ? this : top;
    if (layer_->parentWidget() != host) layer_->setParent(host);
    // The layer covers exactly the provider's area, mapped into the host's coordinates.
    layer_->setGeometry(QRect(host == this ? QPoint() : mapTo(host, QPoint()), size()));
    layer_->setVisible(isVisible());
    // Raised each time so the cards stay above siblings created since.
    layer_->raise();
}

namespace {
// Grows with each layer created; the highest visible rank under a parent wins.
quint64 nextToastLayerRank = 0;

// The widgets toasts stand clear of; a change of where one shows moves the cards of its window.
class ClearOfWatcher : public QObject {
public:
    static ClearOfWatcher &instance() {
        static ClearOfWatcher watcher;
        return watcher;
    }
    void watch(QWidget *widget) {
        // Drops entries whose widget has been destroyed before the duplicate check.
        widgets_.removeAll(nullptr);
        if (widgets_.contains(widget)) return;
        widgets_.append(widget);
        widget->installEventFilter(this);
    }
    QList<QWidget *> shownIn(const QWidget *window) const {
        QList<QWidget *> out;
        for (const QPointer<QWidget> &widget : widgets_) {
            if (widget && widget->isVisible() && widget->window() == window) out << widget;
        }
        return out;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        switch (event->type()) {
            case QEvent::Show:
            case QEvent::Hide:
            case QEvent::Move:
            case QEvent::Resize: {
                QWidget *window = static_cast<QWidget *>(watched)->window();
                // Every layer in the watched widget's window recomputes its cards.
                for (ToastLayer *layer : window->findChildren<ToastLayer *>()) layer->refresh();
                break;
            }
            default:
                break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QList<QPointer<QWidget>> widgets_;
};
}  // namespace

ToastLayer::ToastLayer(QWidget *parent) : QWidget(parent), rank_(++nextToastLayerRank) {
    // Clicks pass through to the widgets below, and no background is filled, so the view shows
    // between cards.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    connect(&ToastNotifier::instance(), &ToastNotifier::changed, this, [this] {
        // Raised on every change so the cards are drawn above widgets added meanwhile.
        raise();
        refresh();
    });
}

void ToastLayer::standClearOf(QWidget *widget) {
    if (widget) ClearOfWatcher::instance().watch(widget);
}

void ToastLayer::refresh() {
    // Only where cards were or are now: the view under the layer keeps the rest.
    const QRegion shown = cardsArea();
    update(shown | painted_);
    // painted_ then records the new area for the next refresh and for the quick check in
    // paintEvent.
    painted_ = shown;
}

QList<QRect> ToastLayer::clearOf() const {
    QList<QRect> out;
    const QWidget *top = window();
    const QPoint origin = mapTo(top, QPoint());
    for (const QWidget *widget : ClearOfWatcher::instance().shownIn(top))
        out << QRect(widget->mapTo(top, QPoint()) - origin, widget->size());
    return out;
}

QRegion ToastLayer::cardsArea() const {
    // Each card's area grows by the shadow's reach plus 1 px, so repaints cover its soft edge.
    const QMargins shadow = BoxShadows::extent(cardShadow(toastStyleOf(this))).toMargins() + QMargins(1, 1, 1, 1);
    QRegion area;
    for (const Card &card : layoutCards()) area |= card.rect.marginsAdded(shadow);
    return area;
}

void ToastLayer::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // A resize repaints the whole layer, so only the record of what the cards cover is renewed.
    painted_ = cardsArea();
}

bool ToastLayer::isOutranked() const {
    if (!parentWidget()) return false;
    const auto layers = parentWidget()->findChildren<ToastLayer *>(Qt::FindDirectChildrenOnly);
    // A newer layer that is visible takes over painting under the same parent.
    return std::any_of(layers.begin(), layers.end(),
                       [this](const ToastLayer *other) { return other->rank_ > rank_ && other->isVisible(); });
}

void ToastLayer::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    // A layer this one outranked draws again.
    if (parentWidget()) {
        for (ToastLayer *other : parentWidget()->findChildren<ToastLayer *>(Qt::FindDirectChildrenOnly))
            if (other != this) other->update();
    }
}

QList<ToastLayer::Card> ToastLayer::layoutCards() const {
    const ShellPalette::ToastStyle style = toastStyleOf(this);
    const QFont font = AppFonts::ui(style.textSize);
    const QFontMetricsF fm(font);
    // A long message widens its card up to the room left of the column's right edge, then wraps.
    const qreal maxText = std::max<qreal>(style.minTextWidth, width() - ToastProvider::kRight - ToastProvider::kRight -
                                                                  2 * style.paddingH - style.iconSize - style.iconGap);
    const QList<QRect> clear = clearOf();
    QList<Card> cards;
    int top = ToastProvider::kTop;
    for (const ToastMessage &toast : ToastNotifier::instance().state()) {
        QStringList lines;
        qreal textW = 0;
        QTextLayout layout(toast.message, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(maxText);
            lines << toast.message.mid(line.textStart(), line.textLength());
            textW = std::max(textW, line.naturalTextWidth());
        }
        layout.endLayout();
        // An empty message still gets one blank line.
        if (lines.isEmpty()) lines << QString();
        const qreal contentH = std::max<qreal>(style.iconSize, lines.size() * fm.height());
        // Sized by the widest wrapped line, so a short message gets a narrow card.
        const int cardWidth = int(std::ceil(2 * style.paddingH + style.iconSize + style.iconGap + textW));
        const int cardHeight = int(std::ceil(2 * style.paddingV + contentH));
        // Right-aligned against the kRight margin, starting at the running top.
        QRect rect(width() - ToastProvider::kRight - cardWidth, top, cardWidth, cardHeight);
        // Repeats until no clear-of rect overlaps, since moving below one may land the card on
        // another.
        for (bool moved = true; moved;) {
            moved = false;
            for (const QRect &button : clear) {
                if (!rect.intersects(button)) continue;
                // QRect's bottom is inclusive, hence the +1 before the gap.
                rect.moveTop(button.bottom() + 1 + ToastProvider::kGap);
                moved = true;
            }
        }
        cards.append({rect, lines});
        // The next card starts below this one, even after it was pushed down.
        top = rect.bottom() + 1 + ToastProvider::kGap;
    }
    return cards;
}

QList<QRect> ToastLayer::cardRects() const {
    QList<QRect> rects;
    for (const Card &c : layoutCards()) rects << c.rect;
    return rects;
}

void ToastLayer::paintEvent(QPaintEvent *event) {
    const QList<ToastMessage> &toasts = ToastNotifier::instance().state();
    // The layer spans the window: most repaints under it touch no card.
    if (toasts.isEmpty() || !event->region().intersects(painted_) || isOutranked()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QList<Card> cards = layoutCards();
    const ShellPalette::ToastStyle style = toastStyleOf(this);
    const QFont font = AppFonts::ui(style.textSize);
    const QFontMetricsF fm(font);
    const qreal icon = style.iconSize;
    // Cards are built from the same list in order, so index i pairs each card with its message.
    for (int i = 0; i < cards.size() && i < toasts.size(); ++i) {
        const Card &card = cards[i];
        const TypeLook look = toastLookOf(toasts[i].type, style);
        const QRectF box(card.rect);
        BoxShadows::paint(painter, box, style.radius, cardShadow(style));
        QPainterPath path;
        path.addRoundedRect(box, style.radius, style.radius);
        painter.fillPath(path, look.card);
        painter.setPen(look.content);
        // The same content height as in layoutCards, so the icon and the lines are centred in it.
        const qreal contentH = std::max<qreal>(icon, card.lines.size() * fm.height());
        const qreal top = box.top() + style.paddingV;
        painter.setFont(AppFonts::icons(icon));
        painter.drawText(QRectF(box.left() + style.paddingH, top + (contentH - icon) / 2, icon, icon), Qt::AlignCenter,
                         QString(QChar(look.icon)));
        painter.setFont(font);
        // E.g. a 20 px icon with one 16 px line starts the text 2 px lower than the icon.
        qreal lineTop = top + (contentH - card.lines.size() * fm.height()) / 2;
        const qreal textLeft = box.left() + style.paddingH + icon + style.iconGap;
        for (const QString &line : card.lines) {
            // Lines are placed by baseline: the line's top plus the font's ascent.
            painter.drawText(QPointF(textLeft, lineTop + fm.ascent()), line);
            lineTop += fm.height();
        }
    }
}
