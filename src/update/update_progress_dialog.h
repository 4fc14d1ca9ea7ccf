#pragma once

#include "design/widgets/arc_spinner.h"
#include "update/update_dialog_frame.h"
#include "update/update_models.h"

#include <QPointer>

class QStackedWidget;
class QVBoxLayout;
class StyledText;
class UpdateService;

// The progress of an upgrade: a bar with its percentage while the download's size is known, else
// a spinner, and the stage's text. No title, no buttons, no closing by a click outside. A failure
// stops the spinner for a failure sign, shows the text in red with what failed below it, and a
// button: "关闭" for an upgrade the user chose, "退出" (ending the app) for a forced one.
class UpdateProgressDialog : public OverlayDialog {
    Q_OBJECT
public:
    UpdateProgressDialog(QWidget *window, UpdateService &service, bool closableOnFailure);

    static constexpr int kWidth = 360;

    UpdateStage stage() const { return stage_; }
    std::optional<double> fraction() const { return fraction_; }
    QString message() const { return message_; }
    QString stageText() const { return stageText(stage_, message_); }
    bool showsBar() const;
    // What failed, as the upgrade told it; empty before a failure.
    QString reasonText() const;
    bool spinnerTurning() const;
    // Every face shown so far, in order: the stage text, with "▮" in front while the bar shows.
    const QStringList &history() const { return history_; }
    // Shown only after a failure: "关闭", or "退出" for a forced upgrade.
    QAbstractButton *closeButton() const { return close_; }
    bool canClose() const;

    static QString stageText(UpdateStage stage, const QString &message);
    // The open dialogs of a window (tests find them here).
    static QList<UpdateProgressDialog *> shownIn(QWidget *window);

    // Takes the service's events from now on; the upgrade's first event, the start of the
    // download, is not shown (the dialog starts with its own text).
    void subscribe();
    void apply(const UpdateProgress &event);

protected:
    // Escape closes only what "关闭" closes: a failed upgrade that is not forced.
    void cancel() override;

private:
    QWidget *buildIndicator();
    void addStageTexts(QVBoxLayout *col);
    QWidget *buildCloseRow();
    void take(const UpdateProgress &event);
    void refresh();

    UpdateService &service_;
    bool closableOnFailure_;
    bool subscribed_ = false;
    bool sawEvent_ = false;
    UpdateStage stage_ = UpdateStage::downloading;
    std::optional<double> fraction_;
    QString message_;
    QStringList history_;
    QStackedWidget *indicator_;
    ArcSpinner *spinner_;
    QWidget *bar_;
    StyledText *percent_;
    StyledText *text_;
    QWidget *reasonBox_;
    StyledText *reason_;
    QWidget *closeRow_;
    QAbstractButton *close_;
};

// Opens the progress dialog over the context's window without waiting for it.
UpdateProgressDialog *showUpdateProgressDialog(QWidget *context, UpdateService &service, bool closableOnFailure);
