#pragma once

// What the "我的" tab needs of the credit providers, as a small interface, so its state can be
// driven by a fake in tests. The default fetches through the shared credit providers.

#include <QCoro/QCoroTask>

class AccountTabBackend {
public:
    virtual ~AccountTabBackend() = default;
    // The credit account, then the credit status, each into its shared provider.
    virtual QCoro::Task<> fetchAccount() = 0;
    virtual QCoro::Task<> fetchStatus() = 0;
};

class ProviderAccountTabBackend : public AccountTabBackend {
public:
    QCoro::Task<> fetchAccount() override;
    QCoro::Task<> fetchStatus() override;
};
