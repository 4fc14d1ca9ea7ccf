/*
 * Reads the wall clock unless a test has set a fake function, which then answers both the epoch
 * milliseconds and the local time.
 */
#include "utils/clock.h"

namespace {
std::function<qint64()> &fake() {
    static std::function<qint64()> now;
    return now;
}
}  // namespace

qint64 Clock::nowMs() {
    return fake() ? fake()() : QDateTime::currentMSecsSinceEpoch();
}

QDateTime Clock::nowLocal() {
    return fake() ? QDateTime::fromMSecsSinceEpoch(fake()()) : QDateTime::currentDateTime();
}

void Clock::setNowForTests(std::function<qint64()> now) {
    fake() = std::move(now);
}
