#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>
#include <functional>

class QTimer;

// Wraps the router's output once, above the navigator, and shows its child unchanged. 3 s after
// its first frame it runs one unforced update check, whose prompts open over the window; a check
// that finds nothing says nothing.
class UpdateBootstrap : public QWidget {
    Q_OBJECT
public:
    explicit UpdateBootstrap(QWidget *child, QWidget *parent = nullptr);
    QWidget *child() const { return child_; }

    static constexpr int kDelayMs = 3000;
    // Off in the test environment, so that no prompt drops over a test that drives the whole app;
    // the suites of the check itself turn it on.
    static inline bool startupCheckEnabled = true;
    // The start-up timer (tests fire it).
    QTimer *timer() const { return timer_; }

    // The check the timer runs; tests replace it.
    std::function<QCoro::Task<>(QWidget *context)> runCheck;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void check();

    QWidget *child_;
    QTimer *timer_;
    bool armed_ = false;
    bool checked_ = false;
};
