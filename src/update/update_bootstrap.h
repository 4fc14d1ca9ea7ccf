#pragma once

#include <QWidget>

// Wraps the router's output once, above the navigator, and shows its child unchanged.
class UpdateBootstrap : public QWidget {
    Q_OBJECT
public:
    explicit UpdateBootstrap(QWidget *child, QWidget *parent = nullptr);
    QWidget *child() const { return child_; }

private:
    QWidget *child_;
};
