#pragma once

// A yes/no dialog box centred over a window on a dimmed layer. It answers once: yes or no from
// its buttons, no when a tap outside or Escape dismisses it (where allowed), when its owner goes,
// or when it is deleted unanswered. Subclasses fill box() with their contents.

#include "design/widgets/color_token.h"
#include "design/widgets/window_overlay.h"

#include <QAbstractButton>
#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>

// A button of the box's row: its text in `text`, on `fill` when given, else on a light hover fill.
class YesNoButton : public QAbstractButton {
public:
    YesNoButton(const QString &label, const QFont &font, ColorToken text, ColorToken fill, QWidget *parent);
    QSize sizeHint() const override;

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    ColorToken text_, fill_;
};

class YesNoOverlay : public WindowOverlay {
    Q_OBJECT
public:
    ~YesNoOverlay() override;

    QWidget *box() const { return box_; }
    bool isAnswered() const { return answered_; }

    // Closes with `context` and answers when it closes; `dialog` is one made over context's window.
    static QCoro::Task<bool> awaitAnswer(QPointer<QWidget> context, YesNoOverlay *dialog);

    // The shown, unanswered dialogs of type T over a window.
    template <class T>
    static QList<T *> shownIn(QWidget *window) {
        QList<T *> out;
        for (T *d : window->findChildren<T *>(Qt::FindDirectChildrenOnly)) {
            if (d->isVisible() && !d->isAnswered()) out << d;
        }
        return out;
    }

Q_SIGNALS:
    void finished(bool yes);

protected:
    YesNoOverlay(QWidget *window, QColor dim, ColorToken boxFill, bool dismissible = true);

    // The buttons answer no and yes.
    void answerWith(QAbstractButton *no, QAbstractButton *yes);
    void answer(bool yes);

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void ownerGone() override { answer(false); }

private:
    QWidget *box_;
    ColorToken boxFill_;
    bool dismissible_;
    bool answered_ = false;
};
