#pragma once

// The account centre in a window of its own, talking to the stand-in server, with timers that
// fire when the test says so and a cashier opener that opens nothing.

#include "credit_fakes.h"
#include "data/providers/user_notifier.h"
#include "design/widgets/toast.h"
#include "features/credit/credit_providers.h"
#include "features/credit/pages/account_center_page.h"
#include "standin/seed.h"
#include "test_env.h"
#include "ui_fixtures.h"

#include <QTest>
#include <QVBoxLayout>
#include <memory>

namespace centerrig {

// Signs the demo user in (or nobody out) and starts the credit providers from that state.
inline void signIn(bool signedIn = true) {
    if (signedIn)
        UserNotifier::instance().setUser(fixture::demoUser());
    else
        UserNotifier::instance().clear();
    CreditStatusNotifier::instance().resetForTests();
    CreditAccountNotifier::instance().resetForTests();
}

struct Rig {
    std::shared_ptr<creditfake::ManualTimers> timers = std::make_shared<creditfake::ManualTimers>();
    std::shared_ptr<creditfake::FakeCashier> cashier = std::make_shared<creditfake::FakeCashier>();
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    AccountCenterPage *page = nullptr;
    int closes = 0;

    explicit Rig(int initialTab = 0, QSize size = QSize(900, 900),
                 AccountCenterPage::Host host = AccountCenterPage::Host::page) {
        RechargeFlowDeps deps;
        deps.timers = timers;
        deps.cashier = cashier;
        page = new AccountCenterPage(initialTab, 0, host, deps);
        QObject::connect(page, &AccountCenterPage::closeRequested, page, [this] { ++closes; });
        auto *col = new QVBoxLayout(window.get());
        col->setContentsMargins(0, 0, 0, 0);
        col->addWidget(new ToastProvider(page));
        window->resize(size);
        window->show();
        (void)QTest::qWaitForWindowExposed(window.get());
    }
    RechargeFlow *flow() const { return page->flow(); }
    bool formReady() const { return flow()->creditRate() > 0 && flow()->presets().size() > 3; }
};

}  // namespace centerrig
