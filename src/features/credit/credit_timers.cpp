#include "features/credit/credit_timers.h"

#include <QPointer>
#include <QTimer>

namespace {

class QtCreditTimer : public CreditTimer {
public:
    QtCreditTimer(std::chrono::milliseconds interval, bool repeating, std::function<void()> fire) : timer_(new QTimer) {
        timer_->setSingleShot(!repeating);
        timer_->setInterval(interval);
        QObject::connect(timer_, &QTimer::timeout, timer_, std::move(fire));
        timer_->start();
    }
    ~QtCreditTimer() override {
        if (!timer_) return;
        timer_->stop();
        // The handle may be destroyed from inside the timer's own signal.
        timer_->deleteLater();
    }
    bool isActive() const override { return timer_ && timer_->isActive(); }

private:
    QPointer<QTimer> timer_;
};

}  // namespace

std::unique_ptr<CreditTimer> CreditTimers::start(std::chrono::milliseconds interval, bool repeating,
                                                 std::function<void()> fire) {
    return std::make_unique<QtCreditTimer>(interval, repeating, std::move(fire));
}
