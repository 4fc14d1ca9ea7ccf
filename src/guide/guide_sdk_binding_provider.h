#pragma once

#include <QWidget>

// The outermost wrapper of every routed page: it shows its one child unchanged and adds nothing.
class GuideSdkBindingProvider : public QWidget {
    Q_OBJECT
public:
    explicit GuideSdkBindingProvider(QWidget *child, QWidget *parent = nullptr);
    QWidget *child() const { return child_; }

private:
    QWidget *child_;
};
