#pragma once

#include "update/update_dialog_frame.h"

// The answer to a check that found nothing to install: an icon, one line and "确定". A click
// outside closes it too.
class UpdateNoticeDialog : public OverlayDialog {
    Q_OBJECT
public:
    enum class Kind {
        upToDate,   // "当前已是最新版本"
        failed,     // the manifest could not be had
        throttled,  // asked again within the hour
    };

    UpdateNoticeDialog(QWidget *window, Kind kind);

    static QString textFor(Kind kind);
    // The notice for a decision's reason without an update.
    static Kind kindFor(const QString &reason);

    Kind kind() const { return kind_; }
    QString text() const { return textFor(kind_); }
    QAbstractButton *okButton() const { return ok_; }
    static QList<UpdateNoticeDialog *> shownIn(QWidget *window);

private:
    Kind kind_;
    QAbstractButton *ok_;
};
