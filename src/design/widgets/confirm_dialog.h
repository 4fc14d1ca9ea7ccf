#pragma once

#include "design/widgets/yes_no_button.h"

#include <QAbstractButton>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

class QAbstractButton;

// A small yes/no dialog centred over a window on a dimmed layer: a title, a text, "取消" and a
// confirm button (red text, or red filled with white text).
class ConfirmDialog : public OverlayDialog {
    Q_OBJECT
public:
    struct Options {
        QString title;
        qreal titleSize = 20;
        QString text;
        QString cancelText = QStringLiteral("取消");
        QString confirmText;
        bool confirmFilled = false;  // red fill with white text; else red text
        bool dismissible = true;     // a tap outside answers no (Escape always does)
    };

    // Shows the dialog over `context`'s window and answers when it closes; no when the context is
    // gone (the dialog then closes too) or the dialog goes without an answer.
    static QCoro::Task<bool> ask(QPointer<QWidget> context, Options options);

    ConfirmDialog(QWidget *window, Options options);

    QAbstractButton *cancelButton() const { return cancel_; }
    QAbstractButton *confirmButton() const { return confirm_; }
    const Options &options() const { return options_; }

    // The shown dialogs of a window (tests find them here).
    static QList<ConfirmDialog *> shownIn(QWidget *window) { return OverlayDialog::shownIn<ConfirmDialog>(window); }

private:
    Options options_;
    QAbstractButton *cancel_;
    QAbstractButton *confirm_;
};
