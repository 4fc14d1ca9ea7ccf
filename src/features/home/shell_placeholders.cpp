#include "features/home/shell_placeholders.h"

#include "data/models/history_rows.h"
#include "design/theme/app_theme.h"
#include "design/tokens/app_colors.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/app_icons.h"
#include "design/widgets/base_dialog.h"
#include "design/widgets/brand_logo.h"
#include "design/widgets/styled_text.h"
#include "features/credit/pages/account_center_page.h"
#include "features/home/account_tab_page.h"
#include "features/home/pages/about_page.h"
#include "features/home/pages/channel_bind_page.h"
#include "features/home/pages/mcp_manage_page.h"
#include "features/home/pages/settings_page.h"
#include "features/home/scenario/scenario_page.h"
#include "features/home/tasks/tasks_page.h"
#include "features/home/watchlist/watchlist_page.h"
#include "features/home/widgets/bell_icon.h"
#include "features/home/widgets/notification_panel.h"
#include "layout/scaffolds.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

StyledText *centredTitle(const QString &text, QWidget *parent) {
    auto *label = new StyledText(text, AppFonts::ui(20, AppFonts::kSemiBold), tokenOf(AppColors::textTertiary), parent);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// A text row that reacts to a tap.
class TapRow : public QAbstractButton {
public:
    TapRow(QWidget *parent) : QAbstractButton(parent) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
    }
    void setContent(const QString &glyph, const QString &text, bool selected, bool pinned = false,
                    const QString &sub = {}) {
        glyph_ = glyph;
        setText(text);
        selected_ = selected;
        pinned_ = pinned;
        sub_ = sub;
        setFixedHeight(sub.isEmpty() ? 40 : 48);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        const QRectF box = QRectF(rect()).adjusted(8, 2, -8, -2);
        if (selected_) {
            p.setPen(Qt::NoPen);
            p.setBrush(AppColors::primarySoftFill(this));
            p.drawRoundedRect(box, 8, 8);
            p.setBrush(QColor(0x2563EB));
            p.drawRoundedRect(QRectF(box.left(), box.center().y() - 8, 3, 16), 1.5, 1.5);
        }
        int x = int(box.left()) + 12;
        const QColor main = selected_ ? QColor(0x2563EB) : AppColors::textSecondary(this);
        if (!glyph_.isEmpty()) {
            p.setFont(AppFonts::icons(18));
            p.setPen(selected_ ? QColor(0x2563EB) : AppColors::textTertiary(this));
            p.drawText(QRect(x, 0, 20, height()), Qt::AlignCenter, glyph_);
            x += 28;
        }
        if (pinned_) {
            p.setFont(AppFonts::icons(12));
            p.setPen(QColor(0x2563EB));
            p.drawText(QRect(x, 0, 14, sub_.isEmpty() ? height() : height() / 2 + 4), Qt::AlignCenter,
                       AppIcons::glyph(58338, true));
            x += 16;
        }
        const int right = int(box.right()) - 8;
        p.setFont(AppFonts::ui(13, selected_ ? AppFonts::kSemiBold : AppFonts::kRegular));
        p.setPen(main);
        const QFontMetrics fm(p.font());
        if (sub_.isEmpty()) {
            p.drawText(QRect(x, 0, right - x, height()), Qt::AlignVCenter | Qt::AlignLeft,
                       fm.elidedText(text(), Qt::ElideRight, right - x));
        } else {
            p.drawText(QRect(x, 6, right - x, 20), Qt::AlignVCenter | Qt::AlignLeft,
                       fm.elidedText(text(), Qt::ElideRight, right - x));
            p.setFont(AppFonts::ui(12));
            p.setPen(AppColors::textTertiary(this));
            p.drawText(QRect(int(box.left()) + 12, 26, right - x, 16), Qt::AlignVCenter | Qt::AlignLeft, sub_);
        }
    }

private:
    QString glyph_;
    QString sub_;
    bool selected_ = false;
    bool pinned_ = false;
};

QString shortTime(const QString &text) {
    const auto micros = HistoryRows::timeMicros(text);
    if (!micros) return text;
    return QDateTime::fromMSecsSinceEpoch(*micros / 1000).toLocalTime().toString(QStringLiteral("MM-dd HH:mm"));
}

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
    col->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    content_ = new QWidget(scroll_);
    content_->setAutoFillBackground(false);
    rows_ = new QVBoxLayout(content_);
    rows_->setContentsMargins(0, 0, 0, 8);
    rows_->setSpacing(0);
    scroll_->setWidget(content_);
    content_->setAutoFillBackground(false);  // setWidget turns it on
    col->addWidget(scroll_);
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, &PlaceholderHistoryList::scrolled);
    rebuild();
}

void PlaceholderHistoryList::setProps(const HistoryViewProps &props) {
    const bool same = props.history == props_.history && props.activeThreadId == props_.activeThreadId &&
                      props.hasMore == props_.hasMore && props.isLoading == props_.isLoading;
    props_ = props;
    if (!same || rowCount_ == 0) rebuild();
}

std::optional<ScrollMetrics> PlaceholderHistoryList::metrics() const {
    if (!isVisible()) return std::nullopt;
    const QScrollBar *bar = scroll_->verticalScrollBar();
    return ScrollMetrics{double(bar->value()), double(bar->maximum())};
}

void PlaceholderHistoryList::rebuild() {
    while (QLayoutItem *item = rows_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    rowCount_ = 0;
    const auto note = [this](const QString &text) {
        auto *label = new StyledText(text, AppFonts::ui(12), tokenOf(AppColors::textQuaternary), content_);
        label->setAlignment(Qt::AlignCenter);
        label->setMinimumHeight(32);
        rows_->addWidget(label);
    };
    if (props_.history.isEmpty()) {
        note(props_.isLoading ? QStringLiteral("加载中...") : QStringLiteral("暂无对话"));
    } else {
        for (const HistItem &row : std::as_const(props_.history)) {
            auto *tap = new TapRow(content_);
            tap->setContent({}, row.title, props_.activeThreadId == row.threadId, row.pinned, shortTime(row.time));
            const QString id = row.threadId;
            connect(tap, &QAbstractButton::clicked, this, [this, id] {
                if (callbacks_.onSelect) callbacks_.onSelect(id);
            });
            rows_->addWidget(tap);
            ++rowCount_;
        }
        if (props_.isLoading)
            note(QStringLiteral("加载中..."));
        else if (!props_.hasMore)
            note(QStringLiteral("没有更多了"));
    }
    rows_->addStretch(1);
}

// ---- sidebar ----

PlaceholderSidebar::PlaceholderSidebar(SidebarCallbacks callbacks, QWidget *parent)
    : SidebarView(parent), callbacks_(std::move(callbacks)) {
    setObjectName(QStringLiteral("LeftSidebar"));
    setFixedWidth(kExpandedWidth);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 12, 1, 12);
    col->setSpacing(2);
    struct Entry {
        const char *label;
        int codePoint;
        PageKey page;
    };
    const Entry entries[] = {{"新对话", 57704, PageKey::chat},
                             {"智能体", 57686, PageKey::scenario},
                             {"自动化", 59004, PageKey::tasks},
                             {"我的自选", 58474, PageKey::watchlist}};
    for (const Entry &e : entries) {
        auto *row = new TapRow(this);
        row->setProperty("page", pageIndex(e.page));
        row->setProperty("label", QString::fromUtf8(e.label));
        row->setProperty("codePoint", e.codePoint);
        const PageKey page = e.page;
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
        if (callbacks_.history.onNewChat) callbacks_.history.onNewChat();
    });
    head->addWidget(add);
    col->addWidget(header_);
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
    setSidebarProps(props_);
}

void PlaceholderSidebar::setHistoryProps(const HistoryViewProps &props) {
    list_->setProps(props);
}

void PlaceholderSidebar::setSidebarProps(const SidebarProps &props) {
    props_ = props;
    setFixedWidth(props.collapsed ? kCollapsedWidth : kExpandedWidth);
    for (QAbstractButton *b : std::as_const(nav_)) {
        const bool selected = b->property("page").toInt() == pageIndex(props.currentPage);
        const QString glyph = AppIcons::glyph(b->property("codePoint").toInt(), selected);
        static_cast<TapRow *>(b)->setContent(glyph, props.collapsed ? QString() : b->property("label").toString(),
                                             selected);
    }
    header_->setVisible(!props.collapsed);
    list_->setVisible(!props.collapsed);
    QString name = props.userInfo
                       ? (props.userInfo->nickname.isEmpty() ? props.userInfo->username : props.userInfo->nickname)
                       : QString();
    if (name.isEmpty()) name = QStringLiteral("未登录");
    user_->setText(props.collapsed ? name.left(1) : name);
}

std::optional<ScrollMetrics> PlaceholderSidebar::scrollMetrics() const {
    return list_->metrics();
}

void PlaceholderSidebar::paintEvent(QPaintEvent *) {
    QPainter p(this);
    const AppTheme &theme = AppTheme::of(this);
    p.fillRect(rect(), theme.surfaceContainerLow);
    QColor border = theme.outline;
    border.setAlphaF(theme.isDark() ? 0.15 : 0.20);
    p.fillRect(QRect(width() - 1, 0, 1, height()), border);
}

PlaceholderHistoryPage::PlaceholderHistoryPage(HistoryViewCallbacks callbacks, QWidget *parent)
    : HistoryListView(parent) {
    setObjectName(QStringLiteral("MobileHistoryPage"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 8, 0, 0);
    list_ = new PlaceholderHistoryList(std::move(callbacks), this);
    connect(list_, &PlaceholderHistoryList::scrolled, this, &HistoryListView::scrolled);
    col->addWidget(list_);
}

void PlaceholderHistoryPage::setHistoryProps(const HistoryViewProps &props) {
    list_->setProps(props);
}

std::optional<ScrollMetrics> PlaceholderHistoryPage::scrollMetrics() const {
    return list_->metrics();
}

// ---- bell, panel, overlays ----

PlaceholderBell::PlaceholderBell(std::function<void()> onTap, QWidget *parent)
    : BellView(parent), onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("BellIcon"));
    setFixedSize(36, 36);
    setCursor(Qt::PointingHandCursor);
}

void PlaceholderBell::setUnreadCount(int count) {
    count_ = count;
    update();
}

void PlaceholderBell::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(AppFonts::icons(20));
    p.setPen(AppColors::textSecondary(this));
    p.drawText(rect(), Qt::AlignCenter, AppIcons::named(0xe7f5));
    const QString text = NotificationBell::badgeText(count_);
    if (text.isEmpty()) return;
    p.setFont(AppFonts::ui(10, AppFonts::kSemiBold));
    const int w = qMax(16, QFontMetrics(p.font()).horizontalAdvance(text) + 8);
    const QRectF badge(width() - w - 1, 2, w, 16);
    p.setPen(QPen(AppTheme::of(this).canvas, 1.5));
    p.setBrush(QColor(0xEF4444));
    p.drawRoundedRect(badge, 8, 8);
    p.setPen(Qt::white);
    p.drawText(badge, Qt::AlignCenter, text);
}

void PlaceholderBell::mousePressEvent(QMouseEvent *event) {
    event->accept();
}  // the tap is the bell's

void PlaceholderBell::mouseReleaseEvent(QMouseEvent *event) {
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
    if (visible && !visible_) ++loads_;
    visible_ = visible;
}

void PlaceholderNotificationPanel::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(AppColors::borderSubtle(this), 1));
    p.setBrush(AppColors::surfaceElevated(this));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
}

void PlaceholderNotificationPanel::mousePressEvent(QMouseEvent *event) {
    event->accept();
}  // not the backdrop's

PlaceholderOverlayPage::PlaceholderOverlayPage(const QString &title, std::function<void()> onClose, QWidget *parent,
                                               int initialTab)
    : QWidget(parent), title_(title), initialTab_(initialTab) {
    auto *body = new QWidget;
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(20, 12, 20, 12);
    if (initialTab >= 0) {
        const QStringList tabs{QStringLiteral("账户"), QStringLiteral("订单"), QStringLiteral("明细"),
                               QStringLiteral("优惠券")};
        auto *row = new QHBoxLayout();
        for (int i = 0; i < tabs.size(); ++i) {
            const bool on = i == (initialTab < 0 || initialTab > 3 ? 0 : initialTab);
            row->addWidget(new StyledText(tabs[i], AppFonts::ui(14, on ? AppFonts::kSemiBold : AppFonts::kRegular),
                                          on ? fixedColor(QColor(0x2563EB)) : tokenOf(AppColors::textSecondary), body));
        }
        row->addStretch(1);
        col->addLayout(row);
    }
    col->addStretch(1);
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
    ShellViewFactory f;
    f.chatPage = [](QWidget *parent) -> ChatPageView * { return new PlaceholderChatPage(parent); };
    f.scenarioPage = [](QWidget *parent, std::function<void(const Agent &)> onAgentSelected) -> TabPage * {
        return new ScenarioPage(std::move(onAgentSelected), ScenarioDeps{}, AccountCenterOpener{}, parent);
    };
    f.tasksPage = [](QWidget *parent, std::function<void()> onGoWatchlist) -> TabPage * {
        return new TasksPage(std::move(onGoWatchlist), {}, parent);
    };
    f.watchlistPage = [](QWidget *parent,
                         std::function<void(const QString &, const QString &)> onStartChat) -> TabPage * {
        return new WatchlistPage(std::move(onStartChat), WatchlistDeps{}, parent);
    };
    f.accountTab = [](QWidget *parent, AccountTabCallbacks callbacks) -> QWidget * {
        return new AccountTabPage(std::move(callbacks), parent);
    };
    f.sidebar = [](QWidget *parent, SidebarCallbacks callbacks) -> SidebarView * {
        return new PlaceholderSidebar(std::move(callbacks), parent);
    };
    f.historyPage = [](QWidget *parent, HistoryViewCallbacks callbacks) -> HistoryListView * {
        return new PlaceholderHistoryPage(std::move(callbacks), parent);
    };
    f.bell = [](QWidget *parent, std::function<void()> onTap) -> BellView * {
        return new BellIcon(std::move(onTap), parent);
    };
    f.notificationPanel = [](QWidget *parent, NotificationPanelCallbacks callbacks) -> NotificationPanelView * {
        return new NotificationPanel(std::move(callbacks), parent);
    };
    f.accountCenter = [](QWidget *parent, std::function<void()> onClose, int initialTab,
                         int initialRechargeMode) -> QWidget * {
        return new AccountCenterPage(std::move(onClose), initialTab, initialRechargeMode,
                                     AccountCenterPage::Host::overlay, {}, parent);
    };
    f.mcpManage = [](QWidget *parent, std::function<void()> onClose) -> QWidget * {
        return new McpManagePage(std::move(onClose), parent);
    };
    f.channelBind = [](QWidget *parent, std::function<void()> onClose) -> QWidget * {
        return new ChannelBindPage(std::move(onClose), parent);
    };
    f.settings = [](QWidget *parent, std::function<void()> onClose) -> QWidget * {
        return new SettingsPage(std::move(onClose), parent);
    };
    f.about = [](QWidget *parent, std::function<void()> onClose) -> QWidget * {
        return new AboutPage(std::move(onClose), parent);
    };
    return f;
}
