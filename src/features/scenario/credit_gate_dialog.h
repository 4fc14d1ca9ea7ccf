#pragma once

// The two credit dialogs before an agent is chosen, centred over the window on a dimmed layer:
// "积分余额不足" (取消 / 去充值 / 继续) and "积分不足" (我知道了 / 去充值). A tap outside the box or
// Escape dismisses them.

#include "design/widgets/window_overlay.h"
#include "features/scenario/scenario_state.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>

class QAbstractButton;

class CreditGateDialog : public WindowOverlay {
    Q_OBJECT
public:
    enum class Kind { lowCredit, exhausted };

    // Shows the dialog over `context`'s window and answers when it closes; dismissed when the
    // context goes (the dialog then closes too) or the dialog goes without an answer.
    static QCoro::Task<CreditChoice> ask(QPointer<QWidget> context, Kind kind, QString text);

    CreditGateDialog(QWidget *window, Kind kind, const QString &text);
    ~CreditGateDialog() override;

    Kind kind() const { return kind_; }
    QString title() const;
    QString text() const { return text_; }
    // The buttons in their order, left to right.
    const QList<QAbstractButton *> &buttons() const { return buttons_; }
    QAbstractButton *button(const QString &label) const;
    QWidget *box() const { return box_; }

    // The shown dialogs of a window (tests find them here).
    static QList<CreditGateDialog *> shownIn(QWidget *window);

Q_SIGNALS:
    void finished(CreditChoice choice);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void ownerGone() override { answer(CreditChoice::dismissed); }

private:
    void answer(CreditChoice choice);

    Kind kind_;
    QString text_;
    QWidget *box_;
    QList<QAbstractButton *> buttons_;
    bool answered_ = false;
};
