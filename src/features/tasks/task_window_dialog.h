#pragma once

// The dialogs of task creation that lie over the whole window: a dimmed layer and a centred box.
// Each ends once with a code (0: closed without an answer); a tap outside the box or Escape closes
// it when it is dismissible.

#include "design/widgets/window_overlay.h"

#include <QList>
#include <QPointer>

class TaskWindowDialog : public WindowOverlay {
    Q_OBJECT
public:
    TaskWindowDialog(QWidget *window, int boxWidth, bool dismissible, qreal maxHeightFraction = 0.9);
    ~TaskWindowDialog() override;

    QWidget *box() const { return box_; }
    bool isAnswered() const { return answered_; }
    // The shown, unanswered dialogs of a window of type T (tests find them here).
    template <class T>
    static QList<T *> shownIn(QWidget *window) {
        QList<T *> out;
        for (T *d : window->findChildren<T *>(Qt::FindDirectChildrenOnly)) {
            if (d->isVisible() && !d->isAnswered()) out << d;
        }
        return out;
    }

Q_SIGNALS:
    void finished(int code);

protected:
    void answer(int code);
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void placeBox();
    void showDialog();

    QWidget *box_;
    int boxWidth_;
    bool dismissible_;
    qreal maxHeightFraction_;
    bool answered_ = false;
};
