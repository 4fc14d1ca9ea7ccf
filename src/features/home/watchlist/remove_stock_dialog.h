#pragma once

#include "design/widgets/window_overlay.h"

#include <QCoro/QCoroTask>
#include <QPointer>

class QAbstractButton;

// "删除自选": asks whether to remove one stock, centred over a window on a dimmed layer. A tap
// outside or Escape answers no.
class RemoveStockDialog : public WindowOverlay {
    Q_OBJECT
public:
    // Shows the dialog over `context`'s window and answers when it closes; no when the context is
    // gone or the dialog goes without an answer.
    static QCoro::Task<bool> ask(QPointer<QWidget> context, QString code, QString name);

    RemoveStockDialog(QWidget *window, const QString &code, const QString &name);
    ~RemoveStockDialog() override;

    static QString textFor(const QString &code, const QString &name);
    QString text() const { return text_; }
    QAbstractButton *cancelButton() const { return cancel_; }
    QAbstractButton *confirmButton() const { return confirm_; }
    QWidget *box() const { return box_; }
    static QList<RemoveStockDialog *> shownIn(QWidget *window);

Q_SIGNALS:
    void finished(bool yes);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void ownerGone() override { answer(false); }

private:
    void answer(bool yes);

    QString text_;
    QWidget *box_;
    QAbstractButton *cancel_;
    QAbstractButton *confirm_;
    bool answered_ = false;
};
