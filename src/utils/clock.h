#pragma once

#include <QDateTime>
#include <functional>

// The one reading of the wall clock; tests set it to a fake.
class Clock {
public:
    Clock() = delete;
    static qint64 nowMs();  // epoch milliseconds
    static QDateTime nowLocal();
    // Tests: a function returning epoch milliseconds; an empty function restores the real clock.
    static void setNowForTests(std::function<qint64()> now);
};
