#pragma once

#include <QWidget>
#include <functional>

class QLineEdit;
class QAbstractButton;

// "搜索任务名称...": a rounded field with an optional search icon in front and a clear icon while
// it holds text. onEdited runs on each change the user makes; onClear on the clear icon.
class TaskSearchField : public QWidget {
    Q_OBJECT
public:
    TaskSearchField(bool withIcon, std::function<void(const QString &)> onEdited, std::function<void()> onClear,
                    QWidget *parent = nullptr, const QString &hint = QStringLiteral("搜索任务名称..."));
    QLineEdit *field() const { return field_; }
    QAbstractButton *clearButton() const { return clear_; }
    // Shows `text` without counting as an edit.
    void setTextSilently(const QString &text);
    QSize sizeHint() const override { return {320, 40}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void restyle();
    QLineEdit *field_;
    QAbstractButton *clear_;
};
