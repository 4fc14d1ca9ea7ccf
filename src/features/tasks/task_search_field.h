#pragma once

#include <QWidget>

class QLineEdit;
class QAbstractButton;

// "搜索任务名称...": a rounded field with an optional search icon in front and a clear icon while
// it holds text. It tells each change the user makes and a tap on the clear icon.
class TaskSearchField : public QWidget {
    Q_OBJECT
public:
    explicit TaskSearchField(bool withIcon, QWidget *parent = nullptr,
                             const QString &hint = QStringLiteral("搜索任务名称..."));
    QLineEdit *field() const { return field_; }
    QAbstractButton *clearButton() const { return clear_; }
    // Shows `text` without counting as an edit.
    void setTextSilently(const QString &text);
    QSize sizeHint() const override { return {320, 40}; }

Q_SIGNALS:
    void edited(const QString &text);
    void clearRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void restyle();
    QLineEdit *field_;
    QAbstractButton *clear_;
};
