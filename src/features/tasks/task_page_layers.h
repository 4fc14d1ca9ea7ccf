#pragma once

// The task page's own dialogs: the overlay-dialog frame laid over the page (not the window), with a
// centred card. The page's state decides which are shown, so a tap on the dimmed area runs the
// layer's dismiss action (when it has one) instead of answering, and Escape asks for what its close
// button does; taps on the card stay there, and other keys go on to the page as before. A layer has
// the keys while it is shown and gives them back as it goes.

#include "data/models/task_models.h"
#include "design/widgets/color_token.h"
#include "design/widgets/overlay_dialog.h"

#include <QAbstractButton>
#include <QWidget>
#include <functional>

class StyledText;

class TaskPageLayer : public OverlayDialog {
    Q_OBJECT
public:
    // `dim` defaults to the page's dialog dim.
    TaskPageLayer(QWidget *page, int cardWidth, std::function<void()> onDismiss, ColorToken dim = {});
    QWidget *card() const { return card_; }
    QRect cardGeometry() const { return boxGeometry(); }

Q_SIGNALS:
    // The layer asks its page to close it (the page's state decides).
    void closeRequested();

protected:
    void dismiss() override;
    void cancel() override;
    // Shown over the page, the layer takes the keys (Escape is its close); hidden, it gives them
    // back.
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

    QWidget *card_;
    std::function<void()> onDismiss_;
};

// The rerun and delete confirmations (400 wide): a title, a text, an optional amber note, "取消"
// and the confirm button.
class TaskConfirmLayer : public TaskPageLayer {
    Q_OBJECT
public:
    struct Options {
        QString title, text, note, confirmText;
        bool danger = false;  // red confirm button, else blue
    };
    TaskConfirmLayer(QWidget *page, Options options);

    static Options rerunOptions(const TaskItem &task);
    static Options deleteOptions(const TaskItem &task);

    const Options &options() const { return options_; }
    QAbstractButton *cancelButton() const { return cancel_; }
    QAbstractButton *confirmButton() const { return confirm_; }
    static constexpr int kWidth = 400;

Q_SIGNALS:
    void cancelled();  // "取消" or a tap on the dimmed area
    void confirmed();

protected:
    void dismiss() override;
    void cancel() override;

private:
    Options options_;
    QAbstractButton *cancel_;
    QAbstractButton *confirm_;
};
