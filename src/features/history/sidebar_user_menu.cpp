/*
 * Builds the sidebar's user tile and the popup menu it opens. The tile paints a gradient badge
 * with the user's initial and, in its full form, the name; a left-button release on it toggles a
 * UserMenuLayer. The layer is a clear overlay filling the window, with a card holding one entry
 * per kOverlayTable row plus a logout entry that asks for confirmation. The layer never removes
 * itself: every path calls the close callback from the tile, which clears menu_, hides the layer
 * and deletes it later. The tile re-emits the layer's overlayChosen and logoutChosen, and openMenu
 * does nothing while menu_ is set.
 */
#include "features/history/sidebar_user_menu.h"

#include "design/theme/app_theme.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/app_icons.h"
#include "design/tokens/history_palette.h"
#include "design/widgets/box_shadow.h"
#include "design/widgets/confirm_dialog.h"
#include "design/widgets/framed_rect.h"
#include "design/widgets/styled_button.h"
#include "features/chat/bubble_rules.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHideEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <iterator>

namespace {

using SidebarUserMenuCardStyle = HistoryPalette::UserMenuCardStyle;
using SidebarUserTileStyle = HistoryPalette::UserTileStyle;

constexpr char16_t kLogout = 0xe9ba;

// The menu's card: a framed rounded rect with a divider at the y the layer stores in its
// "dividerY" property. An unset property reads as 0, which puts the line at the card's top.
class MenuCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override {
        const SidebarUserMenuCardStyle style = SidebarUserMenuCardStyle::of(AppTheme::brightnessOf(this));
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintFramedRect(painter, QRectF(rect()), style.fill, style.border, style.borderWidth, style.radius);
        // The divider above the logout entry.
        painter.setPen(QPen(style.divider, 1));
        const int y = property("dividerY").toInt();
        // The 0.5 offset puts the 1 px line on a pixel centre so it stays sharp under
        // antialiasing; the line is inset by dividerInset at both ends.
        painter.drawLine(QPointF(style.dividerInset, y + 0.5), QPointF(width() - style.dividerInset, y + 0.5));
    }
};

}  // namespace

namespace SidebarUser {

QString displayName(const std::optional<UserInfo> &user) {
    if (!user) return QStringLiteral("未登录");
    // The nickname is preferred; an empty one falls back to the username.
    return user->nickname.isEmpty() ? user->username : user->nickname;
}

QString initial(const std::optional<UserInfo> &user) {
    if (!user) return QStringLiteral("?");
    const QString name = displayName(user);
    // "?" for no user and "U" when both names are empty; otherwise the first grapheme of the shown
    // name, upper-cased, so a multi-code-point character stays whole.
    return name.isEmpty() ? QStringLiteral("U") : bubble_rules::firstGrapheme(name).toUpper();
}

QPoint menuPosition(const QPoint &tile) {
    // The menu opens kMenuRise above the tile, but never above the window's top: a tile at y 40
    // with a larger rise gets y 0.
    return {tile.x(), qMax(0, tile.y() - kMenuRise)};
}

}  // namespace SidebarUser

// ---- the menu ----

namespace {

// A clear layer over the whole window; the menu places its own card on it.
OverlayDialog::Frame userMenuFrame() {
    OverlayDialog::Frame f;
    f.placement = OverlayDialog::Placement::fill;
    // A tap on the dim area does not close the menu by itself; mousePressEvent decides by whether
    // the press is outside the card.
    f.dimTap = OverlayDialog::DimTap::holds;  // the menu's own press handling closes it
    return f;
}

}  // namespace

UserMenuLayer::UserMenuLayer(QWidget *window, const QPoint &at, std::function<void()> close)
    : OverlayDialog(window, userMenuFrame()), close_(std::move(close)) {
    setObjectName(QStringLiteral("UserMenuLayer"));
    // The box fills the layer, so the card is placed in the window's coordinates.
    const SidebarUserMenuCardStyle cardStyle = SidebarUserMenuCardStyle::of(AppTheme::brightnessOf(window));
    // The card lives in the layer's box, which fills the window, so `at` can be used as window
    // coordinates.
    card_ = new MenuCard(box());
    card_->setObjectName(QStringLiteral("UserMenu"));
    auto *col = new QVBoxLayout(card_);
    const int pad = cardStyle.padding;
    col->setContentsMargins(pad, pad, pad, pad);
    col->setSpacing(0);
    for (const OverlayEntry &item : kOverlayTable) {
        auto *entry = new StyledButton(HistoryPalette::userMenuEntry(AppIcons::named(item.menuGlyph), false),
                                       overlayTitle(item.overlay), card_);
        connect(entry, &QAbstractButton::clicked, this, [this, overlay = item.overlay] {
            close_();  // the layer goes later; it tells its choice after it closed
            Q_EMIT overlayChosen(overlay);
        });
        col->addWidget(entry);
    }
    // Room between the last overlay entry and the logout entry, where MenuCard draws its divider.
    col->addSpacing(cardStyle.dividerGap);
    auto *logout = new StyledButton(HistoryPalette::userMenuEntry(AppIcons::named(kLogout), true),
                                    QStringLiteral("退出登录"), card_);
    connect(logout, &QAbstractButton::clicked, this, &UserMenuLayer::confirmLogout);
    col->addWidget(logout);
    card_->setFixedWidth(SidebarUser::kMenuWidth);
    // Measured after the width is fixed, so the height fits the entries stacked at that width.
    card_->adjustSize();
    const int entryHeight = HistoryPalette::userMenuEntry(QString(), false).height;
    // The divider's y is computed from the entry style's height rather than from laid-out
    // geometry. For example, padding 8, four entries of 40 and a drop of 6 give 174.
    card_->setProperty("dividerY", pad + int(std::size(kOverlayTable)) * entryHeight + cardStyle.dividerDrop);
    card_->move(at);
    auto *shadow = new BoxShadowEffect(card_);
    shadow->setRadius(cardStyle.radius);
    shadow->setShadows({BoxShadow{cardStyle.shadow, QPointF(0, cardStyle.shadowDrop), cardStyle.shadowBlur, 0}});
    card_->setGraphicsEffect(shadow);
    // Opened only once the card is complete and placed.
    open();
}

QAbstractButton *UserMenuLayer::entry(const QString &label) const {
    // Finds a button by its shown label, taking the first match among the card's buttons, or null.
    for (QAbstractButton *button : card_->findChildren<QAbstractButton *>()) {
        if (button->text() == label) return button;
    }
    return nullptr;
}

void UserMenuLayer::confirmLogout() {
    // A question already on screen is not asked twice; an answered dialog no longer counts as
    // visible.
    if (confirm_ && confirm_->isVisible()) return;  // asked already; an answered one is on its way out
    ConfirmDialog::Options options;
    options.title = QStringLiteral("确认退出");
    options.titleSize = 16;
    options.text = QStringLiteral("确定要退出登录吗？");
    options.confirmText = QStringLiteral("退出");
    // The dialog is made on the layer's parent widget, not on the card.
    confirm_ = new ConfirmDialog(parentWidget(), options);
    confirm_->closeWith(this);
    connect(confirm_, &OverlayDialog::answered, this, [this](int code) {
        // Only a yes closes the menu and then reports logout; any other answer leaves the menu
        // open.
        if (code != YesNo::kYes) return;  // the menu stays open
        close_();
        Q_EMIT logoutChosen();
    });
}

void UserMenuLayer::dismiss() {
    close_();  // the tile closes its menu (Escape)
}

void UserMenuLayer::mousePressEvent(QMouseEvent *event) {
    // A press beside the card reaches the layer through its box, which fills it.
    event->accept();
    // Presses on the card's entries are taken by the entries themselves. A press that reaches the
    // layer closes the menu only when it lands outside the card, and it is accepted so it goes no
    // further.
    if (!card_->geometry().contains(event->position().toPoint())) close_();
}

// ---- the tile ----

SidebarUserButton::SidebarUserButton(bool compact, QWidget *parent) : QWidget(parent), compact_(compact) {
    setObjectName(compact ? QStringLiteral("CollapsedUserIcon") : QStringLiteral("SidebarUserTile"));
    setCursor(Qt::PointingHandCursor);
    // Sizes are read from the light style, since they are the same in both themes; only paintEvent
    // uses the current brightness.
    const SidebarUserTileStyle style = SidebarUserTileStyle::of(Brightness::light);  // the sizes: one for both
    setFixedHeight(compact ? style.compactHeight : style.height);
}

SidebarUserButton::~SidebarUserButton() {
    // The layer is made on the window, not as a child of the tile, so a tile destroyed with its
    // menu open deletes that menu here.
    if (menu_) delete menu_.data();
}

void SidebarUserButton::setUser(const std::optional<UserInfo> &user) {
    // An equal user causes no repaint.
    if (user == user_) return;
    user_ = user;
    update();
}

QSize SidebarUserButton::sizeHint() const {
    const SidebarUserTileStyle style = SidebarUserTileStyle::of(Brightness::light);
    return compact_ ? QSize(style.compactWidth, style.compactHeight) : QSize(style.width, style.height);
}

void SidebarUserButton::toggleMenu() {
    if (isMenuOpen())
        closeMenu();
    else
        openMenu();
}

void SidebarUserButton::openMenu() {
    // One menu at a time, and none while the tile has no window.
    if (menu_ || !window()) return;
    QWidget *host = window();
    // The compact tile anchors the menu at its badge's corner; the full tile uses its own
    // top-left. Either point is mapped into the window.
    const QPoint tile = mapTo(host, compact_ ? badgeRect().topLeft().toPoint() : QPoint(0, 0));
    // The callback holds a guarded pointer to the tile, so it does nothing if the tile is already
    // gone.
    menu_ = new UserMenuLayer(host, SidebarUser::menuPosition(tile), [self = QPointer<SidebarUserButton>(this)] {
        if (self) self->closeMenu();
    });
    connect(menu_, &UserMenuLayer::overlayChosen, this, &SidebarUserButton::overlayChosen);
    connect(menu_, &UserMenuLayer::logoutChosen, this, &SidebarUserButton::logoutChosen);
    update();
}

void SidebarUserButton::closeMenu() {
    if (!menu_) return;
    UserMenuLayer *menu = menu_;
    // menu_ is cleared before hiding, so a close that runs again during the hide returns early.
    // Deletion is deferred because this can run from the layer's own click handlers.
    menu_ = nullptr;
    menu->hide();
    menu->deleteLater();
    update();
}

QRectF SidebarUserButton::badgeRect() const {
    const SidebarUserTileStyle style = SidebarUserTileStyle::of(Brightness::light);
    if (compact_) {
        const qreal side = style.compactBadgeSize;
        // In the compact form the badge is centred in the tile.
        return QRectF((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    }
    const qreal side = style.badgeSize;
    // In the full form the badge sits at badgeLeft, raised badgeRise above the vertical centre.
    return QRectF(style.badgeLeft, (height() - side) / 2.0 - style.badgeRise, side, side);
}

void SidebarUserButton::paintEvent(QPaintEvent *) {
    const SidebarUserTileStyle style = SidebarUserTileStyle::of(AppTheme::brightnessOf(this));
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The open plate appears only on the full tile while the menu is open; openMenu and closeMenu
    // repaint so it follows.
    if (!compact_ && isMenuOpen()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(style.openFill);
        painter.drawRoundedRect(QRectF(style.plateInsetH, style.plateTop, width() - 2 * style.plateInsetH,
                                       height() - style.plateTop - style.plateBottom),
                                style.plateRadius, style.plateRadius);
    }
    const QRectF badge = badgeRect();
    QLinearGradient gradient(badge.topLeft(), badge.bottomRight());
    gradient.setColorAt(0, style.badgeFrom);
    gradient.setColorAt(1, style.badgeTo);
    // Insetting by half the border width keeps the whole stroke inside the badge rect.
    const qreal half = style.badgeBorderWidth / 2;
    painter.setPen(QPen(style.badgeBorder, style.badgeBorderWidth));
    painter.setBrush(gradient);
    painter.drawEllipse(badge.adjusted(half, half, -half, -half));
    painter.setPen(style.initial);
    painter.setFont(AppFonts::ui(style.initialSize, style.initialWeight));
    painter.drawText(badge, Qt::AlignCenter, initialText());
    if (compact_) return;
    painter.setFont(AppFonts::ui(style.nameSize));
    painter.setPen(style.name);
    const int left = int(badge.right()) + style.nameGap;
    // The name gets the badge's height, from nameGap after the badge to nameRight before the
    // tile's edge, and is elided to that width.
    const QRect nameRect(left, int(badge.top()), width() - left - style.nameRight, int(badge.height()));
    painter.drawText(nameRect, Qt::AlignVCenter | Qt::AlignLeft,
                     painter.fontMetrics().elidedText(name(), Qt::ElideRight, nameRect.width()));
}

void SidebarUserButton::mousePressEvent(QMouseEvent *event) {
    // Accepting the press makes the matching release come to this tile.
    event->accept();
}

void SidebarUserButton::mouseReleaseEvent(QMouseEvent *event) {
    // Only a left-button release still inside the tile toggles, so dragging off the tile before
    // releasing does nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) toggleMenu();
}

void SidebarUserButton::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    if (!event->spontaneous()) closeMenu();  // gone from the screen, not a minimised window
}
