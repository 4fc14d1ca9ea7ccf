#pragma once

// The unread-notice count the bells show: read back from the settings at start, polled from the
// server every interval while the application is in front, and taken from the notice panel's own
// reports. Each value is stored under the user's unread key.
//
// One poll at a time; an answer asked before the panel reported a count is dropped, since it would
// put back a notice the user has just read.

#include <QCoro/QCoroTask>
#include <QObject>
#include <chrono>
#include <memory>

class DioClient;
class ShellTimer;
class ShellTimers;

enum class AppLifecycle { resumed, inactive, hidden, paused, detached };

class UnreadPoll : public QObject {
    Q_OBJECT
public:
    // Named interval; tests shrink it.
    static inline std::chrono::milliseconds interval{15000};

    UnreadPoll(DioClient &client, std::shared_ptr<ShellTimers> timers, QObject *parent = nullptr);
    ~UnreadPoll() override;

    // The stored count, then a poll at once and one every interval.
    void start();
    int count() const { return count_; }
    bool isPolling() const { return bool(timer_); }
    bool isPollRunning() const { return inFlight_; }

    // Back in front: polling starts again with one poll at once; otherwise it stops.
    void handleLifecycle(AppLifecycle state);
    // From now on the application's state changes reach handleLifecycle.
    void followApplicationState();
    // The notice panel's count; below 0 counts as 0.
    void takePanelCount(int count);
    // The caches were cleared: 0 until the next poll.
    void clearCount();

    // "unread_count_" + the user's id, or "guest".
    static QString key();

Q_SIGNALS:
    void countChanged(int count);

private:
    void startPolling();
    QCoro::Task<> poll();
    void setCount(int count);

    DioClient &client_;
    std::shared_ptr<ShellTimers> timers_;
    std::unique_ptr<ShellTimer> timer_;
    int count_ = 0;
    bool inFlight_ = false;
    int panelReports_ = 0;  // counts the panel's reports of the count
};
