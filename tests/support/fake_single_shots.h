#pragma once

// SingleShot's one-off timers, recorded instead of started: the test fires each when it wants.

#include "utils/single_shot.h"

#include <QList>
#include <QPointer>
#include <chrono>
#include <functional>

namespace testenv {

struct FakeSingleShots {
    struct Pending {
        std::chrono::milliseconds delay;
        QPointer<QObject> context;
        bool hadContext = false;
        std::function<void()> done;
    };
    QList<Pending> started;

    FakeSingleShots() {
        SingleShot::setForTests([this](std::chrono::milliseconds delay, QObject *context, std::function<void()> done) {
            started.append({delay, context, context != nullptr, std::move(done)});
        });
    }
    ~FakeSingleShots() { SingleShot::setForTests({}); }
    FakeSingleShots(const FakeSingleShots &) = delete;
    FakeSingleShots &operator=(const FakeSingleShots &) = delete;

    // Runs timer `index` as QTimer would have: not once its context is gone.
    void fire(int index) {
        const Pending &timer = started[index];
        if (timer.hadContext && !timer.context) return;
        timer.done();
    }
};

}  // namespace testenv
