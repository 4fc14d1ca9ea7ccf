#pragma once

#include "update/update_dialog_frame.h"
#include "update/update_models.h"

#include <QCoro/QCoroTask>
#include <QPointer>

class QScrollArea;
class StyledButton;

// "发现新版本": the current and the latest version, the release notes, "稍后" and "立即升级".
// A click outside does not close it.
class UpdateDialog : public OverlayDialog {
    Q_OBJECT
public:
    UpdateDialog(QWidget *window, UpdateRelease release);
    ~UpdateDialog() override;

    static inline const QString kDefaultNotes = QStringLiteral("（本次更新包含功能优化与问题修复）");
    static constexpr int kBodyWidth = 420;

    const UpdateRelease &release() const { return release_; }
    QAbstractButton *laterButton() const { return later_; }
    QAbstractButton *upgradeButton() const;
    bool isStarting() const { return starting_; }
    bool showsDefaultNotes() const { return defaultNotes_; }
    QScrollArea *scrollArea() const { return scroll_; }

    // The open dialogs of a window (tests find them here).
    static QList<UpdateDialog *> shownIn(QWidget *window);

Q_SIGNALS:
    void finished(bool upgrade);

protected:
    int boxHeightFor(int boxWidth, int room) override;
    void dismiss() override { choose(false); }

private:
    QWidget *buildTitleRow();
    QWidget *buildNotes();
    QWidget *buildButtonRow();
    void choose(bool upgrade);

    UpdateRelease release_;
    QWidget *titleRow_;
    QWidget *buttonRow_;
    QWidget *content_;
    QScrollArea *scroll_;
    QAbstractButton *later_;
    StyledButton *upgrade_;
    bool starting_ = false;
    bool defaultNotes_ = false;
};

// Opens the dialog over the context's window; true when the user chose to upgrade now, false for
// "稍后", any other way of closing, or a context that is gone.
QCoro::Task<bool> showUpdateDialog(QPointer<QWidget> context, UpdateRelease release);
