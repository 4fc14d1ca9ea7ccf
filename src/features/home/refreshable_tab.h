#pragma once

#include <QCoro/QCoroTask>

// A tab page that the shell refreshes on a tab switch: it reloads only when its cache key is
// stale, and completes when that reload ends (an error reaches the caller).
class RefreshableTab {
public:
    virtual ~RefreshableTab() = default;
    virtual QCoro::Task<> refreshIfStale() = 0;
};
