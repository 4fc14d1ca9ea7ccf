#pragma once

// The ways into the account centre for pages other than the home shell (which hosts it as an
// overlay through ShellViewFactory): as a full page of its own on the router, or in a modal
// dialog over the window that a tap outside does not close.
//
//   pushAccountCenter(router, {.refreshCreditsOnClose = true});         // recharge prompts
//   showAccountCenterDialog(this, {.refreshCreditsOnClose = true});     // credit warning banner

#include "features/credit/pages/account_center_page.h"

#include <functional>

class AppRouter;

struct AccountCenterRequest {
    int initialTab = 0;  // 0 账户, 1 订单, 2 明细, 3 优惠券
    int initialRechargeMode = 0;
    // Closing first refreshes the credit status and the credit account.
    bool refreshCreditsOnClose = false;
    // Runs once the page or dialog is closed.
    std::function<void()> onClosed;
    RechargeFlowDeps deps;  // tests inject the client and timers
};

// Pushes the account centre as a full page; its close controls pop it.
AccountCenterPage *pushAccountCenter(AppRouter &router, AccountCenterRequest request = {});
// Shows the account centre in a modal dialog over `context`'s window; its close controls close it,
// and it goes with `context`.
AccountCenterPage *showAccountCenterDialog(QWidget *context, AccountCenterRequest request = {});
