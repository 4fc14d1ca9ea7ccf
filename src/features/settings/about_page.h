#pragma once

#include "layout/scaffold_parts.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <functional>

class QAbstractButton;
class QVBoxLayout;
class BaseDialog;

// "关于": the brand, the version with a forced update check, the operator's registration data, the
// risk notice and the two documents.
class AboutPage : public OverlayPage {
    Q_OBJECT
public:
    explicit AboutPage(QWidget *parent = nullptr);
    bool isChecking() const { return checking_; }
    QAbstractButton *checkUpdateButton() const { return check_; }
    BaseDialog *dialog() const { return dialog_; }
    void checkForUpdate();

    // The check that the button runs; tests replace it.
    std::function<QCoro::Task<>(QWidget *)> runCheck;

private:
    void addVersionRow(QWidget *body, QVBoxLayout *col);
    QWidget *buildInfoBox(QWidget *body);
    QWidget *buildLinks(QWidget *body);
    void refresh();
    BaseDialog *dialog_;
    QAbstractButton *check_;
    QWidget *spinner_;
    bool checking_ = false;
};
