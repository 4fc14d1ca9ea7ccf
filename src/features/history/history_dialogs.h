#pragma once

// The history page's card menu (a sheet from the bottom of the window) and its rename dialog.

#include "design/widgets/window_overlay.h"

#include <QList>

class QAbstractButton;
class QLineEdit;

// "重命名", "置顶对话" or "取消置顶", "删除对话". A choice closes the sheet and is announced; a
// tap outside or Escape closes it without one.
class HistoryActionSheet : public WindowOverlay {
    Q_OBJECT
public:
    enum class Action { rename, togglePin, remove };

    HistoryActionSheet(QWidget *window, bool pinned);

    QAbstractButton *entry(Action action) const;
    QWidget *sheet() const { return sheet_; }

Q_SIGNALS:
    void chosen(HistoryActionSheet::Action action);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void close();

    QWidget *sheet_;
    QList<QAbstractButton *> entries_;
};

// "重命名对话": one focused field holding the title. "确定" or Enter gives the trimmed text;
// "取消", a tap outside or Escape give nothing.
class RenameHistoryDialog : public WindowOverlay {
    Q_OBJECT
public:
    RenameHistoryDialog(QWidget *window, const QString &title);

    QLineEdit *field() const { return field_; }
    QAbstractButton *confirmButton() const { return confirm_; }
    QAbstractButton *cancelButton() const { return cancel_; }

Q_SIGNALS:
    void accepted(const QString &text);
    void rejected();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void finish(bool accept);

    QWidget *box_;
    QLineEdit *field_;
    QAbstractButton *confirm_;
    QAbstractButton *cancel_;
    bool done_ = false;
};
