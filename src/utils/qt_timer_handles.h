#pragma once

// QTimer behind the features' timer interfaces (`Handle` is the interface a feature's timers hand
// out; tests put timers they fire by hand in their place).

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>

// One shot. The pending shot belongs to a context object of its own, so dropping the handle cancels
// it, also from inside the shot's own callback (Qt's single-shot object is separate and deletes
// itself).
template <class Handle>
class QtSingleShot : public Handle {
public:
    QtSingleShot(std::chrono::milliseconds interval, std::function<void()> fire) : context_(new QObject) {
        QTimer::singleShot(interval, context_.get(), std::move(fire));
    }

private:
    std::unique_ptr<QObject> context_;
};

// Once or every interval until the handle is dropped, which may happen inside its own timeout.
template <class Handle>
class QtTimerHandle : public Handle {
public:
    QtTimerHandle(std::chrono::milliseconds interval, bool repeating, std::function<void()> fire) : timer_(new QTimer) {
        timer_->setSingleShot(!repeating);
        timer_->setInterval(interval);
        QObject::connect(timer_, &QTimer::timeout, timer_, std::move(fire));
        timer_->start();
    }
    ~QtTimerHandle() override {
        if (!timer_) return;
        timer_->stop();
        // Later: the handle may be destroyed from inside the timer's own signal.
        timer_->deleteLater();
    }
    // Overrides the interface's isActive() where it has one.
    bool isActive() const { return timer_ && timer_->isActive(); }

private:
    QPointer<QTimer> timer_;
};
