/*
 * Starts one-off timers through QTimer, or through a function that tests install instead, kept in
 * a function-local static.
 */
#include "utils/single_shot.h"

#include <QTimer>

namespace SingleShot {

namespace {
Start & override() {
    static Start start;
    return start;
}
}  // namespace

void start(std::chrono::milliseconds delay, QObject *context, std::function<void()> done) {
    if (override())
        override()(delay, context, std::move(done));
    else
        QTimer::singleShot(delay, context, std::move(done));
}

void setForTests(Start start) {
    override() = std::move(start);
}

}  // namespace SingleShot
