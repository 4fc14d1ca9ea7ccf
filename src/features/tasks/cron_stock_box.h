#pragma once

// The cron-task form's chosen stocks: a chip for each, in a box that acts like a field.

#include <QAbstractButton>
#include <QWidget>

class QVBoxLayout;
class TaskMiniButton;

// A chosen stock: its name and a small cross.
class CronStockChip : public QWidget {
    Q_OBJECT
public:
    CronStockChip(const QString &label, QWidget *parent = nullptr);
    TaskMiniButton *removeButton() const { return remove_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TaskMiniButton *remove_;
};

// The stock box: the chips in `content()`, or the placeholder "点击选择自选股".
class CronStockBox : public QAbstractButton {
    Q_OBJECT
public:
    explicit CronStockBox(QWidget *parent = nullptr);
    QWidget *content() const { return content_; }
    void setEmpty(bool empty);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // As high as the rows its chips wrap onto at that width.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *content_;
    QVBoxLayout *flow_;
    bool empty_ = true;
};
