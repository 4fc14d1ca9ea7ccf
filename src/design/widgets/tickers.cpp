#include "design/widgets/tickers.h"

#include <QTimer>

namespace {

// The timer goes through deleteLater, so a tick that drops its own handle does not delete the
// timer while it is still emitting.
class QtTicker : public Ticker {
public:
    QtTicker(std::chrono::milliseconds interval, std::function<void()> tick) : timer_(new QTimer) {
        timer_->setInterval(interval);
        QObject::connect(timer_, &QTimer::timeout, timer_, std::move(tick));
        timer_->start();
    }
    ~QtTicker() override {
        timer_->stop();
        QObject::disconnect(timer_, nullptr, nullptr, nullptr);
        timer_->deleteLater();
    }

private:
    QTimer *timer_;
};

}  // namespace

std::unique_ptr<Ticker> Tickers::every(std::chrono::milliseconds interval, std::function<void()> tick) {
    return std::make_unique<QtTicker>(interval, std::move(tick));
}

std::shared_ptr<Tickers> Tickers::system() {
    static const std::shared_ptr<Tickers> shared = std::make_shared<Tickers>();
    return shared;
}
