/*
 * Builds the left column as two forms in one stacked layout. The expanded form holds labelled
 * navigation rows, the history header, the history list or its empty text, and the user tile; the
 * collapsed form holds icon-only entries and the avatar. `setSidebarProps` picks the form and the
 * width and marks the current page on both forms' buttons, matching the page index stored on each
 * button. The history list's signals are passed on as this view's own. Row inserts, removals and
 * resets on the list's proxy re-decide whether the list or the empty text is shown.
 */
#include "features/history/left_sidebar.h"

#include "design/theme/app_theme.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/app_icons.h"
#include "design/tokens/button_styles.h"
#include "design/tokens/history_palette.h"
#include "design/widgets/styled_button.h"
#include "design/widgets/styled_text.h"
#include "features/history/sidebar_history_list.h"
#include "features/history/sidebar_user_menu.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QPainter>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

using LeftSidebarStyle = HistoryPalette::SidebarStyle;

// One navigation entry: a UTF-8 label, an icon-font code point and the page it opens. Both forms
// walk the same table, so their entries come in the same order.
struct NavEntry {
    const char *label;
    int codePoint;
    PageKey page;
};
constexpr NavEntry kNavEntries[] = {{"新对话", 57704, PageKey::chat},
                                    {"智能体", 57686, PageKey::scenario},
                                    {"自动化", 59004, PageKey::tasks},
                                    {"我的自选", 58474, PageKey::watchlist}};

// A navigation entry: the full row with its label, or the icon alone.
class LeftSidebarNavButton : public QAbstractButton {
public:
    LeftSidebarNavButton(const NavEntry &entry, bool compact, QWidget *parent)
        : QAbstractButton(parent), codePoint_(entry.codePoint), compact_(compact) {
        // Collapsed buttons get no text; only the icon is painted for them.
        setText(compact ? QString() : QString::fromUtf8(entry.label));
        // The page index is kept as a dynamic property; `setSidebarProps` and `navEntry` compare
        // it with `pageIndex` of a page to find or mark buttons.
        setProperty("page", pageIndex(entry.page));
        setCursor(Qt::PointingHandCursor);
        // No focus, so clicking an entry does not take keyboard focus from the page.
        setFocusPolicy(Qt::NoFocus);
        const auto style = HistoryPalette::SidebarNavStyle::of(Brightness::light);  // the sizes: one for both
        // The height is fixed once at construction from the light style; this relies on both
        // brightnesses sharing the same sizes.
        setFixedHeight(compact ? style.compactHeight : style.rowHeight);
    }
    void setSelected(bool selected) {
        if (selected == selected_) return;
        selected_ = selected;
        update();
    }
    bool selected() const { return selected_; }

protected:
    void paintEvent(QPaintEvent *) override {
        // The style is looked up on every paint, so a theme change only needs a repaint.
        const auto style = HistoryPalette::SidebarNavStyle::of(AppTheme::brightnessOf(this));
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const bool on = selected();
        const qreal plate = style.compactPlate;
        // Compact form: a square plate of `compactPlate` centred in the button. Full form: the
        // whole button inset by `insetH` and `insetV` on each side.
        const QRectF box = compact_ ? QRectF((width() - plate) / 2.0, (height() - plate) / 2.0, plate, plate)
                                    : QRectF(rect()).adjusted(style.insetH, style.insetV, -style.insetH, -style.insetV);
        if (on) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(style.selectedFill);
            painter.drawRoundedRect(box, style.radius, style.radius);
            if (!compact_) {
                painter.setBrush(style.accent);
                // A radius of half the bar's width rounds the ends fully. The bar sits on the
                // selected box's left edge, centred vertically.
                const qreal bar = style.barWidth / 2;
                painter.drawRoundedRect(
                    QRectF(box.left(), box.center().y() - style.barHeight / 2, style.barWidth, style.barHeight), bar,
                    bar);
            }
        }
        painter.setFont(AppFonts::icons(compact_ ? style.compactIconSize : style.iconSize));
        painter.setPen(on ? style.accent : style.icon);
        // The glyph variant depends on the selected state as well as the code point.
        const QString glyph = AppIcons::glyph(codePoint_, on);
        if (compact_) {
            painter.drawText(box, Qt::AlignCenter, glyph);
            return;
        }
        // The icon cell starts `iconLeft` past the box's left edge and spans the full height. The
        // label starts after the icon cell plus `labelGap` and stops `labelGap` short of the right
        // edge.
        const int left = int(box.left()) + style.iconLeft;
        painter.drawText(QRect(left, 0, style.iconBox, height()), Qt::AlignCenter, glyph);
        painter.setFont(AppFonts::ui(style.labelSize, on ? style.selectedWeight : style.labelWeight));
        painter.setPen(on ? style.accent : style.label);
        const int labelLeft = left + style.iconBox + style.labelGap;
        painter.drawText(QRect(labelLeft, 0, width() - labelLeft - style.labelGap, height()),
                         Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    int codePoint_;
    bool compact_;
    bool selected_ = false;
};

// Shows a button's tooltip above it rather than under the pointer.
class TipAbove : public QObject {
public:
    using QObject::QObject;

protected:
    // Catches the watched widget's ToolTip event. It shows the tip so its top sits about one
    // tooltip height (font height + 10) plus 6 px above the widget's top-left corner. Returning
    // true stops the default tip at the pointer.
    bool eventFilter(QObject *watched, QEvent *event) override {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && event->type() == QEvent::ToolTip) {
            const int tipHeight = QFontMetrics(QToolTip::font()).height() + 10;
            QToolTip::showText(widget->mapToGlobal(QPoint(0, -tipHeight - 6)), widget->toolTip(), widget);
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

LeftSidebar::LeftSidebar(QWidget *parent) : SidebarView(parent) {
    setObjectName(QStringLiteral("LeftSidebar"));
    forms_ = new QStackedLayout(this);
    // The one-pixel right margin keeps the forms off the column that `paintEvent` draws as the
    // border.
    forms_->setContentsMargins(0, 0, 1, 0);  // the right border

    // Order sets the indices: 0 is the expanded form and 1 the collapsed one, as `setSidebarProps`
    // expects.
    forms_->addWidget(buildExpanded());
    forms_->addWidget(buildCollapsed());
    // Both user buttons forward their menu choices, so the menu works from whichever form is
    // shown.
    for (SidebarUserButton *user : {tile_, icon_}) {
        connect(user, &SidebarUserButton::overlayChosen, this, &LeftSidebar::overlayRequested);
        connect(user, &SidebarUserButton::logoutChosen, this, &LeftSidebar::logoutRequested);
    }

    connect(list_, &SidebarHistoryList::selected, this, &HistoryListView::selected);
    connect(list_, &SidebarHistoryList::pinToggled, this, &HistoryListView::pinToggled);
    connect(list_, &SidebarHistoryList::renameRequested, this, &HistoryListView::renameRequested);
    connect(list_, &SidebarHistoryList::deleteRequested, this, &HistoryListView::deleteRequested);
    HistoryRowsProxy *rows = list_->rows();
    // Any change to the proxy's rows, including a filter or model reset, re-checks whether to show
    // the empty text.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(rows, signal, this, &LeftSidebar::showEmptyState);
    connect(rows, &QAbstractItemModel::modelReset, this, &LeftSidebar::showEmptyState);
    // Applies the default props at once, so the width, form and selection are set before the first
    // show.
    setSidebarProps(props_);
    showEmptyState();
}

std::function<void()> LeftSidebar::navAction(PageKey page) {
    // Captures the page by value, so each button's slot emits its own page.
    return [this, page] { Q_EMIT navRequested(page); };
}

// The labelled entries, the history with its header, and the user tile.
QWidget *LeftSidebar::buildExpanded() {
    auto *expanded = new QWidget(this);
    auto *col = new QVBoxLayout(expanded);
    col->setContentsMargins(0, 12, 0, 0);
    col->setSpacing(2);
    for (const NavEntry &entry : kNavEntries) {
        auto *row = new LeftSidebarNavButton(entry, false, expanded);
        connect(row, &QAbstractButton::clicked, this, navAction(entry.page));
        col->addWidget(row);
        navRows_ << row;
    }
    col->addWidget(buildHistoryHeader(expanded));
    historyArea_ = new QStackedWidget(expanded);
    empty_ = new StyledText(
        QString(), AppFonts::ui(AppFonts::Size::compact),
        [](const QWidget *w) { return LeftSidebarStyle::of(AppTheme::brightnessOf(w)).emptyText; }, historyArea_);
    empty_->setAlignment(Qt::AlignCenter);
    list_ = new SidebarHistoryList(historyArea_);
    // The empty text is added first, so it is current until `showEmptyState` picks by widget.
    historyArea_->addWidget(empty_);
    historyArea_->addWidget(list_);
    // Stretch 1 gives the history area all spare height, which keeps the user tile at the bottom.
    col->addWidget(historyArea_, 1);
    tile_ = new SidebarUserButton(false, expanded);
    col->addWidget(tile_);
    return expanded;
}

// "历史对话" with the new-chat button.
QWidget *LeftSidebar::buildHistoryHeader(QWidget *expanded) {
    auto *header = new QWidget(expanded);
    auto *head = new QHBoxLayout(header);
    head->setContentsMargins(20, 16, 14, 6);
    head->setSpacing(6);
    head->addWidget(new IconView(
        AppIcons::glyph(57760), 16,
        [](const QWidget *w) { return LeftSidebarStyle::of(AppTheme::brightnessOf(w)).headerIcon; }, header));
    head->addWidget(new StyledText(
        QStringLiteral("历史对话"), AppFonts::ui(AppFonts::Size::compact, AppFonts::kSemiBold),
        [](const QWidget *w) { return LeftSidebarStyle::of(AppTheme::brightnessOf(w)).headerText; }, header));
    head->addStretch(1);
    newChat_ = new StyledButton(ButtonStyles::glyph(AppIcons::glyph(58324), 18,
                                                    [](Brightness b) { return LeftSidebarStyle::of(b).newChatIcon; }),
                                header);
    newChat_->setFixedSize(26, 26);
    newChat_->setCursor(Qt::PointingHandCursor);
    newChat_->setToolTip(QStringLiteral("新建会话"));
    // The filter is parented to the button, so it is deleted with it.
    newChat_->installEventFilter(new TipAbove(newChat_));
    connect(newChat_, &QAbstractButton::clicked, this, &HistoryListView::newChatRequested);
    head->addWidget(newChat_);
    return header;
}

// The entries as icons, and the user's avatar.
QWidget *LeftSidebar::buildCollapsed() {
    auto *collapsed = new QWidget(this);
    auto *icons = new QVBoxLayout(collapsed);
    icons->setContentsMargins(0, 12, 0, 0);
    icons->setSpacing(4);
    for (const NavEntry &entry : kNavEntries) {
        auto *icon = new LeftSidebarNavButton(entry, true, collapsed);
        connect(icon, &QAbstractButton::clicked, this, navAction(entry.page));
        icons->addWidget(icon);
        navIcons_ << icon;
    }
    // The stretch pushes the avatar to the bottom of the collapsed column.
    icons->addStretch(1);
    icon_ = new SidebarUserButton(true, collapsed);
    icons->addWidget(icon_);
    return collapsed;
}

void LeftSidebar::setHistoryModel(HistoryListModel *model) {
    list_->setHistoryModel(model);
    // Re-checks right away instead of waiting for a signal from the proxy.
    showEmptyState();
}

void LeftSidebar::setHistoryStatus(const HistoryViewStatus &status) {
    // Stored before `showEmptyState`, which reads `isLoading` to choose the empty text.
    status_ = status;
    list_->setStatus(status);
    showEmptyState();
}

void LeftSidebar::setSidebarProps(const SidebarProps &props) {
    props_ = props;
    setFixedWidth(props.collapsed ? kCollapsedWidth : kExpandedWidth);
    forms_->setCurrentIndex(props.collapsed ? 1 : 0);
    // Both groups are updated, so switching forms later already shows the right entry selected.
    for (const QList<QAbstractButton *> *group : {&navRows_, &navIcons_}) {
        for (QAbstractButton *button : *group)
            static_cast<LeftSidebarNavButton *>(button)->setSelected(button->property("page").toInt() ==
                                                                     pageIndex(props.currentPage));
    }
    tile_->setUser(props.userInfo);
    icon_->setUser(props.userInfo);
}

QAbstractButton *LeftSidebar::navEntry(PageKey page) const {
    // Searches only the form currently shown; returns null when no button carries the page.
    const QList<QAbstractButton *> &group = props_.collapsed ? navIcons_ : navRows_;
    for (QAbstractButton *button : group) {
        if (button->property("page").toInt() == pageIndex(page)) return button;
    }
    return nullptr;
}

SidebarUserButton *LeftSidebar::userButton() const {
    return props_.collapsed ? icon_ : tile_;
}

QString LeftSidebar::emptyText() const {
    // Empty while the list is shown, even though `empty_` keeps its last text.
    return showsHistory() ? QString() : empty_->text();
}

bool LeftSidebar::showsHistory() const {
    return historyArea_->currentWidget() == list_;
}

void LeftSidebar::showEmptyState() {
    // The row count leaves out the paging row, so a list holding only that row counts as empty.
    // The text is updated on every call, even while the list is shown.
    const bool empty = list_->rowCount() == 0;
    empty_->setText(status_.isLoading ? QStringLiteral("加载中...") : QStringLiteral("暂无对话"));
    historyArea_->setCurrentWidget(empty ? static_cast<QWidget *>(empty_) : list_);
}

void LeftSidebar::paintEvent(QPaintEvent *) {
    const LeftSidebarStyle style = LeftSidebarStyle::of(AppTheme::brightnessOf(this));
    QPainter painter(this);
    painter.fillRect(rect(), style.fill);
    // A one-pixel border down the rightmost column, the strip the layout margin leaves uncovered.
    painter.fillRect(QRect(width() - 1, 0, 1, height()), style.border);
}
