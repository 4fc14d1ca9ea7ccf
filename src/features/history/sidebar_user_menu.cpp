#include "features/history/sidebar_user_menu.h"

#include "design/theme/app_theme.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/app_icons.h"
#include "design/tokens/history_palette.h"
#include "design/widgets/box_shadow.h"
#include "design/widgets/confirm_dialog.h"
#include "design/widgets/styled_button.h"
#include "features/chat/bubble_rules.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHideEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

using SidebarUserMenuStyle = HistoryPalette::UserMenuStyle;

constexpr char16_t kWallet = 0xe850, kLink = 0xe157, kLogout = 0xe9ba;

class MenuCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override {
        const SidebarUserMenuStyle style = SidebarUserMenuStyle::of(AppTheme::brightnessOf(this));
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(style.cardBorder, 0.5));
        painter.setBrush(style.cardFill);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 12, 12);
        // The divider above the logout entry.
        painter.setPen(QPen(style.divider, 1));
        const int y = property("dividerY").toInt();
        painter.drawLine(QPointF(12, y + 0.5), QPointF(width() - 12, y + 0.5));
    }
};

}  // namespace

namespace SidebarUser {

QString displayName(const std::optional<UserInfo> &user) {
    if (!user) return QStringLiteral("未登录");
    return user->nickname.isEmpty() ? user->username : user->nickname;
}

QString initial(const std::optional<UserInfo> &user) {
    if (!user) return QStringLiteral("?");
    const QString name = displayName(user);
    return name.isEmpty() ? QStringLiteral("U") : bubble_rules::firstGrapheme(name).toUpper();
}

QPoint menuPosition(const QPoint &tile) {
    return {tile.x(), qMax(0, tile.y() - kMenuRise)};
}

}  // namespace SidebarUser

// ---- the menu ----

namespace {

// A clear layer over the whole window; the menu places its own card on it.
OverlayDialog::Frame userMenuFrame() {
    OverlayDialog::Frame f;
    f.placement = OverlayDialog::Placement::fill;
    f.dimTap = OverlayDialog::DimTap::holds;  // the menu's own press handling closes it
    return f;
}

}  // namespace

UserMenuLayer::UserMenuLayer(QWidget *window, const QPoint &at, UserMenuCallbacks callbacks,
                             std::function<void()> close)
    : OverlayDialog(window, userMenuFrame()), callbacks_(std::move(callbacks)), close_(std::move(close)) {
    setObjectName(QStringLiteral("UserMenuLayer"));
    // The box fills the layer, so the card is placed in the window's coordinates.
    card_ = new MenuCard(box());
    card_->setObjectName(QStringLiteral("UserMenu"));
    auto *col = new QVBoxLayout(card_);
    col->setContentsMargins(6, 6, 6, 6);
    col->setSpacing(0);
    const auto closeThen = [this](std::function<void()> UserMenuCallbacks::*action) {
        return [this, action] {
            const std::function<void()> call = callbacks_.*action;
            close_();  // the layer goes; only the copied callback runs after it
            if (call) call();
        };
    };
    const struct {
        char16_t glyph;
        const char *label;
        std::function<void()> UserMenuCallbacks::*action;
    } entries[] = {{kWallet, "账户中心", &UserMenuCallbacks::onAccountCenter},
                   {AppIcons::kExtension, "MCP 管理", &UserMenuCallbacks::onMcpManage},
                   {kLink, "连接管理", &UserMenuCallbacks::onChannelBind},
                   {AppIcons::kSettings, "设置", &UserMenuCallbacks::onSettings},
                   {AppIcons::kInfo, "关于", &UserMenuCallbacks::onAbout}};
    for (const auto &item : entries) {
        auto *entry = new StyledButton(HistoryPalette::userMenuEntry(AppIcons::named(item.glyph), false),
                                       QString::fromUtf8(item.label), card_);
        connect(entry, &QAbstractButton::clicked, this, closeThen(item.action));
        col->addWidget(entry);
    }
    col->addSpacing(13);
    auto *logout = new StyledButton(HistoryPalette::userMenuEntry(AppIcons::named(kLogout), true),
                                    QStringLiteral("退出登录"), card_);
    connect(logout, &QAbstractButton::clicked, this, &UserMenuLayer::confirmLogout);
    col->addWidget(logout);
    card_->setFixedWidth(SidebarUser::kMenuWidth);
    card_->adjustSize();
    card_->setProperty("dividerY", 6 + 5 * 36 + 6);
    card_->move(at);
    auto *shadow = new BoxShadowEffect(card_);
    shadow->setRadius(12);
    shadow->setShadows(
        {BoxShadow{SidebarUserMenuStyle::of(AppTheme::brightnessOf(window)).shadow, QPointF(0, 6), 20, 0}});
    card_->setGraphicsEffect(shadow);
    open();
}

QAbstractButton *UserMenuLayer::entry(const QString &label) const {
    for (QAbstractButton *button : card_->findChildren<QAbstractButton *>()) {
        if (button->text() == label) return button;
    }
    return nullptr;
}

void UserMenuLayer::confirmLogout() {
    if (confirm_ && confirm_->isVisible()) return;  // asked already; an answered one is on its way out
    ConfirmDialog::Options options;
    options.title = QStringLiteral("确认退出");
    options.titleSize = 16;
    options.text = QStringLiteral("确定要退出登录吗？");
    options.confirmText = QStringLiteral("退出");
    confirm_ = new ConfirmDialog(parentWidget(), options);
    confirm_->closeWith(this);
    connect(confirm_, &OverlayDialog::answered, this, [this](int code) {
        if (code != YesNo::kYes) return;  // the menu stays open
        const std::function<void()> logout = callbacks_.onLogout;
        close_();
        if (logout) logout();
    });
}

void UserMenuLayer::dismiss() {
    close_();  // the tile closes its menu (Escape)
}

void UserMenuLayer::mousePressEvent(QMouseEvent *event) {
    // A press beside the card reaches the layer through its box, which fills it.
    event->accept();
    if (!card_->geometry().contains(event->position().toPoint())) close_();
}

// ---- the tile ----

SidebarUserButton::SidebarUserButton(bool compact, UserMenuCallbacks callbacks, QWidget *parent)
    : QWidget(parent), compact_(compact), callbacks_(std::move(callbacks)) {
    setObjectName(compact ? QStringLiteral("CollapsedUserIcon") : QStringLiteral("SidebarUserTile"));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(compact ? 46 : 52);
}

SidebarUserButton::~SidebarUserButton() {
    if (menu_) delete menu_.data();
}

void SidebarUserButton::setUser(const std::optional<UserInfo> &user) {
    if (user == user_) return;
    user_ = user;
    update();
}

QSize SidebarUserButton::sizeHint() const {
    return {compact_ ? 48 : 260, compact_ ? 46 : 52};
}

void SidebarUserButton::toggleMenu() {
    if (isMenuOpen())
        closeMenu();
    else
        openMenu();
}

void SidebarUserButton::openMenu() {
    if (menu_ || !window()) return;
    QWidget *host = window();
    const QPoint tile = mapTo(host, compact_ ? badgeRect().topLeft().toPoint() : QPoint(0, 0));
    menu_ = new UserMenuLayer(host, SidebarUser::menuPosition(tile), callbacks_,
                              [self = QPointer<SidebarUserButton>(this)] {
                                  if (self) self->closeMenu();
                              });
    update();
}

void SidebarUserButton::closeMenu() {
    if (!menu_) return;
    UserMenuLayer *menu = menu_;
    menu_ = nullptr;
    menu->hide();
    menu->deleteLater();
    update();
}

QRectF SidebarUserButton::badgeRect() const {
    if (compact_) return QRectF((width() - 30) / 2.0, (height() - 30) / 2.0, 30, 30);
    return QRectF(8 + 10, (height() - 28) / 2.0 - 2, 28, 28);
}

void SidebarUserButton::paintEvent(QPaintEvent *) {
    const SidebarUserMenuStyle style = SidebarUserMenuStyle::of(AppTheme::brightnessOf(this));
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (!compact_ && isMenuOpen()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(style.openFill);
        painter.drawRoundedRect(QRectF(8, 4, width() - 16, height() - 12), 10, 10);
    }
    const QRectF badge = badgeRect();
    QLinearGradient gradient(badge.topLeft(), badge.bottomRight());
    gradient.setColorAt(0, style.badgeFrom);
    gradient.setColorAt(1, style.badgeTo);
    painter.setPen(QPen(style.badgeBorder, 1));
    painter.setBrush(gradient);
    painter.drawEllipse(badge.adjusted(0.5, 0.5, -0.5, -0.5));
    painter.setPen(style.initial);
    painter.setFont(AppFonts::ui(AppFonts::Size::compact, AppFonts::kSemiBold));
    painter.drawText(badge, Qt::AlignCenter, initialText());
    if (compact_) return;
    painter.setFont(AppFonts::ui(AppFonts::Size::compact));
    painter.setPen(style.name);
    const int left = int(badge.right()) + 10;
    const QRect nameRect(left, int(badge.top()), width() - left - 18, int(badge.height()));
    painter.drawText(nameRect, Qt::AlignVCenter | Qt::AlignLeft,
                     painter.fontMetrics().elidedText(name(), Qt::ElideRight, nameRect.width()));
}

void SidebarUserButton::mousePressEvent(QMouseEvent *event) {
    event->accept();
}

void SidebarUserButton::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) toggleMenu();
}

void SidebarUserButton::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    if (!event->spontaneous()) closeMenu();  // gone from the screen, not a minimised window
}
