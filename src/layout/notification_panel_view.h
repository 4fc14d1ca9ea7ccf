#pragma once

#include <QString>
#include <QWidget>

// The notice panel a frame mounts over its host: mounted with the frame, it loads when created and
// whenever it is shown again. It tells its frame what a tap on it asks for.
class NotificationPanelView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual void setPanelVisible(bool visible) = 0;
Q_SIGNALS:
    void closeRequested();
    void threadOpenRequested(const QString &threadId);
    void taskOpenRequested(const QString &runId);
    void couponsOpenRequested();
    void unreadCountChanged(int count);
};
