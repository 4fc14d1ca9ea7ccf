#pragma once

// "我的", the account tab of the narrow layout: who is signed in, the credit balance, shortcuts to
// the account centre and the MCP manager, the theme switch, settings, channel management,
// clearing the local cache and signing out.

#include "features/home/account_tab_widgets.h"
#include "features/home/shell_views.h"
#include "layout/page_key.h"

#include <QAbstractButton>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>

class StyledText;
class QLayout;

class AccountTabPage : public QWidget {
    Q_OBJECT
public:
    AccountTabPage(AccountTabCallbacks callbacks, QWidget *parent = nullptr);

    // The channel manager shown by "连接管理" as a modal card; its close callback closes it.
    std::function<QWidget *(QWidget *parent, std::function<void()> close)> makeChannelBindPage;

    bool creditInitialized() const { return creditInitialized_; }
    QCoro::Task<> refreshAllCreditIfStale();
    QCoro::Task<> refreshAllCredit();
    void confirmClearCache();
    QCoro::Task<> doClearCache();
    void openChannelBind();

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
    QWidget *channelBindModal() const { return channelModal_; }

private:
    // The build steps, top to bottom.
    AccountHeaderSection *buildProfileHeader(QWidget *content);
    QWidget *buildAccountCard(QWidget *header);
    QLayout *buildQuickPanel(QWidget *content);
    QLayout *buildMenuBlock(QWidget *content);
    void watchProviders();

    void refreshProfile();
    void refreshCard();
    void onTabChanged(PageKey previous, PageKey current);

    AccountTabCallbacks callbacks_;
    bool creditInitialized_ = false;
    AccountAvatar *avatar_;
    StyledText *name_;
    StyledText *id_;
    QAbstractButton *logout_;
    QWidget *cardLoading_;
    QWidget *cardBody_;
    StyledText *amount_;
    QWidget *frozenPill_;
    AccountPill *frozen_;
    QAbstractButton *recharge_;
    QList<QAbstractButton *> shortcuts_;
    QList<QAbstractButton *> menuRows_;
    ThemeSwitchPill *theme_;
    QPointer<QWidget> channelModal_;
};
