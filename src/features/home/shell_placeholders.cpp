#include "features/home/shell_placeholders.h"

#include "data/models/history_rows.h"
#include "design/theme/app_theme.h"
#include "design/tokens/app_colors.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/app_icons.h"
#include "design/widgets/base_dialog.h"
#include "design/widgets/brand_logo.h"
#include "design/widgets/row_list_view.h"
#include "design/widgets/styled_text.h"
#include "features/credit/pages/account_center_page.h"
#include "features/home/account_tab_page.h"
#include "features/home/pages/about_page.h"
#include "features/home/pages/channel_bind_page.h"
#include "features/home/pages/chat_page.h"
#include "features/home/pages/mcp_manage_page.h"
#include "features/home/pages/settings_page.h"
#include "features/home/scenario/scenario_page.h"
#include "features/home/tasks/tasks_page.h"
#include "features/home/watchlist/watchlist_page.h"
#include "features/home/widgets/bell_icon.h"
#include "features/home/widgets/left_sidebar.h"
#include "features/home/widgets/mobile_history_page.h"
#include "features/home/widgets/notification_panel.h"
#include "layout/scaffolds.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QHBoxLayout>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// A large semibold title in the tertiary text colour, centred in its space.
StyledText *centredTitle(const QString &text, QWidget *parent) {
    auto *label = new StyledText(text, AppFonts::ui(20, AppFonts::kSemiBold), tokenOf(AppColors::textTertiary), parent);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// The colours of a navigation or history row.
struct RowStyle {
    QColor selectedFill, accent, text, icon, subText;
    // Every colour follows the brightness except the accent, which is always brand blue.
    static RowStyle of(Brightness brightness) {
        return RowStyle{.selectedFill = AppColors::primarySoftFill(brightness),
                        .accent = AppColors::brandBlue(),
                        .text = AppColors::textSecondary(brightness),
                        .icon = AppColors::textTertiary(brightness),
                        .subText = AppColors::textTertiary(brightness)};
    }
};

struct RowContent {
    QString glyph;
    QString text;
    QString sub;
    bool selected = false;
    bool pinned = false;
    // 40 px for one line and 48 px with a second line. A history row's height therefore depends on
    // whether its time formats to non-empty text.
    static int height(const QString &sub) { return sub.isEmpty() ? 40 : 48; }
};

// One row: an optional glyph and pin, the text, and a second line under it when there is one.
void paintRow(QPainter &painter, const QRect &rect, const RowContent &row, const RowStyle &style) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // An 8 px inset at the sides and 2 px at top and bottom, so the selection fills of
    // neighbouring rows do not touch.
    const QRectF box = QRectF(rect).adjusted(8, 2, -8, -2);
    if (row.selected) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(style.selectedFill);
        painter.drawRoundedRect(box, 8, 8);
        painter.setBrush(style.accent);
        // The accent bar is 3×16 px at the box's left edge, centred vertically (centre y − 8).
        painter.drawRoundedRect(QRectF(box.left(), box.center().y() - 8, 3, 16), 1.5, 1.5);
    }
    const int top = rect.top();
    const int height = rect.height();
    // Content starts 12 px inside the box and moves right past each optional part.
    int left = int(box.left()) + 12;
    if (!row.glyph.isEmpty()) {
        painter.setFont(AppFonts::icons(18));
        painter.setPen(row.selected ? style.accent : style.icon);
        painter.drawText(QRect(left, top, 20, height), Qt::AlignCenter, row.glyph);
        // A 20 px glyph cell plus an 8 px gap.
        left += 28;
    }
    if (row.pinned) {
        painter.setFont(AppFonts::icons(12));
        painter.setPen(style.accent);
        // With a second line, the cell is half the row plus 4 px, so it sits beside the title
        // line. A 48 px row gives a 28 px cell.
        painter.drawText(QRect(left, top, 14, row.sub.isEmpty() ? height : height / 2 + 4), Qt::AlignCenter,
                         AppIcons::glyph(58338, true));
        // A 14 px cell plus a 2 px gap.
        left += 16;
    }
    const int right = int(box.right()) - 8;
    painter.setFont(AppFonts::ui(13, row.selected ? AppFonts::kSemiBold : AppFonts::kRegular));
    painter.setPen(row.selected ? style.accent : style.text);
    const QFontMetrics metrics(painter.font());
    // Elided on the right to fit between the current left edge and 8 px inside the box's right
    // edge.
    const QString text = metrics.elidedText(row.text, Qt::ElideRight, right - left);
    if (row.sub.isEmpty()) {
        painter.drawText(QRect(left, top, right - left, height), Qt::AlignVCenter | Qt::AlignLeft, text);
    } else {
        painter.drawText(QRect(left, top + 6, right - left, 20), Qt::AlignVCenter | Qt::AlignLeft, text);
        painter.setFont(AppFonts::ui(12));
        painter.setPen(style.subText);
        // The second line starts again at the text margin, 12 px into the box, not after the glyph
        // or the pin.
        painter.drawText(QRect(int(box.left()) + 12, top + 26, right - left, 16), Qt::AlignVCenter | Qt::AlignLeft,
                         row.sub);
    }
    // The painter is saved and restored, so a delegate caller gets its painter state back
    // unchanged.
    painter.restore();
}

// A navigation row that reacts to a tap.
class TapRow : public QAbstractButton {
public:
    // NoFocus, so tapping a navigation row takes focus from nothing.
    TapRow(QWidget *parent) : QAbstractButton(parent) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
    }
    void setContent(const QString &glyph, const QString &text, bool selected) {
        // Navigation rows never have a second line or a pin.
        content_ = RowContent{.glyph = glyph, .text = text, .selected = selected};
        setText(text);
        // height of an empty second line is always 40 px.
        setFixedHeight(RowContent::height({}));
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        // The style is looked up on every paint, so a theme change takes effect on the next
        // repaint.
        paintRow(painter, rect(), content_, RowStyle::of(AppTheme::brightnessOf(this)));
    }

private:
    RowContent content_;
};

QString shortTime(const QString &text) {
    // Text that timeMicros cannot read is shown as it is.
    const auto micros = HistoryRows::timeMicros(text);
    if (!micros) return text;
    // Microseconds are divided by 1000 to get the milliseconds that QDateTime takes, then shown in
    // local time as month-day and hour-minute.
    return QDateTime::fromMSecsSinceEpoch(*micros / 1000).toLocalTime().toString(QStringLiteral("MM-dd HH:mm"));
}

// A history row: its title, its time under it, the pin, and the chat's thread selected.
class HistoryRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Counts paint calls across all rows. paintedRows reads it.
    mutable int painted = 0;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        ++painted;
        const RowContent row{.text = index.data(HistoryListModel::TitleRole).toString(),
                             .sub = shortTime(index.data(HistoryListModel::TimeRole).toString()),
                             .selected = index.data(HistoryListModel::SelectedRole).toBool(),
                             .pinned = index.data(HistoryListModel::PinnedRole).toBool()};
        paintRow(*painter, option.rect, row, RowStyle::of(AppTheme::brightnessOf(option.widget)));
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        // The width follows the given option rect. The height is 40 or 48 depending on the
        // formatted time.
        return {option.rect.width(), RowContent::height(shortTime(index.data(HistoryListModel::TimeRole).toString()))};
    }
};

}  // namespace

// ---- chat and tab pages ----

PlaceholderChatPage::PlaceholderChatPage(QWidget *parent) : ChatPageView(parent) {
    setObjectName(QStringLiteral("ChatPage"));
    auto *col = new QVBoxLayout(this);
    col->addStretch(1);
    col->addWidget(new BrandLogo(BrandLogo::Options{}, this), 0, Qt::AlignCenter);
    col->addStretch(2);
}

void PlaceholderChatPage::setInputs(const ChatPageInputs &inputs) {
    inputs_ = inputs;
    if (inputs.initialPrompt) prompts_ << *inputs.initialPrompt;
}

PlaceholderTabPage::PlaceholderTabPage(const QString &title, QWidget *parent) : TabPage(parent) {
    auto *col = new QVBoxLayout(this);
    col->addWidget(centredTitle(title, this));
}

QCoro::Task<> PlaceholderTabPage::refreshIfStale() {
    ++refreshCalls_;
    co_return;
}

// ---- history lists ----

PlaceholderHistoryList::PlaceholderHistoryList(HistoryViewCallbacks callbacks, QWidget *parent)
    : QWidget(parent), callbacks_(std::move(callbacks)) {
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 8);
    col->setSpacing(0);
    auto *view = new RowListView(this);
    view->setLayoutRoles({HistoryListModel::TimeRole});  // a row without a time is lower
    view_ = view;
    view_->setFrameShape(QFrame::NoFrame);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Selection is never taken from the view. The delegate draws it from SelectedRole.
    view_->setSelectionMode(QAbstractItemView::NoSelection);
    view_->setFocusPolicy(Qt::NoFocus);
    view_->setMouseTracking(false);
    view_->setCursor(Qt::PointingHandCursor);
    view_->viewport()->setAutoFillBackground(false);
    view_->setAutoFillBackground(false);
    // The delegate is owned by the view. paintedRows casts the view's delegate back to this type,
    // so that relies on this delegate staying set.
    view_->setItemDelegate(new HistoryRowDelegate(view_));
    col->addWidget(view_, 1);
    note_ = new StyledText(QString(), AppFonts::ui(12), tokenOf(AppColors::textQuaternary), this);
    note_->setAlignment(Qt::AlignCenter);
    note_->setMinimumHeight(32);
    col->addWidget(note_);
    // Every scroll position change is re-emitted as scrolled.
    connect(view_->verticalScrollBar(), &QScrollBar::valueChanged, this, &PlaceholderHistoryList::scrolled);
    connect(view_, &QListView::clicked, this, [this](const QModelIndex &index) {
        // Reports the clicked row's thread id. If onSelect is not set, the click is ignored.
        if (callbacks_.onSelect) callbacks_.onSelect(index.data(HistoryListModel::ThreadIdRole).toString());
    });
    showNote();
}

void PlaceholderHistoryList::setModel(HistoryListModel *model) {
    // Disconnects from the previous model first, so its row changes no longer redraw this note.
    if (model_) disconnect(model_, nullptr, this, nullptr);
    model_ = model;
    view_->setModel(model);
    if (model) {
        for (auto rowSignal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
            connect(model, rowSignal, this, &PlaceholderHistoryList::showNote);
        connect(model, &QAbstractItemModel::modelReset, this, &PlaceholderHistoryList::showNote);
    }
    // A null model also ends here: rowCount gives 0 and the empty note shows.
    showNote();
}

void PlaceholderHistoryList::setStatus(const HistoryViewStatus &status) {
    // An equal status changes nothing and skips the redraw.
    if (status == status_) return;
    status_ = status;
    showNote();
}

int PlaceholderHistoryList::rowCount() const {
    return model_ ? model_->rowCount() : 0;
}

int PlaceholderHistoryList::paintedRows() const {
    return static_cast<HistoryRowDelegate *>(view_->itemDelegate())->painted;
}

std::optional<ScrollMetrics> PlaceholderHistoryList::metrics() const {
    // A hidden list reports no metrics.
    if (!isVisible()) return std::nullopt;
    const QScrollBar *bar = view_->verticalScrollBar();
    // The current value and the maximum of the vertical scroll bar, as doubles.
    return ScrollMetrics{double(bar->value()), double(bar->maximum())};
}

void PlaceholderHistoryList::showNote() {
    // No rows and loading gives the loading text, and no rows alone gives the empty text. With
    // rows, loading gives the loading text, and no more to load gives the end text. Rows that are
    // idle with more to load hide the note.
    const bool empty = rowCount() == 0;
    view_->setVisible(!empty);
    QString text;
    if (empty)
        text = status_.isLoading ? QStringLiteral("加载中...") : QStringLiteral("暂无对话");
    else if (status_.isLoading)
        text = QStringLiteral("加载中...");
    else if (!status_.hasMore)
        text = QStringLiteral("没有更多了");
    note_->setText(text);
    note_->setVisible(!text.isEmpty());
    // With no rows the note stands in the list's place.
    auto *col = static_cast<QVBoxLayout *>(layout());
    // Stretch 1 lets the note fill the column while the hidden view takes no space. Stretch 0
    // returns the room to the list.
    col->setStretchFactor(note_, empty ? 1 : 0);
}

// ---- sidebar ----

PlaceholderSidebar::PlaceholderSidebar(SidebarCallbacks callbacks, QWidget *parent)
    : SidebarView(parent), callbacks_(std::move(callbacks)) {
    setObjectName(QStringLiteral("LeftSidebar"));
    // Starts expanded. setSidebarProps at the end of the constructor sets the width again from
    // props_.
    setFixedWidth(kExpandedWidth);
    auto *col = new QVBoxLayout(this);
    // The 1 px right margin keeps the children off the border that paintEvent draws in the last
    // column.
    col->setContentsMargins(0, 12, 1, 12);
    col->setSpacing(2);
    struct Entry {
        const char *label;
        int codePoint;
        PageKey page;
    };
    // Each entry has its label, its icon code point and the page it opens.
    const Entry entries[] = {{"新对话", 57704, PageKey::chat},
                             {"智能体", 57686, PageKey::scenario},
                             {"自动化", 59004, PageKey::tasks},
                             {"我的自选", 58474, PageKey::watchlist}};
    for (const Entry &entry : entries) {
        auto *row = new TapRow(this);
        // Page, label and code point are kept on the row, so setSidebarProps can redraw each row
        // from its own properties.
        row->setProperty("page", pageIndex(entry.page));
        row->setProperty("label", QString::fromUtf8(entry.label));
        row->setProperty("codePoint", entry.codePoint);
        const PageKey page = entry.page;
        // A tap reports that entry's page through onNav. If onNav is not set, the tap is ignored.
        connect(row, &QAbstractButton::clicked, this, [this, page] {
            if (callbacks_.onNav) callbacks_.onNav(page);
        });
        col->addWidget(row);
        nav_ << row;
    }
    header_ = new QWidget(this);
    auto *head = new QHBoxLayout(header_);
    head->setContentsMargins(20, 16, 16, 6);
    head->addWidget(new IconView(AppIcons::glyph(57760), 16, tokenOf(AppColors::textTertiary), header_));
    head->addSpacing(6);
    head->addWidget(new StyledText(QStringLiteral("历史对话"), AppFonts::ui(13, AppFonts::kSemiBold),
                                   tokenOf(AppColors::textSecondary), header_));
    head->addStretch(1);
    auto *add = new IconButton(AppIcons::glyph(58324), 18, tokenOf(AppColors::textSecondary), header_);
    add->setToolTip(QStringLiteral("新建会话"));
    connect(add, &QAbstractButton::clicked, this, [this] {
        // Starts a new chat through the history callbacks, if that callback is set.
        if (callbacks_.history.onNewChat) callbacks_.history.onNewChat();
    });
    head->addWidget(add);
    col->addWidget(header_);
    // The list gets its own copy of the history callbacks.
    list_ = new PlaceholderHistoryList(callbacks_.history, this);
    connect(list_, &PlaceholderHistoryList::scrolled, this, &HistoryListView::scrolled);
    col->addWidget(list_, 1);
    auto *userRow = new QHBoxLayout();
    userRow->setContentsMargins(20, 10, 12, 4);
    user_ = new StyledText(QString(), AppFonts::ui(13, AppFonts::kMedium), tokenOf(AppColors::textPrimary), this);
    userRow->addWidget(new IconView(AppIcons::named(0xe7fd), 18, tokenOf(AppColors::textTertiary), this));
    userRow->addSpacing(8);
    userRow->addWidget(user_, 1);
    col->addLayout(userRow);
    // The first render uses the default props_.
    setSidebarProps(props_);
}

void PlaceholderSidebar::setHistoryModel(HistoryListModel *model) {
    list_->setModel(model);
}

void PlaceholderSidebar::setHistoryStatus(const HistoryViewStatus &status) {
    list_->setStatus(status);
}

void PlaceholderSidebar::setSidebarProps(const SidebarProps &props) {
    props_ = props;
    // Collapsing narrows the sidebar, drops the row labels, and hides the header and the history
    // list.
    setFixedWidth(props.collapsed ? kCollapsedWidth : kExpandedWidth);
    for (QAbstractButton *button : std::as_const(nav_)) {
        // A row is selected when its stored page index equals the current page's index.
        const bool selected = button->property("page").toInt() == pageIndex(props.currentPage);
        const QString glyph = AppIcons::glyph(button->property("codePoint").toInt(), selected);
        static_cast<TapRow *>(button)->setContent(
            glyph, props.collapsed ? QString() : button->property("label").toString(), selected);
    }
    header_->setVisible(!props.collapsed);
    list_->setVisible(!props.collapsed);
    // The nickname is used if set, otherwise the username. With no user info, or when both are
    // empty, the fallback text is shown.
    QString name = props.userInfo
                       ? (props.userInfo->nickname.isEmpty() ? props.userInfo->username : props.userInfo->nickname)
                       : QString();
    if (name.isEmpty()) name = QStringLiteral("未登录");
    // Collapsed, only the first character of the name is shown.
    user_->setText(props.collapsed ? name.left(1) : name);
}

std::optional<ScrollMetrics> PlaceholderSidebar::scrollMetrics() const {
    return list_->metrics();
}

void PlaceholderSidebar::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    const AppTheme &theme = AppTheme::of(this);
    painter.fillRect(rect(), theme.surfaceContainerLow);
    QColor border = theme.outline;
    // The border's alpha is 0.15 on dark and 0.20 on light, drawn as a 1 px column at the right
    // edge.
    border.setAlphaF(theme.isDark() ? 0.15 : 0.20);
    painter.fillRect(QRect(width() - 1, 0, 1, height()), border);
}

PlaceholderHistoryPage::PlaceholderHistoryPage(HistoryViewCallbacks callbacks, QWidget *parent)
    : HistoryListView(parent) {
    // Wraps one history list with an 8 px top margin and forwards the model, the status, the
    // scroll signal and the metrics to it.
    setObjectName(QStringLiteral("MobileHistoryPage"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 8, 0, 0);
    list_ = new PlaceholderHistoryList(std::move(callbacks), this);
    connect(list_, &PlaceholderHistoryList::scrolled, this, &HistoryListView::scrolled);
    col->addWidget(list_);
}

void PlaceholderHistoryPage::setHistoryModel(HistoryListModel *model) {
    list_->setModel(model);
}

void PlaceholderHistoryPage::setHistoryStatus(const HistoryViewStatus &status) {
    list_->setStatus(status);
}

std::optional<ScrollMetrics> PlaceholderHistoryPage::scrollMetrics() const {
    return list_->metrics();
}

// ---- bell, panel, overlays ----

PlaceholderBell::PlaceholderBell(std::function<void()> onTap, QWidget *parent)
    : BellView(parent), onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("BellIcon"));
    // A 36 px square tap target.
    setFixedSize(36, 36);
    setCursor(Qt::PointingHandCursor);
}

void PlaceholderBell::setUnreadCount(int count) {
    count_ = count;
    update();
}

void PlaceholderBell::paintEvent(QPaintEvent *) {
    const AppTheme &theme = AppTheme::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(AppFonts::icons(20));
    painter.setPen(AppColors::textSecondary(this));
    painter.drawText(rect(), Qt::AlignCenter, AppIcons::named(0xe7f5));
    // An empty badge text draws the icon alone.
    const QString text = NotificationBell::badgeText(count_);
    if (text.isEmpty()) return;
    painter.setFont(AppFonts::ui(10, AppFonts::kSemiBold));
    // The badge is the text width plus 8 px, but never under 16 px. Text 20 px wide gives 28 px.
    const int badgeWidth = qMax(16, QFontMetrics(painter.font()).horizontalAdvance(text) + 8);
    // Right-aligned with a 1 px gap and 2 px from the top. At 16 px tall with an 8 px radius, its
    // ends are fully round.
    const QRectF badge(width() - badgeWidth - 1, 2, badgeWidth, 16);
    // The outline is drawn in the canvas colour, so the badge stands apart from the icon under it.
    painter.setPen(QPen(theme.canvas, 1.5));
    painter.setBrush(theme.error);
    painter.drawRoundedRect(badge, 8, 8);
    painter.setPen(theme.onError);
    painter.drawText(badge, Qt::AlignCenter, text);
}

void PlaceholderBell::mousePressEvent(QMouseEvent *event) {
    // Accepting the press keeps it from reaching the parent and sends the release here.
    event->accept();
}  // the tap is the bell's

void PlaceholderBell::mouseReleaseEvent(QMouseEvent *event) {
    // Fires only when released inside the bell, so dragging off cancels the tap.
    if (rect().contains(event->position().toPoint()) && onTap_) onTap_();
}

PlaceholderNotificationPanel::PlaceholderNotificationPanel(NotificationPanelCallbacks callbacks, QWidget *parent)
    : NotificationPanelView(parent), callbacks_(std::move(callbacks)) {
    setObjectName(QStringLiteral("NotificationPanel"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(20, 16, 20, 16);
    col->addWidget(new StyledText(QStringLiteral("消息通知"), AppFonts::ui(16, AppFonts::kSemiBold),
                                  tokenOf(AppColors::textPrimary), this));
    col->addStretch(1);
    auto *empty = new StyledText(QStringLiteral("暂无通知"), AppFonts::ui(13), tokenOf(AppColors::textTertiary), this);
    empty->setAlignment(Qt::AlignCenter);
    col->addWidget(empty);
    col->addStretch(1);
}

void PlaceholderNotificationPanel::setPanelVisible(bool visible) {
    // loads_ counts only hidden-to-visible transitions. Repeated calls with true are not counted.
    if (visible && !visible_) ++loads_;
    visible_ = visible;
}

void PlaceholderNotificationPanel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(AppColors::borderSubtle(this), 1));
    painter.setBrush(AppColors::surfaceElevated(this));
    // The half-pixel inset keeps the 1 px border inside the widget and sharp.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
}

void PlaceholderNotificationPanel::mousePressEvent(QMouseEvent *event) {
    // Accepting the press keeps a click inside the panel from reaching the widget behind it.
    event->accept();
}  // not the backdrop's

PlaceholderOverlayPage::PlaceholderOverlayPage(const QString &title, std::function<void()> onClose, QWidget *parent,
                                               int initialTab)
    : QWidget(parent), title_(title), initialTab_(initialTab) {
    // Built without a parent and handed to BaseDialog as its body.
    auto *body = new QWidget;
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(20, 12, 20, 12);
    // A negative tab index leaves out the tab row.
    if (initialTab >= 0) {
        const QStringList tabs{QStringLiteral("账户"), QStringLiteral("订单"), QStringLiteral("明细"),
                               QStringLiteral("优惠券")};
        auto *row = new QHBoxLayout();
        for (int tab = 0; tab < tabs.size(); ++tab) {
            // Indexes outside 0–3 highlight the first tab. For example, 5 selects tab 0.
            const bool on = tab == (initialTab < 0 || initialTab > 3 ? 0 : initialTab);
            row->addWidget(new StyledText(tabs[tab], AppFonts::ui(14, on ? AppFonts::kSemiBold : AppFonts::kRegular),
                                          on ? fixedColor(AppColors::brandBlue()) : tokenOf(AppColors::textSecondary),
                                          body));
        }
        row->addStretch(1);
        col->addLayout(row);
    }
    col->addStretch(1);
    // The close callback goes to the dialog, and the dialog is placed below so it fills this page
    // with no margins.
    auto *dialog = new BaseDialog(BaseDialog::Options{.title = title,
                                                      .iconGlyph = AppIcons::named(AppIcons::kSettings),
                                                      .onClose = std::move(onClose),
                                                      .body = body,
                                                      .width = 560,
                                                      .height = 520,
                                                      .footerText = std::nullopt},
                                  this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(dialog);
}

// ---- the factory ----

ShellViewFactory ShellViewFactory::defaults() {
    // Each entry builds the real view under the given parent and passes it the callbacks it
    // received.
    ShellViewFactory factory;
    factory.chatPage = [](QWidget *parent) -> ChatPageView * { return new ChatPage(parent); };
    factory.scenarioPage = [](QWidget *parent, std::function<void(const Agent &)> onAgentSelected) -> TabPage * {
        // The scenario page gets default deps and an empty AccountCenterOpener.
        return new ScenarioPage(std::move(onAgentSelected), ScenarioDeps{}, AccountCenterOpener{}, parent);
    };
    factory.tasksPage = [](QWidget *parent, std::function<void()> onGoWatchlist) -> TabPage * {
        return new TasksPage(std::move(onGoWatchlist), {}, parent);
    };
    factory.watchlistPage = [](QWidget *parent,
                               std::function<void(const QString &, const QString &)> onStartChat) -> TabPage * {
        return new WatchlistPage(std::move(onStartChat), WatchlistDeps{}, parent);
    };
    factory.accountTab = [](QWidget *parent, AccountTabCallbacks callbacks) -> QWidget * {
        return new AccountTabPage(std::move(callbacks), parent);
    };
    factory.sidebar = [](QWidget *parent, SidebarCallbacks callbacks) -> SidebarView * {
        return new LeftSidebar(std::move(callbacks), parent);
    };
    factory.historyPage = [](QWidget *parent, HistoryViewCallbacks callbacks) -> HistoryListView * {
        return new MobileHistoryPage(std::move(callbacks), parent);
    };
    factory.bell = [](QWidget *parent, std::function<void()> onTap) -> BellView * {
        return new BellIcon(std::move(onTap), parent);
    };
    factory.notificationPanel = [](QWidget *parent, NotificationPanelCallbacks callbacks) -> NotificationPanelView * {
        return new NotificationPanel(std::move(callbacks), parent);
    };
    factory.accountCenter = [](QWidget *parent, std::function<void()> onClose, int initialTab,
                               int initialRechargeMode) -> QWidget * {
        // Built with the overlay host and no extra options.
        return new AccountCenterPage(std::move(onClose), initialTab, initialRechargeMode,
                                     AccountCenterPage::Host::overlay, {}, parent);
    };
    factory.mcpManage = [](QWidget *parent, std::function<void()> onClose) -> QWidget * {
        return new McpManagePage(std::move(onClose), parent);
    };
    factory.channelBind = [](QWidget *parent, std::function<void()> onClose) -> QWidget * {
        return new ChannelBindPage(std::move(onClose), parent);
    };
    factory.settings = [](QWidget *parent, std::function<void()> onClose) -> QWidget * {
        return new SettingsPage(std::move(onClose), parent);
    };
    factory.about = [](QWidget *parent, std::function<void()> onClose) -> QWidget * {
        return new AboutPage(std::move(onClose), parent);
    };
    return factory;
}
