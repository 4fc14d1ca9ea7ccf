#pragma once

// The two credit dialogs before an agent is chosen, centred over the window on a dimmed layer:
// "积分余额不足" (取消 / 去充值 / 继续) and "积分不足" (我知道了 / 去充值). A tap outside the box or
// Escape dismisses them.

#include "design/widgets/overlay_dialog.h"
#include "features/scenario/scenario_state.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>

class QAbstractButton;

class CreditGateDialog : public OverlayDialog {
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

    // The shown dialogs of a window (tests find them here).
    static QList<CreditGateDialog *> shownIn(QWidget *window);

Q_SIGNALS:
    void finished(CreditChoice choice);

protected:
    void dismiss() override { choose(CreditChoice::dismissed); }

private:
    void choose(CreditChoice choice);

    Kind kind_;
    QString text_;
    QList<QAbstractButton *> buttons_;
};
