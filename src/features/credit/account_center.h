#pragma once

// The way into the account centre for the views inside the home shell (the chat's recharge
// prompts, the task and scenario pages): the shell's own page, on the tab asked for, with
// whatever the user left in it (an order waiting for its payment shows again).
//
//   openAccountCenter(this, {.refreshCreditsOnClose = true});  // the chat's recharge prompts

#include <QWidget>
#include <functional>

struct AccountCenterRequest {
    int initialTab = 0;  // 0 账户, 1 订单, 2 明细, 3 优惠券
    // Closing first refreshes the credit status and the credit account.
    bool refreshCreditsOnClose = false;
    // Runs once the page is closed.
    std::function<void()> onClosed;
};

// False, and nothing shown, where no home shell holds `context`.
bool openAccountCenter(QWidget *context, AccountCenterRequest request = {});
