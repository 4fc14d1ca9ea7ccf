#pragma once

// A tab whose stale refresh the test counts, and makes fail with the text it names.

#include "features/home/refreshable_tab.h"

#include <stdexcept>
#include <string>
#include <utility>

class FakeTab : public RefreshableTab {
public:
    explicit FakeTab(std::string failure = "offline") : failure_(std::move(failure)) {}
    int calls = 0;
    bool fail = false;
    QCoro::Task<> refreshIfStale() override {
        ++calls;
        if (fail) throw std::runtime_error(failure_);
        co_return;
    }

private:
    std::string failure_;
};
