#pragma once

// One-off delays (a toast's lifetime, the balance refresh after a run): `done` runs once after
// `delay`, unless `context` is gone by then. Tests take the timers over and fire them by hand.

#include <QObject>
#include <chrono>
#include <functional>

namespace SingleShot {

void start(std::chrono::milliseconds delay, QObject *context, std::function<void()> done);

// Tests: `start` receives every timer instead (and must not run `done` once `context` is gone);
// none restores QTimer.
using Start = std::function<void(std::chrono::milliseconds delay, QObject *context, std::function<void()> done)>;
void setForTests(Start start);

}  // namespace SingleShot
