/*
 * Builds the small shared parts of the credit screens (chips, pills, dividers, text, empty and
 * loading boxes, a thin scroll bar and the list views that carry it) and the pull-to-refresh
 * gesture. PullToRefresh filters the viewport's input events and adds up upward wheel turns, or
 * watches a downward drag, that begins at the list's top. Either gesture calls trigger(), which
 * starts one run() coroutine; refreshing_ blocks further starts until that run ends. The
 * refreshingChanged signal shows and hides the spinner over the viewport's top edge. Most colours
 * come from CreditPalette styles looked up by the widget's brightness when it paints.
 */
#include "features/credit/pages/credit_widgets.h"

#include "design/theme/app_theme.h"
#include "design/tokens/app_colors.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/credit_palette.h"
#include "design/widgets/arc_spinner.h"
#include "design/widgets/styled_text.h"
#include "utils/async.h"
#include "utils/coro_guard.h"
#include "utils/coro_quietly.h"

#include <QAbstractScrollArea>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QVBoxLayout>
#include <QWheelEvent>

// ---- chips ----

StyledButton *creditChip(const QString &text, QWidget *parent, int height) {
    auto *chip = new StyledButton(CreditPalette::chip(height), text, parent);
    chip->setCheckedByOwner(true);
    return chip;
}

// ---- CreditPill ----

CreditPill::CreditPill(const QString &glyph, const QString &text, ColorToken fill, ColorToken ink, QWidget *parent,
                       qreal textSize)
    : QWidget(parent), glyph_(glyph), text_(text), fill_(std::move(fill)), ink_(std::move(ink)), textSize_(textSize) {
    // The fixed size policy keeps the pill at its sizeHint width, so it never stretches to fill a
    // layout row.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void CreditPill::setText(const QString &text) {
    text_ = text;
    // The width depends on the text, so the layout must ask for sizeHint again; update() alone
    // would repaint the new text inside the old width.
    updateGeometry();
    update();
}

void CreditPill::setColours(ColorToken fill, ColorToken ink) {
    fill_ = std::move(fill);
    ink_ = std::move(ink);
    update();
}

QSize CreditPill::sizeHint() const {
    constexpr CreditPalette::PillStyle s = CreditPalette::PillStyle::of();
    const QFontMetrics fm(AppFonts::ui(textSize_, s.textWeight));
    // Width is the text advance plus padH on both sides, plus a square glyph slot one text size
    // wide and glyphGap when a glyph is set. For example, text 40 px wide with padH 8, textSize 12
    // and glyphGap 4 gives 40 + 16 + 12 + 4 = 72.
    int w = fm.horizontalAdvance(text_) + 2 * s.padH;
    if (!glyph_.isEmpty()) w += int(textSize_) + s.glyphGap;
    return {w, int(textSize_ * s.heightFactor)};
}

void CreditPill::paintEvent(QPaintEvent *) {
    constexpr CreditPalette::PillStyle s = CreditPalette::PillStyle::of();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill_(this));
    // A radius of half the height makes both ends fully round, whatever width the text gives.
    p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    p.setPen(ink_(this));
    int x = s.padH;
    if (!glyph_.isEmpty()) {
        p.setFont(AppFonts::icons(textSize_));
        p.drawText(QRect(x, 0, int(textSize_), height()), Qt::AlignCenter, glyph_);
        x += int(textSize_) + s.glyphGap;
    }
    p.setFont(AppFonts::ui(textSize_, s.textWeight));
    // The text starts after the glyph slot, or at padH when there is no glyph, and stops textRight
    // short of the right edge.
    p.drawText(QRect(x, 0, width() - x - s.textRight, height()), Qt::AlignVCenter | Qt::AlignLeft, text_);
}

// ---- CreditDivider ----

CreditDivider::CreditDivider(QWidget *parent, bool vertical) : QWidget(parent), vertical_(vertical) {
    // Thickness is read once, at construction; the colour is looked up again on every paint.
    const int thickness = CreditPalette::DividerStyle::of(AppTheme::brightnessOf(this)).thickness;
    if (vertical)
        setFixedWidth(thickness);
    else
        setFixedHeight(thickness);
}

void CreditDivider::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), CreditPalette::DividerStyle::of(AppTheme::brightnessOf(this)).colour);
}

// ---- states ----

StyledText *creditText(const QString &text, qreal size, int weight, ColorToken colour, QWidget *parent) {
    return new StyledText(text, AppFonts::ui(size, weight), std::move(colour), parent);
}

QWidget *creditEmptyState(const QString &glyph, ColorToken glyphColour, const QStringList &lines, QWidget *parent) {
    auto *box = new QWidget(parent);
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(16, 24, 16, 24);
    col->setSpacing(8);
    col->addStretch(1);
    auto *icon = new IconView(glyph, 44, std::move(glyphColour), box);
    col->addWidget(icon, 0, Qt::AlignHCenter);
    for (int i = 0; i < lines.size(); ++i) {
        // The first line is the headline in body size, medium weight and the secondary colour;
        // every later line is caption size, regular weight and tertiary.
        auto *t = creditText(lines[i], i == 0 ? AppFonts::Size::body : AppFonts::Size::caption,
                             i == 0 ? AppFonts::kMedium : AppFonts::kRegular,
                             i == 0 ? tokenOf(AppColors::textSecondary) : tokenOf(AppColors::textTertiary), box);
        t->setAlignment(Qt::AlignCenter);
        t->setWrap(true);
        col->addWidget(t);
    }
    // Equal stretches above and below centre the icon and the lines vertically.
    col->addStretch(1);
    return box;
}

QWidget *creditLoadingState(QWidget *parent) {
    auto *box = new QWidget(parent);
    auto *col = new QVBoxLayout(box);
    col->addStretch(1);
    col->addWidget(new ArcSpinner(28, fixedColor(CreditPalette::brand()), ArcStroke::scaled(28), box), 0,
                   Qt::AlignHCenter);
    col->addStretch(1);
    return box;
}

// ---- CreditScrollBar ----

CreditScrollBar::CreditScrollBar(QWidget *parent) : QScrollBar(Qt::Vertical, parent) {
    // WA_Hover makes Qt repaint on enter and leave, so the handle's hover colour shows without a
    // separate update.
    setAttribute(Qt::WA_Hover);
    setFixedWidth(kWidth);
}

void CreditScrollBar::enterEvent(QEnterEvent *event) {
    hovered_ = true;
    update();
    QScrollBar::enterEvent(event);
}

void CreditScrollBar::leaveEvent(QEvent *event) {
    hovered_ = false;
    update();
    QScrollBar::leaveEvent(event);
}

void CreditScrollBar::paintEvent(QPaintEvent *) {
    // When there is nothing to scroll, no handle is drawn and the bar stays blank.
    if (maximum() <= minimum()) return;
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    const QRect groove = style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarGroove, this);
    const QRect slider = style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const CreditPalette::ScrollBarStyle s = CreditPalette::ScrollBarStyle::of(AppTheme::brightnessOf(this));
    // The hover colour also holds while the handle is being dragged, even if the pointer leaves
    // the bar.
    p.setBrush(hovered_ || isSliderDown() ? s.handleHover : s.handle);
    const qreal handleWidth = width() - 2 * s.inset;
    // The handle is inset by s.inset on both sides and clipped to the groove's vertical span.
    const QRectF handle = QRectF(s.inset, slider.top(), handleWidth, slider.height())
                              .intersected(QRectF(0, groove.top(), width(), groove.height()));
    // A radius of half the handle width gives it round caps.
    p.drawRoundedRect(handle, handleWidth / 2, handleWidth / 2);
}

void useCreditScrollBar(QAbstractScrollArea *area) {
    // The area takes the new bar as its own and replaces its previous vertical bar.
    area->setVerticalScrollBar(new CreditScrollBar(area));
}

QListView *creditListView(const QString &objectName, QWidget *parent) {
    auto *list = new QListView(parent);
    useCreditScrollBar(list);
    list->setObjectName(objectName);
    list->setFrameShape(QFrame::NoFrame);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setAutoFillBackground(false);
    // Both the list and its viewport stay unfilled, so the ground under the list shows through.
    list->viewport()->setAutoFillBackground(false);
    return list;
}

// ---- PullToRefresh ----

PullToRefresh::PullToRefresh(QAbstractScrollArea *area, std::function<QCoro::Task<>()> refresh)
    : QObject(area), area_(area), refresh_(std::move(refresh)) {
    // Wheel and mouse events arrive at the viewport, not at the scroll area, so the filter goes
    // there.
    area->viewport()->installEventFilter(this);
    indicator_ = new ArcSpinner(kIndicatorSize, fixedColor(CreditPalette::brand()), ArcStroke::scaled(kIndicatorSize),
                                area->viewport());
    indicator_->setObjectName(QStringLiteral("PullRefreshIndicator"));
    indicator_->hide();
    connect(this, &PullToRefresh::refreshingChanged, this, [this](bool refreshing) {
        if (refreshing) {
            const QWidget *viewport = area_->viewport();
            // The spinner is placed again at each start, so it stays centred if the viewport's
            // width changed since the last refresh.
            indicator_->setGeometry((viewport->width() - kIndicatorSize) / 2, kIndicatorTop, kIndicatorSize,
                                    kIndicatorSize);
            indicator_->raise();
        }
        indicator_->setVisible(refreshing);
    });
}

void PullToRefresh::trigger() {
    // A trigger while a refresh runs, or when no callback was given, does nothing.
    if (refreshing_ || !refresh_) return;
    detach(run());
}

QCoro::Task<> PullToRefresh::run() {
    CoroGuard guard(this);
    refreshing_ = true;
    Q_EMIT refreshingChanged(true);
    // A local copy keeps the running callback alive even if refresh_ is reassigned during the
    // await.
    const auto refresh = refresh_;
    // A refresh that a newer load replaced still ends this pull.
    co_await guard(quietly(refresh()));
    refreshing_ = false;
    // Resetting the wheel count drops turns made during the refresh, so they cannot start another
    // refresh right after this one ends.
    wheel_ = 0;
    Q_EMIT refreshingChanged(false);
}

bool PullToRefresh::eventFilter(QObject *watched, QEvent *event) {
    // Asked only for input events: the viewport also reports events while the area is being
    // destroyed, when it is no longer a scroll area.
    const auto atTop = [this] { return area_->verticalScrollBar()->value() <= area_->verticalScrollBar()->minimum(); };
    switch (event->type()) {
        case QEvent::Wheel: {
            const int dy = static_cast<QWheelEvent *>(event)->angleDelta().y();
            if (dy > 0 && atTop()) {
                // Upward turns add up only while the list is at its top. With the usual 120 per
                // notch, 120 then 120 reaches 240 and triggers. A downward turn, or any turn away
                // from the top, resets the count.
                wheel_ += dy;
                if (wheel_ >= kWheelThreshold) {
                    wheel_ = 0;
                    trigger();
                }
            } else {
                wheel_ = 0;
            }
            break;
        }
        case QEvent::MouseButtonPress:
            // A drag counts only when the press lands while the list is at its top; -1 means no
            // drag is being watched.
            dragStartY_ = atTop() ? int(static_cast<QMouseEvent *>(event)->position().y()) : -1;
            break;
        case QEvent::MouseMove:
            if (dragStartY_ >= 0 && static_cast<QMouseEvent *>(event)->position().y() - dragStartY_ >= kDragThreshold) {
                // Clearing the start first means one drag triggers at most once, however far it
                // goes.
                dragStartY_ = -1;
                trigger();
            }
            break;
        case QEvent::MouseButtonRelease:
            dragStartY_ = -1;
            break;
        default:
            break;
    }
    // The event is never consumed, so the list still scrolls and handles clicks as usual.
    return QObject::eventFilter(watched, event);
}
