#pragma once

// The chat page while its thread loads, and when loading it failed.

#include "design/widgets/styled_button.h"

#include <QWidget>
#include <functional>

class StyledText;

// The spinner with "加载中...", centred.
class ChatLoadingView : public QWidget {
    Q_OBJECT
public:
    explicit ChatLoadingView(QWidget *parent = nullptr);
};

// "加载失败" with the failure's text and "重试", centred.
class ChatLoadErrorView : public QWidget {
    Q_OBJECT
public:
    explicit ChatLoadErrorView(std::function<void()> onRetry, QWidget *parent = nullptr);
    void setError(const QString &text);
    QString errorText() const;
    QAbstractButton *retryButton() const { return retry_; }

private:
    StyledText *text_;
    StyledButton *retry_;
};
