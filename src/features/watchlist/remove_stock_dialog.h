#pragma once

#include "design/widgets/yes_no_button.h"

#include <QAbstractButton>
#include <QCoro/QCoroTask>
#include <QPointer>

class QAbstractButton;

// "删除自选": asks whether to remove one stock, centred over a window on a dimmed layer. A tap
// outside or Escape answers no.
class RemoveStockDialog : public OverlayDialog {
    Q_OBJECT
public:
    // Shows the dialog over `context`'s window and answers when it closes; no when the context is
    // gone or the dialog goes without an answer.
    static QCoro::Task<bool> ask(QPointer<QWidget> context, QString code, QString name);

    RemoveStockDialog(QWidget *window, const QString &code, const QString &name);

    static QString textFor(const QString &code, const QString &name);
    QString text() const { return text_; }
    QAbstractButton *cancelButton() const { return cancel_; }
    QAbstractButton *confirmButton() const { return confirm_; }
    static QList<RemoveStockDialog *> shownIn(QWidget *window) {
        return OverlayDialog::shownIn<RemoveStockDialog>(window);
    }

private:
    QString text_;
    QAbstractButton *cancel_;
    QAbstractButton *confirm_;
};
