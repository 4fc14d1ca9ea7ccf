#pragma once

// The frame of every dialog that lies over a window: a layer that follows the window's size, dims
// what lies below and takes every tap and key that misses the dialog, so nothing behind it reacts,
// and a box placed on it (centred, a sheet along the bottom, or the whole layer). Tab and Shift+Tab
// go round the dialog's own controls only; as it goes, the keys go back where they were before it.
// A tap on the dim dismisses it where its frame allows, Escape is its cancel (what its close or 取消
// button does) unless its frame forbids it; it closes with the view that opened it. It answers
// once: the code it is given, or the frame's `none` when it is dismissed, when its owner goes or
// when it is destroyed unanswered. The answer reaches an awaiting coroutine however the dialog ends
// (utils/dialog_answer.h).

#include "design/tokens/app_elevation.h"
#include "design/widgets/color_token.h"
#include "utils/dialog_answer.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

class OverlayDialog : public QWidget {
    Q_OBJECT
public:
    enum class Placement {
        centred,      // in the middle of the window
        bottomSheet,  // against the bottom edge, centred across
        fill,         // the whole layer: the dialog draws and places its own card
    };
    enum class DimTap {
        closes,           // at the press
        closesOnRelease,  // when the press and the release both land on the dim
        holds,
    };

    struct Frame {
        ColorToken dim;  // none: a clear layer that still takes every tap
        Placement placement = Placement::centred;
        int width = 400;          // the box's widest; 0: as wide as its content asks
        int sideMargin = 24;      // kept free left and right of the box
        int verticalMargin = -1;  // kept free above and below the box; negative: it may outgrow the window
        int height = 0;           // the box's height when it is fixed; 0: what its content asks for
        int maxHeight = QWIDGETSIZE_MAX;
        qreal maxHeightFraction = 0;  // of the window's height; 0: no such bound
        bool fixedWidth = false;      // the box keeps exactly its width, below its layout's minimum too
        ColorToken boxFill;           // none: the box draws itself
        ColorToken boxBorder;         // drawn when borderWidth > 0
        qreal borderWidth = 0;
        qreal radius = 14;
        std::function<QList<BoxShadow>(const QWidget *)> shadow;
        DimTap dimTap = DimTap::closes;
        bool escapeCloses = true;  // Escape runs cancel()
        bool takesKeys = true;     // false: other keys go on to the parent (a dialog laid inside a page)
        int none = 0;              // the answer of a dialog that goes without one
    };

    OverlayDialog(QWidget *window, Frame frame);
    ~OverlayDialog() override;

    QWidget *box() const { return box_; }
    const Frame &frame() const { return frame_; }
    bool isAnswered() const { return answered_; }

    // The dialog belongs to `owner` (the view that opened it): when the owner goes, the dialog is
    // dismissed, so nothing of a closed screen stays over the next one.
    void closeWith(QObject *owner);
    // Shows the dialog over the window, places its box and takes the keyboard focus.
    void open();
    // Puts `content` in the box, filling it (a layer that hosts a page or a dialog of its own).
    void setContent(QWidget *content);
    // Places the box again (after its content changed size).
    void relayout();
    // Where the box goes on the layer as it is now.
    QRect boxGeometry() const { return box_->geometry(); }

    // The dialog on top of the others over the window (its direct child, shown, unanswered, taking
    // the keys); none when the window has none.
    static OverlayDialog *modalIn(QWidget *window);

    // The shown, unanswered dialogs of type T over a window.
    template <class T>
    static QList<T *> shownIn(QWidget *window) {
        QList<T *> out;
        for (T *d : window->findChildren<T *>(Qt::FindDirectChildrenOnly)) {
            if (d->isVisible() && !d->isAnswered()) out << d;
        }
        return out;
    }

    // Closes the dialog with `context` and waits for its code: none when it goes first.
    static QCoro::Task<int> awaitAnswer(QPointer<QWidget> context, OverlayDialog *dialog);

    // A whole page over `owner`'s window, on a layer that is clear unless `dim` is given: neither a
    // tap nor Escape closes it, only the page's own controls through the `close` it is given; it
    // takes the keys, follows the window's size and goes with `owner`. Null without an owner or
    // when `make` gives no page.
    using PageMaker = std::function<QWidget *(QWidget *box, std::function<void()> close)>;
    static OverlayDialog *openPage(QWidget *owner, const QString &name, const PageMaker &make, ColorToken dim = {});

    // The same for an answer signal of the dialog's own, whose arguments make a T.
    template <class T, class Dialog, class Owner, class... Args>
    static QCoro::Task<T> awaitAnswer(QPointer<QWidget> context, Dialog *dialog, void (Owner::*signal)(Args...),
                                      T none) {
        if (dialog) dialog->closeWith(context);
        T value = co_await awaitDialogAnswer(dialog, signal, std::move(none));
        co_return value;
    }

Q_SIGNALS:
    void answered(int code);

protected:
    // Answers once: hides the dialog, deletes it later, then emits answered(code). False when it
    // had answered already.
    bool answer(int code);
    // A tap on the dim or Escape (where the frame allows them), or the owner going: answers none.
    // Dialogs with an answer signal of their own give their none there too.
    virtual void dismiss();
    // Escape, where the frame allows it: the dialog's cancel, what its close or 取消 button does.
    // By default the dismissal.
    virtual void cancel() { dismiss(); }
    // The box's height at `width` with `room` at most; the default is the frame's fixed height,
    // else what the box's layout asks for.
    virtual int boxHeightFor(int width, int room);

    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    // The second press of a double click whose first click opened the dialog: no tap on the dim.
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

    // The keys, as the dialog shows (open() takes them): what had them is kept for giveFocusBack().
    void takeFocus();
    // As the dialog goes with the keys (an answer gives them back): they go back where they were
    // before it took them, or to the dialog that stays on top.
    void giveFocusBack();

private:
    Frame frame_;
    QWidget *box_;
    QPointer<QWidget> focusBefore_;
    bool answered_ = false;
    bool ownerGone_ = false;
    bool pressedOnDim_ = false;  // the press now held began on the dim, after the dialog was shown
};
