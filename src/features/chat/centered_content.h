#pragma once

#include <QWidget>

// Centres one widget horizontally and gives it at most `maxWidth` of the width it gets.
class CenteredContent : public QWidget {
    Q_OBJECT
public:
    CenteredContent(QWidget *content, int maxWidth, QWidget *parent = nullptr);
    QWidget *content() const { return content_; }
    int maxWidth() const;
    void setMaxWidth(int maxWidth);

    static constexpr int kMaxWidth = 1148;

private:
    QWidget *content_;
};
