#pragma once

// The state of the "我的" tab without its widgets: the credit refresh with what starts it (the
// page's first frame, once, and each switch to the tab) and the cache clear after the user's
// confirmation. The page (AccountTabPage) draws the providers and forwards input here.
//
// "Mounted" is the life of this object, and each step is tied to the user signed in when it
// started: after every await, a step goes on only while both still stand, so an answer that
// comes after the page went or the user changed changes nothing.

#include "features/home/account_tab_backend.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <functional>
#include <memory>

struct AccountTabDeps {
    std::shared_ptr<AccountTabBackend> backend;  // default: ProviderAccountTabBackend
    // Asks whether to clear the cache (the page shows its dialog); default: yes.
    std::function<QCoro::Task<bool>()> confirmClear;
};

class AccountTabState : public QObject {
    Q_OBJECT
public:
    explicit AccountTabState(AccountTabDeps deps = {}, QObject *parent = nullptr);

    // After the page's first frame: the first credit refresh of this page, once.
    void start();
    // The first credit refresh has been started.
    bool creditInitialized() const { return creditInitialized_; }

    // Refreshes when the signed-in user's credit account stamp is stale; nothing without a user id.
    QCoro::Task<> refreshAllCreditIfStale();
    // The account, then the status; failures are logged and the card keeps what it shows.
    QCoro::Task<> refreshAllCredit();
    // The confirmation, then (for the user who asked) the clear.
    QCoro::Task<> confirmAndClearCache();
    // Deletes the signed-in user's caches and the settings that go with them.
    void clearCache();

Q_SIGNALS:
    void cacheCleared(int removed);
    void cacheClearFailed();

private:
    AccountTabDeps deps_;
    bool creditInitialized_ = false;
};
