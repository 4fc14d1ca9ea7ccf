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

using HistoryCardListStyle = HistoryPalette::HistoryPageStyle;

const QString kResume = QStringLiteral("继续对话");
const QString kPinned = QStringLiteral("置顶");

QRectF cardOf(const QRect &rect) {
    return QRectF(rect).adjusted(16, 5, -16, -5);
}

QString historyCardListTimeLine(const QModelIndex &index, const HistoryCardList *list) {
    return HistoryTime::pageText(index.data(HistoryListModel::TimeRole).toString(), list->now());
}

int resumeWidth() {
    return 12 + 14 + 4 +
           QFontMetrics(AppFonts::ui(AppFonts::Size::caption, AppFonts::kMedium)).horizontalAdvance(kResume) + 12;
}

class CardDelegate : public QStyledItemDelegate {
public:
    explicit CardDelegate(HistoryCardList *list) : QStyledItemDelegate(list), list_(list) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        const HistoryCardListStyle style = HistoryCardListStyle::of(AppTheme::brightnessOf(option.widget));
        if (index.data(HistoryRowsProxy::FooterRole).toBool()) {
            HistoryFooter::paint(*painter, option.rect,
                                 HistoryRowsProxy::FooterState(index.data(HistoryRowsProxy::FooterStateRole).toInt()),
                                 list_->spinAngle(), style.accent, style.endText, QStringLiteral("— 没有更多了 —"));
            return;
        }
        list_->countPaint();
        const bool active = index.data(HistoryListModel::SelectedRole).toBool();
        const bool pinned = index.data(HistoryListModel::PinnedRole).toBool();
        const QRectF card = cardOf(option.rect);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setRenderHint(QPainter::TextAntialiasing);
        if (pinned) BoxShadows::paint(*painter, card, 14, {BoxShadow{style.pinnedShadow, QPointF(0, 2), 10, 0}});
        painter->setPen(active ? QPen(style.activeBorder, 1) : Qt::NoPen);
        painter->setBrush(active ? style.activeFill : style.cardFill);
        painter->drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);

        // The menu handle: three short bars.
        const QRect handle = list_->partRect(index, HistoryCardList::handle);
        painter->setPen(Qt::NoPen);
        painter->setBrush(style.handle);
        for (int bar = -1; bar <= 1; ++bar)
            painter->drawRoundedRect(QRectF(handle.center().x() - 7, handle.center().y() + bar * 5 - 1, 14, 2), 1, 1);

        // "继续对话".
        const QRect resume = list_->partRect(index, HistoryCardList::resume);
        painter->setBrush(style.button);
        painter->drawRoundedRect(QRectF(resume), resume.height() / 2.0, resume.height() / 2.0);
        painter->setPen(style.onButton);
        painter->setFont(AppFonts::icons(14));
        painter->drawText(QRect(resume.left() + 12, resume.top(), 14, resume.height()), Qt::AlignCenter,
                          AppIcons::glyph(57704));
        painter->setFont(AppFonts::ui(AppFonts::Size::caption, AppFonts::kMedium));
        painter->drawText(QRect(resume.left() + 30, resume.top(), resume.width() - 42, resume.height()),
                          Qt::AlignCenter, kResume);

        // Badge, title, pin chip; the time under them.
        const QString time = historyCardListTimeLine(index, list_);
        const int left = handle.right() + 1;
        const int right = resume.left() - 12;
        const int lineTop = time.isEmpty() ? int(card.center().y()) - 10 : int(card.top()) + 12;
        const auto kind = HistoryModeTag::kindOf(index.data(HistoryListModel::AgentDirectRole).toBool(),
                                                 index.data(HistoryListModel::ModeRole).toString());
        HistoryModeTag::paint(
            *painter, QRectF(left, lineTop + 1, HistoryModeTag::kSize.width(), HistoryModeTag::kSize.height()), kind);
        const int titleLeft = left + HistoryModeTag::kSize.width() + 8;
        const QFont chipFont = AppFonts::ui(AppFonts::Size::tiny, AppFonts::kMedium);
        const int chipWidth = pinned ? QFontMetrics(chipFont).horizontalAdvance(kPinned) + 12 : 0;
        painter->setFont(AppFonts::ui(AppFonts::Size::body, active ? AppFonts::kSemiBold : AppFonts::kMedium));
        painter->setPen(active ? style.activeTitle : style.cardTitle);
        const QString title =
            painter->fontMetrics().elidedText(index.data(HistoryListModel::TitleRole).toString(), Qt::ElideRight,
                                              qMax(0, right - titleLeft - (pinned ? chipWidth + 6 : 0)));
        painter->drawText(QRect(titleLeft, lineTop, right - titleLeft, 20), Qt::AlignVCenter | Qt::AlignLeft, title);
        if (pinned) {
            const int chipLeft = titleLeft + painter->fontMetrics().horizontalAdvance(title) + 6;
            const QRectF chip(chipLeft, lineTop + 1, chipWidth, 18);
            painter->setPen(Qt::NoPen);
            painter->setBrush(style.pinChipFill);
            painter->drawRoundedRect(chip, 5, 5);
            painter->setPen(style.pinChipText);
            painter->setFont(chipFont);
            painter->drawText(chip, Qt::AlignCenter, kPinned);
        }
        if (!time.isEmpty()) {
            painter->setFont(AppFonts::ui(AppFonts::Size::caption));
            painter->setPen(style.time);
            painter->drawText(QRect(left, lineTop + 26, right - left, 16), Qt::AlignVCenter | Qt::AlignLeft,
                              painter->fontMetrics().elidedText(time, Qt::ElideRight, qMax(0, right - left)));
        }
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        if (index.data(HistoryRowsProxy::FooterRole).toBool()) {
            switch (HistoryRowsProxy::FooterState(index.data(HistoryRowsProxy::FooterStateRole).toInt())) {
                case HistoryRowsProxy::FooterState::loading:
                    return {option.rect.width(), 48};
                case HistoryRowsProxy::FooterState::more:
                    return {option.rect.width(), 16};
                case HistoryRowsProxy::FooterState::end:
                    break;
            }
            return {option.rect.width(), 44};
        }
        return {option.rect.width(), historyCardListTimeLine(index, list_).isEmpty()
                                         ? HistoryCardList::kCardHeightNoTime
                                         : HistoryCardList::kCardHeight};
    }

private:
    HistoryCardList *list_;
};

}  // namespace

HistoryCardList::HistoryCardList(QWidget *parent) : HistoryRowsView(parent), longPress_(new QTimer(this)) {
    setObjectName(QStringLiteral("HistoryCardList"));
    setItemDelegate(new CardDelegate(this));
    longPress_->setSingleShot(true);
    longPress_->setInterval(kLongPressMs);
    connect(longPress_, &QTimer::timeout, this, [this] {
        const QPersistentModelIndex index = longPressed_;
        longPressed_ = QPersistentModelIndex();
        if (!index.isValid()) return;
        menuShown_ = true;
        forgetPress();
        if (onMenu) onMenu(index);
    });
}

QRect HistoryCardList::partRect(const QModelIndex &index, Part part) const {
    const QRect rect = visualRect(index);
    if (rect.isEmpty()) return {};
    const QRect card = cardOf(rect).toRect();
    switch (part) {
        case body:
            return card;
        case handle:
            return QRect(card.left(), card.top(), 40, card.height());
        case resume: {
            const int width = resumeWidth();
            return QRect(card.right() - 12 - width, card.center().y() - 15, width, 30);
        }
    }
    return {};
}

QRect HistoryCardList::tagRect(const QModelIndex &index) const {
    if (!index.isValid() || index.data(HistoryRowsProxy::FooterRole).toBool()) return {};
    const QRect card = partRect(index, body);
    const bool timed = !historyCardListTimeLine(index, this).isEmpty();
    const int lineTop = timed ? card.top() + 12 : card.center().y() - 10;
    return QRect(card.left() + 40, lineTop + 1, HistoryModeTag::kSize.width(), HistoryModeTag::kSize.height());
}

int HistoryCardList::partAt(const QModelIndex &index, const QPoint &pos) const {
    if (partRect(index, handle).contains(pos)) return handle;
    if (partRect(index, resume).contains(pos)) return resume;
    return body;
}

void HistoryCardList::activate(const QModelIndex &index, int part) {
    if (part == handle) {
        if (onMenu) onMenu(index);
    } else if (onOpen) {
        onOpen(index);
    }
}

void HistoryCardList::mousePressEvent(QMouseEvent *event) {
    menuShown_ = false;
    HistoryRowsView::mousePressEvent(event);
    if (!pressedIndex().isValid()) return;
    longPressed_ = pressedIndex();
    pressAt_ = event->position().toPoint();
    longPress_->start();
}

void HistoryCardList::mouseMoveEvent(QMouseEvent *event) {
    if (longPress_->isActive() && (event->position().toPoint() - pressAt_).manhattanLength() > 8) longPress_->stop();
    HistoryRowsView::mouseMoveEvent(event);
}

void HistoryCardList::mouseReleaseEvent(QMouseEvent *event) {
    longPress_->stop();
    longPressed_ = QPersistentModelIndex();
    if (menuShown_) {  // the press opened the menu; its release is no tap
        menuShown_ = false;
        return;
    }
    HistoryRowsView::mouseReleaseEvent(event);
}
