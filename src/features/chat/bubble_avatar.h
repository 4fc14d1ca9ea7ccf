#pragma once

#include "design/tokens/chat_palette.h"

#include <QWidget>

// The 28 px round badge before (assistant) or after (user) a bubble.
class BubbleAvatar : public QWidget {
    Q_OBJECT
public:
    explicit BubbleAvatar(bool isUser, QWidget *parent = nullptr);
    void setText(const QString &text);
    QString text() const { return text_; }
    bool isUser() const { return isUser_; }
    static constexpr int kSize = ChatPalette::AvatarStyle{}.size;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool isUser_;
    QString text_;
};
