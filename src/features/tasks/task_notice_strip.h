#pragma once

#include <QWidget>

// The strip over the task list that says where the generated reports are.
class TaskNoticeStrip : public QWidget {
    Q_OBJECT
public:
    explicit TaskNoticeStrip(QWidget *parent = nullptr);
    static inline const QString kText = QStringLiteral("查看自动化生成的报表，请进入子任务查看");
    QSize sizeHint() const override { return {400, 36}; }

protected:
    void paintEvent(QPaintEvent *event) override;
};
