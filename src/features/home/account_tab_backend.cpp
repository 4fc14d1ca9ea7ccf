/*
 * Each fetch only awaits the shared credit notifier's own fetch, so the result lands in that
 * provider.
 */
#include "features/home/account_tab_backend.h"

#include "features/credit/credit_providers.h"

QCoro::Task<> ProviderAccountTabBackend::fetchAccount() {
    co_await CreditAccountNotifier::instance().fetch();
}

QCoro::Task<> ProviderAccountTabBackend::fetchStatus() {
    co_await CreditStatusNotifier::instance().fetch();
}
