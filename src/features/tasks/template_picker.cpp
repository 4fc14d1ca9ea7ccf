/*
 * Shows the task templates as a scrolling list of painted cards inside a panel over the task page,
 * and reports the card the user taps. TemplatePicker builds the panel and a stacked body that
 * holds a loading view, an empty view and the card list. setTemplates feeds TemplateListModel and
 * then picks which of the three is current. TemplateCardDelegate paints each row from the full
 * template it looks up in the model. TemplateCardList keeps the hover row in the delegate and
 * turns a press and release on the same row into chosen, which the picker forwards.
 */
#include "features/tasks/template_picker.h"

#include "design/theme/app_theme.h"
#include "design/tokens/app_colors.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/task_palette.h"
#include "design/widgets/styled_text.h"
#include "features/tasks/task_create_rules.h"
#include "features/tasks/task_list_states.h"
#include "features/tasks/task_mini_button.h"
#include "features/tasks/task_overlay_scroll.h"
#include "features/tasks/task_row_style.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextLayout>
#include <QVBoxLayout>

namespace {

// Up to `maxLines` lines of `text` within `width`, the last cut with an ellipsis.
QStringList wrapLines(const QString &text, const QFont &font, int width, int maxLines) {
    // Each line QTextLayout creates gets the full width. When the line at index maxLines - 1 comes
    // up, it takes all the remaining text, elided to width, and layout stops. So with maxLines 2,
    // line one is the first wrapped run and line two is everything after it, ending in an ellipsis
    // if it does not fit.
    QStringList lines;
    QTextLayout layout(text, font);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        if (lines.size() == maxLines - 1) {
            // mid from textStart with no length takes all the text left, not just this line's run.
            lines << QFontMetrics(font).elidedText(text.mid(line.textStart()), Qt::ElideRight, width);
            break;
        }
        lines << text.mid(line.textStart(), line.textLength());
    }
    // Closes the beginLayout above; it is needed on both exits from the loop.
    layout.endLayout();
    return lines;
}

}  // namespace

// ---- model ----

int TemplateListModel::rowCount(const QModelIndex &parent) const {
    // A flat list: a valid parent has no children.
    return parent.isValid() ? 0 : int(templates_.size());
}

QVariant TemplateListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole) return {};
    // Only the display role carries data, the template name. Painting reads the whole template
    // through at() instead.
    return templates_.at(index.row()).templateName;
}

// Compares ids position by position. If the count or any id at a position differs, the whole model
// resets. Otherwise only rows whose template differs emit dataChanged, and the view is not reset.
// Example: old ids [a, b, c] and new [a, b, c] with b edited gives one dataChanged for row 1,
// while new [a, c, b] gives a reset.
void TemplateListModel::setTemplates(const QList<TaskTemplate> &templates) {
    bool sameIds = templates.size() == templates_.size();
    for (int i = 0; sameIds && i < templates.size(); ++i) sameIds = templates.at(i).id == templates_.at(i).id;
    if (!sameIds) {
        beginResetModel();
        templates_ = templates;
        endResetModel();
        return;
    }
    for (int i = 0; i < templates.size(); ++i) {
        // Equal entries are skipped, so passing the same list again emits nothing.
        if (templates.at(i) == templates_.at(i)) continue;
        templates_[i] = templates.at(i);
        Q_EMIT dataChanged(index(i), index(i));
    }
}

// ---- card ----

QRect TemplateCardDelegate::buttonRect(int width) {
    // Uses the default style's sizes. The button is right-aligned inside the padding and centred
    // in the card's painted height, which is the row height less the gap under each card.
    const TaskPalette::TemplateCardStyle s;
    return {width - s.padding - s.buttonWidth, (s.height - s.gap - s.buttonHeight) / 2, s.buttonWidth, s.buttonHeight};
}

// Gives the cron label, a space and the execute time. It is empty whenever there is no cron type,
// even if an execute time is set.
QString TemplateCardDelegate::scheduleText(const TaskTemplate &t) {
    if (t.defaultCronType.isEmpty()) return {};
    return scheduleLabel(t.defaultCronType) + QLatin1Char(' ') + t.defaultExecuteTime;
}

QSize TemplateCardDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const {
    // Every row has the same fixed height, the gap included. The width here is nominal.
    return {1, TaskPalette::TemplateCardStyle{}.height};
}

void TemplateCardDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    // The full template comes from a TemplateListModel. Under any other model nothing is painted.
    const auto *model = qobject_cast<const TemplateListModel *>(index.model());
    if (!model) return;
    const TaskTemplate &t = model->at(index.row());
    // Colours follow the brightness of the view's widget; hoverRow_ is set by TemplateCardList's
    // mouse handlers.
    const auto s = TaskPalette::TemplateCardStyle::of(AppTheme::brightnessOf(option.widget));
    const bool hovered = index.row() == hoverRow_;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // Everything below is drawn in row coordinates, the same ones buttonRect returns.
    p->translate(option.rect.topLeft());
    const int w = option.rect.width();
    // The card ends s.gap short of the row bottom, which leaves the space between cards. The
    // half-pixel inset keeps the stroke inside the row.
    const QRectF card(0.5, 0.5, w - 1, s.height - s.gap - 1);
    p->setPen(QPen(hovered ? s.hoverBorder : s.border, s.borderWidth));
    p->setBrush(hovered ? s.hoverFill : s.fill);
    p->drawRoundedRect(card, s.radius, s.radius);

    // The category tile.
    const QRectF tile(s.padding, (s.height - s.gap - s.tile) / 2.0, s.tile, s.tile);
    p->setPen(Qt::NoPen);
    p->setBrush(s.tileFill);
    p->drawRoundedRect(tile, s.tileRadius, s.tileRadius);
    p->setFont(AppFonts::icons(s.tileIconSize));
    p->setPen(s.accent);
    // The tile's glyph is picked from the template's category.
    p->drawText(tile, Qt::AlignCenter, QString(QChar(templateIconGlyph(templateCategoryIcon(t.category)))));

    const QRect button = buttonRect(w);
    // The text column starts after the tile and its gap, and ends textGap before the button. For
    // example, if padding were 16, tile 40 and tileGap 12, x would be 68.
    const int x = s.padding + int(s.tile) + s.tileGap, textWidth = button.left() - s.textGap - x;
    const QFont nameFont = AppFonts::ui(s.nameSize, s.nameWeight), descFont = AppFonts::ui(s.descriptionSize),
                metaFont = AppFonts::ui(s.metaSize, s.metaWeight);
    // A card with neither a category nor a cron type has no meta line, so its name starts at
    // topWithoutMeta instead of top.
    const bool meta = !t.category.isEmpty() || !t.defaultCronType.isEmpty();
    int y = meta ? s.top : s.topWithoutMeta;
    p->setFont(nameFont);
    p->setPen(s.name);
    p->drawText(QRect(x, y, textWidth, s.nameHeight), Qt::AlignVCenter | Qt::AlignLeft,
                QFontMetrics(nameFont).elidedText(t.templateName, Qt::ElideRight, textWidth));
    y += s.nameStep;
    p->setFont(descFont);
    p->setPen(s.detail);
    // An empty description shows the placeholder text.
    const QString description = t.description.isEmpty() ? QStringLiteral("暂无简介") : t.description;
    // Wrapped to at most descriptionLines lines, each drawn one lineHeight below the last.
    for (const QString &line : wrapLines(description, descFont, textWidth, s.descriptionLines)) {
        p->drawText(QRect(x, y, textWidth, s.lineHeight), Qt::AlignVCenter | Qt::AlignLeft, line);
        y += s.lineHeight;
    }
    if (meta) {
        // The meta line is anchored to the card's bottom, whatever the number of description lines
        // above it.
        y = s.height - s.gap - s.metaBottom;
        int mx = x;
        if (!t.category.isEmpty()) {
            // The chip is as wide as the category text plus chipPadding. The schedule then starts
            // chipGap after it, or at x when there is no category.
            const int cw = QFontMetrics(metaFont).horizontalAdvance(t.category) + s.chipPadding;
            p->setPen(Qt::NoPen);
            p->setBrush(TaskPalette::soft(s.accent));
            p->drawRoundedRect(QRectF(mx, y, cw, s.metaHeight), s.chipRadius, s.chipRadius);
            p->setFont(metaFont);
            p->setPen(s.accent);
            p->drawText(QRect(mx, y, cw, s.metaHeight), Qt::AlignCenter, t.category);
            mx += cw + s.chipGap;
        }
        // The clock glyph sits in clockWidth, and the schedule text starts scheduleLeft to its
        // right.
        if (const QString schedule = scheduleText(t); !schedule.isEmpty()) {
            p->setFont(AppFonts::icons(s.clockSize));
            p->setPen(s.detail);
            p->drawText(QRect(mx, y, s.clockWidth, s.metaHeight), Qt::AlignCenter, QString(QChar(TaskGlyphs::kClock)));
            p->setFont(metaFont);
            p->drawText(QRect(mx + s.scheduleLeft, y, textWidth, s.metaHeight), Qt::AlignVCenter | Qt::AlignLeft,
                        schedule);
        }
    }

    // "创建任务".
    p->setPen(Qt::NoPen);
    p->setBrush(s.accent);
    // The button is painted the same on every card; the whole card, not just the button, reacts to
    // a tap.
    p->drawRoundedRect(QRectF(button), s.buttonRadius, s.buttonRadius);
    p->setFont(AppFonts::ui(s.buttonSize, s.buttonWeight));
    p->setPen(s.onButton);
    p->drawText(button, Qt::AlignCenter, QStringLiteral("创建任务"));
    // Undoes the translate and the pen, brush and font changes, so later rows start clean.
    p->restore();
}

// ---- list ----

TemplateCardList::TemplateCardList(TemplateListModel *model, QWidget *parent)
    : QListView(parent), model_(model), delegate_(new TemplateCardDelegate(this)) {
    // With no selection and no focus, a card reacts only to the mouse handlers below.
    setObjectName(QStringLiteral("TemplateCards"));
    setModel(model_);
    setItemDelegate(delegate_);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Mouse tracking delivers moves without a pressed button, which the hover highlight needs. The
    // pointing cursor covers the whole viewport, since any part of a card is tappable.
    setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    viewport()->setCursor(Qt::PointingHandCursor);
    useSlimScrollBar(this, kTaskScrollBar);
}

// Records the row only for a left press on a card; any other press clears it. The event is
// accepted and QListView's own press handling does not run.
void TemplateCardList::mousePressEvent(QMouseEvent *event) {
    const QModelIndex i = indexAt(event->position().toPoint());
    pressedRow_ = event->button() == Qt::LeftButton && i.isValid() ? i.row() : -1;
    event->accept();
}

// chosen fires only when the release lands on the row that was pressed. For example, a press on
// row 2 and a release on row 3 do nothing.
void TemplateCardList::mouseReleaseEvent(QMouseEvent *event) {
    const QModelIndex i = indexAt(event->position().toPoint());
    // The press is cleared before the check, so it can never count for a later release.
    const int row = pressedRow_;
    pressedRow_ = -1;
    event->accept();
    if (i.isValid() && i.row() == row) Q_EMIT chosen(model_->at(row));
}

// Updates the hover row on every move and repaints the whole viewport, then lets QListView handle
// the move.
void TemplateCardList::mouseMoveEvent(QMouseEvent *event) {
    const QModelIndex i = indexAt(event->position().toPoint());
    delegate_->setHoverRow(i.isValid() ? i.row() : -1);
    viewport()->update();
    QListView::mouseMoveEvent(event);
}

// Leaving the view clears the hover so no card stays highlighted.
void TemplateCardList::leaveEvent(QEvent *event) {
    delegate_->setHoverRow(-1);
    viewport()->update();
    QListView::leaveEvent(event);
}

// ---- picker ----

TemplatePicker::TemplatePicker(QWidget *page) : TaskPageLayer(page, 560, {}), model_(new TemplateListModel(this)) {
    setObjectName(QStringLiteral("TemplatePicker"));
    auto *col = new QVBoxLayout(card_);
    col->setContentsMargins(20, 18, 20, 16);
    col->setSpacing(14);
    auto *head = new QHBoxLayout;
    head->addWidget(
        new StyledText(QStringLiteral("模版创建任务"), AppFonts::ui(AppFonts::Size::heading, AppFonts::kSemiBold),
                       tokenOf(&AppColors::textPrimary), card_),
        1);
    auto *cross = new TaskMiniButton(TaskGlyphs::kClose, QStringLiteral("关闭"), {}, card_);
    close_ = cross;
    // The close button only emits closeRequested; the picker does not hide itself.
    connect(cross, &TaskMiniButton::tapped, this, &TaskPageLayer::closeRequested);
    close_->setObjectName(QStringLiteral("TemplatePickerClose"));
    head->addWidget(close_);
    col->addLayout(head);

    body_ = new QStackedWidget(card_);
    loading_ = new TaskLoadingView(body_, false);
    empty_ = new QWidget(body_);
    auto *emptyCol = new QVBoxLayout(empty_);
    emptyCol->addStretch(1);
    auto *icon =
        new IconView(QString(QChar(TaskGlyphs::kNoTemplates)), 40, tokenOf(&AppColors::textQuaternary), empty_);
    icon->setFixedSize(44, 44);
    emptyCol->addWidget(icon, 0, Qt::AlignHCenter);
    auto *none = new StyledText(QStringLiteral("暂无模板"), AppFonts::ui(AppFonts::Size::body),
                                tokenOf(&AppColors::textTertiary), empty_);
    none->setAlignment(Qt::AlignCenter);
    emptyCol->addWidget(none);
    emptyCol->addStretch(2);
    list_ = new TemplateCardList(model_, body_);
    connect(list_, &TemplateCardList::chosen, this, &TemplatePicker::chosen);
    body_->addWidget(loading_);
    body_->addWidget(empty_);
    body_->addWidget(list_);
    col->addWidget(body_, 1);
    // Starts in the loading state with an empty model.
    setTemplates({}, true);
}

// The model is updated before the page switch, so the list is current when shown. Loading wins:
// with loading true the spinner stays even if templates are given. Not loading with no templates
// shows the empty view.
void TemplatePicker::setTemplates(const QList<TaskTemplate> &templates, bool loading) {
    model_->setTemplates(templates);
    if (loading)
        body_->setCurrentWidget(loading_);
    else
        body_->setCurrentWidget(templates.isEmpty() ? empty_ : static_cast<QWidget *>(list_));
}

// Derived from the current page, for callers that need to know which view is showing.
QString TemplatePicker::bodyMode() const {
    if (body_->currentWidget() == loading_) return QStringLiteral("loading");
    return body_->currentWidget() == empty_ ? QStringLiteral("empty") : QStringLiteral("list");
}

// Centres card_ in this layer, sized from the top-level window: panelWidth for the width and 92 %
// of the height, each capped at the layer's own size. Example: a 500 × 800 window gives 468 × 736.
void TemplatePicker::resizeEvent(QResizeEvent *) {
    const QWidget *win = window();
    const int winW = win ? win->width() : width(), winH = win ? win->height() : height();
    const int w = qMin(panelWidth(winW), width());
    const int h = qMin(int(winH * 0.92), height());
    card_->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
}
