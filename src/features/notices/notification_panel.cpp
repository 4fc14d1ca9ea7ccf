/*
 * Builds the floating notice panel and the delegate that draws each notice card. NotificationPanel
 * assembles a header and a three-page stack (spinner, empty note, list) and owns a
 * NotificationPanelState that does all data and network work. Whenever the state emits changed,
 * sync() mirrors it in the widgets. NoticeCardDelegate paints rows from the state's list model and
 * measures them with the same content-line rule it paints with. It turns a press and release on
 * one card into tapped or deleteRequested, which the panel passes to the state. The panel's height
 * follows the summed row heights, capped at the style's maximum.
 */
#include "features/notices/notification_panel.h"

#include "design/tokens/app_colors.h"
#include "design/tokens/app_elevation.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/notification_icons.h"
#include "design/tokens/notification_palette.h"
#include "design/widgets/arc_spinner.h"
#include "design/widgets/box_shadow.h"
#include "design/widgets/slim_scroll_bar.h"
#include "design/widgets/styled_text.h"
#include "features/notices/channel_controls.h"
#include "features/notices/notification_format.h"
#include "utils/async.h"

#include <QHBoxLayout>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QTextLayout>
#include <QVBoxLayout>

namespace {

// Wraps a fixed color function into a ColorToken that ignores the widget, so the same color is
// used in both themes.
ColorToken notificationPanelColorOf(QColor (*fixed)()) {
    return [fixed](const QWidget *) { return fixed(); };
}

using PanelCardStyle = NotificationPalette::NoticeCardStyle;

// The measures are one for both themes.
const PanelCardStyle &noticeCardMeasures() {
    // Taken once from the light style and reused by deleteRect, sizeHint and textWidth, which have
    // no widget; paint takes its colors from the current theme instead.
    static const PanelCardStyle s = PanelCardStyle::of(Brightness::light);
    return s;
}

QFont titleFont(const PanelCardStyle &s, bool unread) {
    return AppFonts::ui(s.titleSize, unread ? AppFonts::kSemiBold : AppFonts::kRegular);
}
QFont contentFont(const PanelCardStyle &s) {
    return AppFonts::ui(s.contentSize);
}
QFont timeFont(const PanelCardStyle &s) {
    return AppFonts::ui(s.timeSize);
}

// The text column runs from textLeft up to the delete button's area and never drops below
// minTextWidth. For a 360-wide row with textLeft 44, padH 16 and deleteSize 24, the width is 276
// unless minTextWidth is larger.
int textWidth(const PanelCardStyle &s, int rowWidth) {
    return qMax(s.minTextWidth, rowWidth - s.textLeft - s.padH - s.deleteSize);
}

NotificationItem noticeAt(const QModelIndex &index) {
    // Reads the whole notice through NoticeRole; an index the model does not answer gives a
    // default-constructed item.
    return index.data(NotificationListModel::NoticeRole).value<NotificationItem>();
}

// Each failure type has its own glyph; any other type, unknown ones included, falls through to the
// plain notice glyph.
QString glyphText(notices::Glyph g) {
    switch (g) {
        case notices::Glyph::taskFailed:
            return NotificationIcons::glyph(NotificationIcons::kTaskFailed);
        case notices::Glyph::chatFailed:
            return NotificationIcons::glyph(NotificationIcons::kChatFailed);
        case notices::Glyph::notice:
            break;
    }
    return NotificationIcons::glyph(NotificationIcons::kNotice);
}

}  // namespace

// ---- NoticeCardDelegate ----

NoticeCardDelegate::NoticeCardDelegate(std::function<QDateTime()> now, QObject *parent)
    : QStyledItemDelegate(parent), now_(std::move(now)) {}

QStringList NoticeCardDelegate::contentLines(const QString &text, const QFont &font, int width) {
    // Newlines become spaces so the content flows as one paragraph. Text of blanks only yields no
    // lines, and the card then drops the content block and its gap.
    QString flat = text;
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (flat.trimmed().isEmpty()) return {};
    QTextLayout layout(flat, font);
    QTextOption option;
    // Breaking anywhere when needed lets a long run without spaces wrap instead of running past
    // the width.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine first = layout.createLine();
    first.setLineWidth(width);
    // Only two lines are laid out; the second line matters only for where it starts, because
    // everything from there on is taken whole below.
    QTextLine second = layout.createLine();
    if (second.isValid()) second.setLineWidth(width);
    layout.endLayout();
    // Each line is trimmed so a space left at a wrap or by a former newline does not show as an
    // indent.
    QStringList out{flat.mid(first.textStart(), first.textLength()).trimmed()};
    if (second.isValid()) {
        // The second line takes the rest and is cut with an ellipsis when it does not fit.
        out << QFontMetrics(font).elidedText(flat.mid(second.textStart()).trimmed(), Qt::ElideRight, width);
    }
    return out;
}

// The button sits at the top right, inside the right padding; deleteShiftRight moves it right and
// deleteRaise moves it up. Both come from the shared measures, so the hit test in editorEvent
// matches the painted place in either theme.
QRect NoticeCardDelegate::deleteRect(const QRect &row) {
    const PanelCardStyle &s = noticeCardMeasures();
    return QRect(row.right() - s.padH - s.deleteSize + s.deleteShiftRight, row.top() + s.padV - s.deleteRaise,
                 s.deleteSize, s.deleteSize);
}

// Height is the sum of what paint walks through: padding, title, an optional gap plus content
// lines, gap, time, padding. With padV 12, titleHeight 22, gap 4, lineHeight 20 and timeHeight 18,
// two content lines give 112, and empty content gives 68.
QSize NoticeCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const {
    const PanelCardStyle &s = noticeCardMeasures();
    const NotificationItem n = noticeAt(index);
    // The width comes from option.rect, so the caller must pass the row width for the line count
    // to match what paint draws; a zero width still counts lines at minTextWidth.
    const int lines = int(contentLines(n.content, contentFont(s), textWidth(s, option.rect.width())).size());
    const int h =
        s.padV + s.titleHeight + (lines > 0 ? s.gap + lines * s.lineHeight : 0) + s.gap + s.timeHeight + s.padV;
    return QSize(option.rect.width(), h);
}

void NoticeCardDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    const NotificationItem n = noticeAt(index);
    // Unlike the measures, the colors follow the theme of the widget being painted.
    const PanelCardStyle s = PanelCardStyle::of(AppTheme::brightnessOf(option.widget));
    const QRect r = option.rect;
    const bool hovered = option.state & QStyle::State_MouseOver;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setRenderHint(QPainter::TextAntialiasing);
    if (hovered) p->fillRect(r, s.hover);
    // A divider is drawn under every card but the last, inset by the horizontal padding on both
    // sides.
    if (index.row() + 1 < index.model()->rowCount())
        p->fillRect(QRectF(r.left() + s.padH, r.bottom(), r.width() - 2 * s.padH, s.dividerWidth), s.divider);

    int y = r.top() + s.padV;
    if (!n.read) {
        p->setPen(Qt::NoPen);
        p->setBrush(s.dot);
        // The unread dot is centered vertically on the title line, in the left padding.
        p->drawEllipse(QRectF(r.left() + s.padH, y + (s.titleHeight - s.dotSize) / 2, s.dotSize, s.dotSize));
    }
    const notices::Glyph g = notices::glyphOf(n.type);
    p->setFont(AppFonts::icons(s.glyphSize));
    // Only the plain notice glyph uses the normal color; both failure glyphs share failureGlyph.
    p->setPen(g == notices::Glyph::notice ? s.glyph : s.failureGlyph);
    p->drawText(QRect(r.left() + s.glyphLeft, y, s.glyphBox, s.titleHeight), Qt::AlignCenter, glyphText(g));

    const int x = r.left() + s.textLeft;
    const int w = textWidth(s, r.width());
    // Unread titles are semibold and read ones regular; the title is a single line cut with an
    // ellipsis.
    p->setFont(titleFont(s, !n.read));
    p->setPen(s.title);
    p->drawText(QRect(x, y, w, s.titleHeight), Qt::AlignVCenter | Qt::AlignLeft,
                QFontMetrics(p->font()).elidedText(n.title, Qt::ElideRight, w));
    y += s.titleHeight;
    // Same font and width as in sizeHint, so the drawn lines fill exactly the height reserved for
    // them.
    const QStringList lines = contentLines(n.content, contentFont(s), w);
    if (!lines.isEmpty()) {
        y += s.gap;
        p->setFont(contentFont(s));
        p->setPen(s.content);
        for (const QString &line : lines) {
            p->drawText(QRect(x, y, w, s.lineHeight), Qt::AlignVCenter | Qt::AlignLeft, line);
            y += s.lineHeight;
        }
    }
    // The gap before the time is added even when there are no content lines, as in sizeHint.
    y += s.gap;
    p->setFont(timeFont(s));
    p->setPen(s.time);
    // now_ is asked on every paint, so a label changes only when its row is repainted.
    p->drawText(QRect(x, y, w, s.timeHeight), Qt::AlignVCenter | Qt::AlignLeft,
                notices::relativeTime(n.createdAt, now_()));

    if (hovered) {
        p->setFont(AppFonts::icons(s.deleteGlyphSize));
        p->setPen(s.deleteGlyph);
        p->drawText(deleteRect(r), Qt::AlignCenter, NotificationIcons::glyph(NotificationIcons::kDelete));
    }
    p->restore();
}

bool NoticeCardDelegate::editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                                     const QModelIndex &index) {
    // Only left-button presses and releases are handled; returning false leaves other events to
    // the default handling.
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease) return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton) return false;
    const QString id = noticeAt(index).id;
    // The press is consumed and remembered by id rather than by row, so the release must land on
    // the same notice.
    if (event->type() == QEvent::MouseButtonPress) {
        pressedId_ = id;
        return true;
    }
    // Such a release is still consumed, and pressedId_ stays set until a release lands on its own
    // card.
    if (pressedId_ != id) return true;  // pressed on another card
    // Clearing before emitting means a later release with no new press does nothing.
    pressedId_.clear();
    // The button is drawn while the pointer is over the card, so a click on its place is a click on it.
    if (deleteRect(option.rect).contains(mouse->position().toPoint()))
        Q_EMIT deleteRequested(id);
    else
        Q_EMIT tapped(id);
    return true;
}

// ---- NotificationPanel ----

NotificationPanel::NotificationPanel(QWidget *parent, NotificationPanelDeps deps) : NotificationPanelView(parent) {
    setObjectName(QStringLiteral("NotificationPanel"));
    // Together with mousePressEvent accepting every press, this keeps clicks inside the panel from
    // reaching the widgets beneath it.
    setAttribute(Qt::WA_NoMousePropagation);
    // The state is a child QObject and lives as long as the panel. The lambdas below capture the
    // raw pointer st but use st as their connection context, so they are disconnected when it is
    // destroyed.
    state_ = new NotificationPanelState(std::move(deps), this);
    NotificationPanelState *st = state_;

    // The shadow's radius matches the rounded fill drawn in paintEvent.
    auto *shadow = new BoxShadowEffect(this);
    shadow->setShadows(AppElevation::cardOf(this));
    shadow->setRadius(NotificationPalette::NoticePanelStyle::of(AppTheme::brightnessOf(this)).radius);
    setGraphicsEffect(shadow);

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    // buildList reads state_, so the state must exist before buildBody runs.
    col->addWidget(buildHeader());
    auto *divider = new QWidget(this);
    divider->setFixedHeight(NotificationPalette::NoticePanelStyle::of(AppTheme::brightnessOf(this)).dividerHeight);
    divider->setObjectName(QStringLiteral("NoticeDivider"));
    col->addWidget(divider);
    col->addWidget(buildBody(), 1);

    // list_ exists only after buildBody, so the scroll bar is set up here.
    useSlimScrollBar(list_);
    connect(delegate_, &NoticeCardDelegate::tapped, st, &NotificationPanelState::tapItem);
    // The async actions are started with detach and not awaited; their results reach the panel
    // through the state's changed signal.
    connect(delegate_, &NoticeCardDelegate::deleteRequested, st,
            [st](const QString &id) { detach(st->deleteItem(id)); });
    connect(markAll_, &QAbstractButton::clicked, st, [st] { detach(st->markAllRead()); });
    connect(clear_, &QAbstractButton::clicked, st, [st] { detach(st->clearAll()); });
    // All redrawing of the panel's parts is driven by changed; sync reads the state and picks the
    // page and the size.
    connect(st, &NotificationPanelState::changed, this, &NotificationPanel::sync);
    // The view's outward signals are forwarded from the state unchanged.
    connect(st, &NotificationPanelState::unreadCountChanged, this, &NotificationPanelView::unreadCountChanged);
    connect(st, &NotificationPanelState::closeRequested, this, &NotificationPanelView::closeRequested);
    connect(st, &NotificationPanelState::threadOpenRequested, this, &NotificationPanelView::threadOpenRequested);
    connect(st, &NotificationPanelState::taskOpenRequested, this, &NotificationPanelView::taskOpenRequested);
    connect(st, &NotificationPanelState::couponsOpenRequested, this, &NotificationPanelView::couponsOpenRequested);
    // sync runs once before start so the first page shows the state before any load; start then
    // follows cache clears and begins the first load.
    sync();
    st->start();
}

// The title with "全部已读" and "清空".
QWidget *NotificationPanel::buildHeader() {
    header_ = new QWidget(this);
    header_->setMinimumHeight(NotificationPalette::NoticePanelStyle::of(AppTheme::brightnessOf(this)).headerHeight);
    auto *head = new QHBoxLayout(header_);
    // Fixed margins and spacing; the minimum height comes from the theme's style.
    head->setContentsMargins(18, 12, 10, 12);
    head->setSpacing(2);
    // The title takes the stretch, which pushes both buttons to the right edge.
    head->addWidget(
        new StyledText(QStringLiteral("消息通知"), AppFonts::ui(AppFonts::Size::subtitle, AppFonts::kSemiBold),
                       tokenOf(AppColors::textPrimary), header_),
        1);
    // "全部已读" uses a fixed brand-blue color in both themes, while "清空" uses the theme's tertiary
    // text color.
    markAll_ = new AccentButton(QStringLiteral("全部已读"), AccentButton::Look::text,
                                notificationPanelColorOf(AppColors::brandBlue), header_);
    markAll_->setObjectName(QStringLiteral("NoticeMarkAll"));
    markAll_->setHeight(30);
    markAll_->setFixedTextSize(AppFonts::Size::compact);
    clear_ =
        new AccentButton(QStringLiteral("清空"), AccentButton::Look::text, tokenOf(AppColors::textTertiary), header_);
    clear_->setObjectName(QStringLiteral("NoticeClear"));
    clear_->setHeight(30);
    clear_->setFixedTextSize(AppFonts::Size::compact);
    head->addWidget(markAll_);
    head->addWidget(clear_);
    return header_;
}

// The spinner, the empty note and the list, in that order.
QWidget *NotificationPanel::buildBody() {
    // showsSpinner, showsEmpty, sync and wantedHeight refer to these pages by index 0, 1 and 2, so
    // the order of addWidget calls must not change.
    body_ = new QStackedWidget(this);
    auto *loading = new QWidget(body_);
    auto *loadingCol = new QVBoxLayout(loading);
    loadingCol->addWidget(
        new ArcSpinner(ArcSpinnerStyle::ring(20, notificationPanelColorOf(AppColors::brandBlue)), loading), 0,
        Qt::AlignCenter);
    body_->addWidget(loading);
    body_->addWidget(buildEmptyPane());
    body_->addWidget(buildList());
    return body_;
}

QWidget *NotificationPanel::buildEmptyPane() {
    auto *empty = new QWidget(body_);
    auto *emptyCol = new QVBoxLayout(empty);
    emptyCol->setSpacing(8);
    emptyCol->addStretch(1);
    emptyCol->addWidget(new IconView(NotificationIcons::glyph(NotificationIcons::kBellOff), 40,
                                     tokenOf(AppColors::textQuaternary), empty),
                        0, Qt::AlignHCenter);
    auto *emptyText = new StyledText(QStringLiteral("暂无通知"), AppFonts::ui(AppFonts::Size::compact),
                                     tokenOf(AppColors::textTertiary), empty);
    emptyText->setAlignment(Qt::AlignCenter);
    emptyCol->addWidget(emptyText);
    emptyCol->addStretch(1);
    return empty;
}

QWidget *NotificationPanel::buildList() {
    NotificationPanelState *st = state_;
    list_ = new QListView(body_);
    list_->setObjectName(QStringLiteral("NoticeList"));
    list_->setModel(st->model());
    // Relative times use the clock given in the deps through the state; the delegate is parented
    // to the list.
    delegate_ = new NoticeCardDelegate([st] { return st->now(); }, list_);
    list_->setItemDelegate(delegate_);
    list_->setFrameShape(QFrame::NoFrame);
    // With no selection and no focus, clicks are acted on only through the delegate's editorEvent.
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Mouse tracking and hover on both the view and its viewport make the view set
    // State_MouseOver, which paint uses for the hover ground and the delete button.
    list_->setMouseTracking(true);
    list_->setAttribute(Qt::WA_Hover);
    list_->viewport()->setAttribute(Qt::WA_Hover);
    // Both backgrounds stay unfilled so the panel's rounded fill shows through.
    list_->setAutoFillBackground(false);
    list_->viewport()->setAutoFillBackground(false);
    return list_;
}

void NotificationPanel::setPanelVisible(bool visible) {
    state_->setVisible(visible);
}

bool NotificationPanel::showsSpinner() const {
    return body_->currentIndex() == 0;
}

bool NotificationPanel::showsEmpty() const {
    return body_->currentIndex() == 1;
}

QRect NotificationPanel::cardRect(const QString &id) const {
    const int row = state_->model()->indexOf(id);
    // An id not in the model gives an empty QRect; otherwise the rect comes from the view's
    // visualRect for that row.
    return row < 0 ? QRect() : list_->visualRect(state_->model()->index(row));
}

// The spinner and empty pages get a fixed body height. On the list page each row is measured at
// the style width and summed, stopping once the sum reaches maxHeight. With maxHeight 480 and
// 112-high cards, it stops after five rows (560) rather than measuring every row.
int NotificationPanel::wantedHeight() const {
    const NotificationPalette::NoticePanelStyle s = NotificationPalette::NoticePanelStyle::of(Brightness::light);
    const int head = header_->sizeHint().height() + s.dividerHeight;
    if (body_->currentIndex() != 2) return head + s.emptyBodyHeight;
    int rows = 0;
    QStyleOptionViewItem option;
    // A zero-height rect is enough, since the delegate reads only the width.
    option.rect = QRect(0, 0, s.width, 0);
    NotificationListModel *m = state_->model();
    for (int i = 0; i < m->rowCount() && rows < s.maxHeight; ++i)
        rows += delegate_->sizeHint(option, m->index(i)).height();
    return head + rows + s.bottomRoom;
}

QSize NotificationPanel::sizeHint() const {
    const NotificationPalette::NoticePanelStyle s = NotificationPalette::NoticePanelStyle::of(Brightness::light);
    return QSize(s.width, qMin(s.maxHeight, wantedHeight()));
}

void NotificationPanel::sync() {
    const NotificationPanelState &st = *state_;
    markAll_->setVisible(st.hasUnread());
    clear_->setVisible(!st.isEmpty());
    // Loading wins over empty, so a list being reloaded after a cache clear shows the spinner, not
    // "暂无通知"; the list page shows only when loaded and non-empty.
    body_->setCurrentIndex(st.isLoading() ? 0 : st.isEmpty() ? 1 : 2);
    // The layer places the panel by its size hint; a new list changes the height in place.
    updateGeometry();
    // While shown, the height is set at once to the size hint, limited to the room from the
    // panel's top to the parent's bottom minus the window margin, and never below zero. A parent
    // 700 high, panel at y 60 and margin 16 leave 624, so a 480 hint is kept.
    if (parentWidget() && isVisible()) {
        const int margin = NotificationPalette::NoticePanelStyle::of(Brightness::light).windowMargin;
        const int room = parentWidget()->height() - y() - margin;
        const int h = qMax(0, qMin(sizeHint().height(), room));
        if (h != height()) resize(width(), h);
    }
}

void NotificationPanel::paintEvent(QPaintEvent *) {
    const NotificationPalette::NoticePanelStyle s =
        NotificationPalette::NoticePanelStyle::of(AppTheme::brightnessOf(this));
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The rounded fill uses the theme's radius, the same one given to the shadow.
    path.addRoundedRect(QRectF(rect()), s.radius, s.radius);
    p.fillPath(path, s.fill);
    // The divider color is painted across the full width at the header's bottom edge.
    p.fillRect(QRectF(0, header_->height(), width(), s.dividerHeight), s.divider);
}

void NotificationPanel::mousePressEvent(QMouseEvent *event) {
    event->accept();  // not the backdrop's
}
