/*
 * Paints the history page's cards through a delegate and turns presses into open or menu requests.
 * The delegate draws each row from the model's roles and asks the list for part rectangles, so
 * painting and hit-testing share one geometry. Rows the proxy marks as footers are drawn by
 * HistoryFooter instead, with a height chosen by their footer state. partAt maps a point to the
 * handle, the resume button or the body, and activate turns that part into a menu or open request.
 * A press also starts a single-shot long-press timer on the pressed index: moving more than 8
 * pixels stops it, and firing requests the menu and swallows the release that follows.
 */
#include "features/history/history_card_list.h"

#include "design/theme/app_theme.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/app_icons.h"
#include "design/tokens/history_palette.h"
#include "design/widgets/box_shadow.h"
#include "features/history/history_mode_tag.h"
#include "features/history/history_time.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>

namespace {

using HistoryCardStyle = HistoryPalette::HistoryCardStyle;

const QString kResume = QStringLiteral("继续对话");
const QString kPinned = QStringLiteral("置顶");

// Insets the row rectangle by insetH on the left and right and by insetV on the top and bottom;
// with insets of 12 and 6, a 400×80 row gives a 376×68 card starting at (12, 6).
QRectF cardOf(const QRect &rect, const HistoryCardStyle &s) {
    return QRectF(rect).adjusted(s.insetH, s.insetV, -s.insetH, -s.insetV);
}

// paint, sizeHint and tagRect all call this, so all three agree on whether a row has a time line;
// an empty text means a shorter row with its title line centred.
QString historyCardListTimeLine(const QModelIndex &index, const HistoryCardList *list) {
    return HistoryTime::pageText(index.data(HistoryListModel::TimeRole).toString(), list->now());
}

// The button's width is left padding, icon column, gap, label advance and right padding; with 12,
// 16, 4, a 56-pixel label and 12, it is 100.
int resumeWidth(const HistoryCardStyle &s) {
    return s.resumePadding + s.resumeIconWidth + s.resumeIconGap +
           QFontMetrics(AppFonts::ui(s.resumeSize, s.resumeWeight)).horizontalAdvance(kResume) + s.resumePadding;
}

class CardDelegate : public QStyledItemDelegate {
public:
    explicit CardDelegate(HistoryCardList *list) : QStyledItemDelegate(list), list_(list) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        const HistoryCardStyle style = HistoryCardStyle::of(AppTheme::brightnessOf(option.widget));
        // A footer row replaces the card entirely and returns before countPaint, so only cards are
        // counted; the list's spin angle animates its loading state.
        if (index.data(HistoryRowsProxy::FooterRole).toBool()) {
            HistoryFooter::paint(*painter, option.rect,
                                 HistoryRowsProxy::FooterState(index.data(HistoryRowsProxy::FooterStateRole).toInt()),
                                 list_->spinAngle(), style.accent, style.endText, QStringLiteral("— 没有更多了 —"));
            return;
        }
        list_->countPaint();
        const bool active = index.data(HistoryListModel::SelectedRole).toBool();
        const bool pinned = index.data(HistoryListModel::PinnedRole).toBool();
        const QRectF card = cardOf(option.rect, style);
        // The save is matched by the restore at the end, so render hints, pen, brush and font set
        // here do not carry over into the next item's painting.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setRenderHint(QPainter::TextAntialiasing);
        // Only pinned cards get a drop shadow, painted before the fill so it sits under the card.
        if (pinned)
            BoxShadows::paint(*painter, card, style.radius,
                              {BoxShadow{style.pinnedShadow, QPointF(0, style.shadowDrop), style.shadowBlur, 0}});
        painter->setPen(active ? QPen(style.activeBorder, style.borderWidth) : Qt::NoPen);
        painter->setBrush(active ? style.activeFill : style.fill);
        // The half-pixel inset keeps a one-pixel border inside the card and on pixel centres, so
        // antialiasing does not smear it across two pixels.
        painter->drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), style.radius, style.radius);

        // The menu handle: three short bars.
        const QRect handle = list_->partRect(index, HistoryCardList::handle);
        painter->setPen(Qt::NoPen);
        painter->setBrush(style.handle);
        // bar takes -1, 0 and 1, placing the bars one barPitch above, at and below the handle's
        // centre.
        for (int bar = -1; bar <= 1; ++bar)
            painter->drawRoundedRect(QRectF(handle.center().x() - style.barWidth / 2,
                                            handle.center().y() + bar * style.barPitch - style.barHeight / 2,
                                            style.barWidth, style.barHeight),
                                     style.barRadius, style.barRadius);

        // "继续对话".
        const QRect resume = list_->partRect(index, HistoryCardList::resume);
        painter->setBrush(style.button);
        // A corner radius of half the height makes the button a pill.
        painter->drawRoundedRect(QRectF(resume), resume.height() / 2.0, resume.height() / 2.0);
        painter->setPen(style.onButton);
        painter->setFont(AppFonts::icons(style.resumeIconSize));
        // The icon fills its own resumeIconWidth column after the left padding; the label gets the
        // rest minus the right padding, the same sum resumeWidth uses to size the button.
        painter->drawText(
            QRect(resume.left() + style.resumePadding, resume.top(), style.resumeIconWidth, resume.height()),
            Qt::AlignCenter, AppIcons::glyph(57704));
        painter->setFont(AppFonts::ui(style.resumeSize, style.resumeWeight));
        const int resumeText = style.resumePadding + style.resumeIconWidth + style.resumeIconGap;
        painter->drawText(QRect(resume.left() + resumeText, resume.top(),
                                resume.width() - resumeText - style.resumePadding, resume.height()),
                          Qt::AlignCenter, kResume);

        // Badge, title, pin chip; the time under them.
        const QString time = historyCardListTimeLine(index, list_);
        // The text column runs from just right of the handle strip to textGap before the resume
        // button; badge, title, chip and time all stay inside it.
        const int left = handle.right() + 1;
        const int right = resume.left() - style.textGap;
        // With a time line, the title line sits lineTop below the card's top; without one, it sits
        // lineRise above the card's centre, so the single line looks centred. tagRect repeats this
        // choice.
        const int lineTop = time.isEmpty() ? int(card.center().y()) - style.lineRise : int(card.top()) + style.lineTop;
        const auto kind = HistoryModeTag::kindOf(index.data(HistoryListModel::AgentDirectRole).toBool(),
                                                 index.data(HistoryListModel::ModeRole).toString());
        HistoryModeTag::paint(
            *painter,
            QRectF(left, lineTop + style.tagDrop, HistoryModeTag::kSize.width(), HistoryModeTag::kSize.height()), kind);
        const int titleLeft = left + HistoryModeTag::kSize.width() + style.tagGap;
        const QFont chipFont = AppFonts::ui(style.chipSize, style.chipWeight);
        // The chip is its label's advance plus chipPadding wide, and zero when the row is not
        // pinned, so an unpinned title gets the whole width.
        const int chipWidth = pinned ? QFontMetrics(chipFont).horizontalAdvance(kPinned) + style.chipPadding : 0;
        painter->setFont(AppFonts::ui(style.titleSize, active ? style.activeTitleWeight : style.titleWeight));
        painter->setPen(active ? style.activeTitle : style.title);
        // The title is elided to leave room for the chip and its gap; qMax clamps the width at 0,
        // so a very narrow card elides to nothing rather than using a negative width.
        const QString title =
            painter->fontMetrics().elidedText(index.data(HistoryListModel::TitleRole).toString(), Qt::ElideRight,
                                              qMax(0, right - titleLeft - (pinned ? chipWidth + style.chipGap : 0)));
        painter->drawText(QRect(titleLeft, lineTop, right - titleLeft, style.titleHeight),
                          Qt::AlignVCenter | Qt::AlignLeft, title);
        if (pinned) {
            // The chip follows the elided title's actual width, so it sits right after a short
            // title rather than at the column's right edge.
            const int chipLeft = titleLeft + painter->fontMetrics().horizontalAdvance(title) + style.chipGap;
            const QRectF chip(chipLeft, lineTop + style.chipDrop, chipWidth, style.chipHeight);
            painter->setPen(Qt::NoPen);
            painter->setBrush(style.pinChipFill);
            painter->drawRoundedRect(chip, style.chipRadius, style.chipRadius);
            painter->setPen(style.pinChipText);
            painter->setFont(chipFont);
            painter->drawText(chip, Qt::AlignCenter, kPinned);
        }
        if (!time.isEmpty()) {
            painter->setFont(AppFonts::ui(style.timeSize));
            painter->setPen(style.time);
            painter->drawText(QRect(left, lineTop + style.timeTop, right - left, style.timeHeight),
                              Qt::AlignVCenter | Qt::AlignLeft,
                              painter->fontMetrics().elidedText(time, Qt::ElideRight, qMax(0, right - left)));
        }
        painter->restore();
    }

    // Heights come from the default style, not the theme's, so row sizes do not change with
    // brightness and match kCardHeight and kCardHeightNoTime.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        const HistoryCardStyle style;
        if (index.data(HistoryRowsProxy::FooterRole).toBool()) {
            switch (HistoryRowsProxy::FooterState(index.data(HistoryRowsProxy::FooterStateRole).toInt())) {
                case HistoryRowsProxy::FooterState::loading:
                    return {option.rect.width(), style.loadingFooterHeight};
                case HistoryRowsProxy::FooterState::more:
                    return {option.rect.width(), style.moreFooterHeight};
                case HistoryRowsProxy::FooterState::end:
                    break;
            }
            // The end state, and any value outside the three cases, gets endFooterHeight.
            return {option.rect.width(), style.endFooterHeight};
        }
        return {option.rect.width(),
                historyCardListTimeLine(index, list_).isEmpty() ? style.heightNoTime : style.height};
    }

private:
    HistoryCardList *list_;
};

}  // namespace

// The timer is a child of the list, so it is destroyed with the list.
HistoryCardList::HistoryCardList(QWidget *parent) : HistoryRowsView(parent), longPress_(new QTimer(this)) {
    setObjectName(QStringLiteral("HistoryCardList"));
    setItemDelegate(new CardDelegate(this));
    longPress_->setSingleShot(true);
    longPress_->setInterval(kLongPressMs);
    // The index is taken and cleared before use; if the row went away during the 500 ms, the
    // persistent index is invalid and nothing is requested. menuShown_ makes the following release
    // be ignored.
    connect(longPress_, &QTimer::timeout, this, [this] {
        const QPersistentModelIndex index = longPressed_;
        longPressed_ = QPersistentModelIndex();
        if (!index.isValid()) return;
        menuShown_ = true;
        forgetPress();
        Q_EMIT menuRequested(index);
    });
}

// Uses the default style, like sizeHint, so hit areas do not vary with the theme; gives an empty
// rect when the view has no rectangle for the index.
QRect HistoryCardList::partRect(const QModelIndex &index, Part part) const {
    const QRect rect = visualRect(index);
    if (rect.isEmpty()) return {};
    const HistoryCardStyle s;
    const QRect card = cardOf(rect, s).toRect();
    switch (part) {
        case body:
            return card;
        case handle:
            // The handle is a handleWidth strip along the card's left edge, the full card height.
            return QRect(card.left(), card.top(), s.handleWidth, card.height());
        case resume: {
            const int width = resumeWidth(s);
            // The button is right-aligned resumeRight in from the card's right edge and vertically
            // centred; with a card right edge of 388, resumeRight 12 and width 100, it starts at x
            // 276.
            return QRect(card.right() - s.resumeRight - width, card.center().y() - s.resumeHeight / 2, width,
                         s.resumeHeight);
        }
    }
    // Reached only for a value that is not one of the three parts.
    return {};
}

QRect HistoryCardList::tagRect(const QModelIndex &index) const {
    // Invalid indexes and footer rows have no badge, so they get an empty rect.
    if (!index.isValid() || index.data(HistoryRowsProxy::FooterRole).toBool()) return {};
    const QRect card = partRect(index, body);
    const HistoryCardStyle s;
    const bool timed = !historyCardListTimeLine(index, this).isEmpty();
    // Repeats the delegate's line placement, so the badge rectangle reported here matches where it
    // is painted.
    const int lineTop = timed ? card.top() + s.lineTop : card.center().y() - s.lineRise;
    return QRect(card.left() + s.handleWidth, lineTop + s.tagDrop, HistoryModeTag::kSize.width(),
                 HistoryModeTag::kSize.height());
}

int HistoryCardList::partAt(const QModelIndex &index, const QPoint &pos) const {
    // The handle is tested before the resume button; any other point in the row counts as body.
    if (partRect(index, handle).contains(pos)) return handle;
    if (partRect(index, resume).contains(pos)) return resume;
    return body;
}

void HistoryCardList::activate(const QModelIndex &index, int part) {
    // Only the handle opens the menu; the resume button and the body both open the conversation.
    if (part == handle)
        Q_EMIT menuRequested(index);
    else
        Q_EMIT openRequested(index);
}

void HistoryCardList::mousePressEvent(QMouseEvent *event) {
    // Cleared on every press, so a menu opened by an earlier long press cannot swallow this
    // press's release.
    menuShown_ = false;
    HistoryRowsView::mousePressEvent(event);
    // The long press is armed only when the base view recorded a pressed index, so a press on
    // empty space starts no timer.
    if (!pressedIndex().isValid()) return;
    longPressed_ = pressedIndex();
    pressAt_ = event->position().toPoint();
    longPress_->start();
}

void HistoryCardList::mouseMoveEvent(QMouseEvent *event) {
    // Moving more than 8 pixels (Manhattan distance) from the press counts as a drag or scroll and
    // cancels the long press.
    if (longPress_->isActive() && (event->position().toPoint() - pressAt_).manhattanLength() > 8) longPress_->stop();
    HistoryRowsView::mouseMoveEvent(event);
}

void HistoryCardList::mouseReleaseEvent(QMouseEvent *event) {
    // Any release stops the timer, so a tap shorter than kLongPressMs never opens the menu.
    longPress_->stop();
    longPressed_ = QPersistentModelIndex();
    if (menuShown_) {  // the press opened the menu; its release is no tap
        menuShown_ = false;
        return;
    }
    HistoryRowsView::mouseReleaseEvent(event);
}
