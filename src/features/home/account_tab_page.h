#pragma once

// "我的", the account tab of the narrow layout: who is signed in, the credit balance, the shortcuts
// and menu rows of the overlays that offer one here (the account centre, the MCP manager, the
// channel manager; overlay_table.h), the theme switch, the privacy policy, clearing the local
// cache and signing out. The credit refresh and the cache clear run in its
// AccountTabState; the page draws the providers and tells how a clear went.

#include "features/home/account_tab_widgets.h"
#include "features/home/shell_views.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>
#include <functional>

class AccountTabState;
class StyledButton;
class StyledText;
class QLayout;

class AccountTabPage : public AccountTabView {
    Q_OBJECT
public:
    explicit AccountTabPage(QWidget *parent = nullptr);

    AccountTabState *state() const { return state_; }
    bool creditInitialized() const;
    // "清空缓存": the question, then the clear.
    void confirmClearCache();

    // What the page shows, for tests.
    QString avatarText() const;
    QString displayName() const;
    QString idLine() const;
    bool showsLogout() const;
    bool showsCardSpinner() const;
    QString availableText() const;
    // "冻结：<n> 积分", empty when the pill is hidden.
    QString frozenText() const;
    ThemeSwitchPill *themeSwitch() const { return theme_; }
    QAbstractButton *logoutButton() const { return logout_; }
    QAbstractButton *rechargeButton() const { return recharge_; }
    QList<QAbstractButton *> shortcutButtons() const { return shortcuts_; }
    QList<QAbstractButton *> menuRows() const { return menuRows_; }

private:
    // The build steps, top to bottom.
    AccountHeaderSection *buildProfileHeader(QWidget *content);
    QWidget *buildAccountCard(QWidget *header);
    QLayout *buildQuickPanel(QWidget *content);
    QLayout *buildMenuBlock(QWidget *content);
    void watchProviders();

    void refreshProfile();
    void refreshCard();

    AccountTabState *state_ = nullptr;
    AccountAvatar *avatar_;
    StyledText *name_;
    StyledText *id_;
    QAbstractButton *logout_;
    QWidget *cardLoading_;
    QWidget *cardBody_;
    StyledText *amount_;
    QWidget *frozenPill_;
    StyledButton *frozen_;
    QAbstractButton *recharge_;
    QList<QAbstractButton *> shortcuts_;
    QList<QAbstractButton *> menuRows_;
    ThemeSwitchPill *theme_;
};
