#pragma once

// The signed-in user at the foot of the sidebar (a tile with badge and name, or the badge alone
// when the sidebar is collapsed) and the menu that opens upwards from it: an overlay over the
// whole window, closed by a tap outside it, by the tile again, by an entry, or when the tile goes.
// "退出登录" asks first; "取消" there leaves the menu open.

#include "data/models/user_info.h"
#include "design/widgets/confirm_dialog.h"
#include "design/widgets/overlay_dialog.h"
#include "layout/overlay_table.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QAbstractButton;

namespace SidebarUser {
// "未登录" without a user; else the nickname, or the user name when the nickname is empty.
QString displayName(const std::optional<UserInfo> &user);
// "?" without a user; else the first grapheme of the name shown, upper-cased, or "U" for an empty name.
QString initial(const std::optional<UserInfo> &user);
// The menu's top-left in the window for a tile whose top-left is `tile`: 248 px higher, never above 0.
QPoint menuPosition(const QPoint &tile);
inline constexpr int kMenuRise = 248, kMenuWidth = 180;
}  // namespace SidebarUser

// The open menu: a clear layer of the overlay-dialog frame over the window, with the card on it.
// It takes the keys while it is open (Escape closes it), and a press beside the card closes it.
class UserMenuLayer : public OverlayDialog {
    Q_OBJECT
public:
    UserMenuLayer(QWidget *window, const QPoint &at, std::function<void()> close);

    QWidget *card() const { return card_; }
    // The entry with this label ("账户中心" … "退出登录").
    QAbstractButton *entry(const QString &label) const;
    // The logout confirmation while it is shown.
    ConfirmDialog *confirmation() const { return confirm_; }

Q_SIGNALS:
    // After the layer was closed (it goes later): the entries above the divider are the shell's
    // overlays, one per row of their table; "退出登录" once confirmed.
    void overlayChosen(Overlay overlay);
    void logoutChosen();

protected:
    void dismiss() override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void confirmLogout();

    QWidget *card_;
    std::function<void()> close_;
    QPointer<ConfirmDialog> confirm_;
};

class SidebarUserButton : public QWidget {
    Q_OBJECT
public:
    explicit SidebarUserButton(bool compact, QWidget *parent = nullptr);
    ~SidebarUserButton() override;

    void setUser(const std::optional<UserInfo> &user);
    QString name() const { return SidebarUser::displayName(user_); }
    QString initialText() const { return SidebarUser::initial(user_); }
    bool isCompact() const { return compact_; }

    bool isMenuOpen() const { return menu_ != nullptr; }
    UserMenuLayer *menu() const { return menu_; }
    void toggleMenu();
    void openMenu();
    void closeMenu();

    QSize sizeHint() const override;

Q_SIGNALS:
    // An entry of its menu.
    void overlayChosen(Overlay overlay);
    void logoutChosen();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QRectF badgeRect() const;

    bool compact_;
    std::optional<UserInfo> user_;
    QPointer<UserMenuLayer> menu_;
};
