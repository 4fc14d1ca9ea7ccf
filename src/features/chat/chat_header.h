#pragma once

#include "features/chat/chat_page_rules.h"

#include <QColor>
#include <QWidget>
#include <optional>

class StyledText;

// A pill with an icon and a label.
class HeaderChip : public QWidget {
    Q_OBJECT
public:
    explicit HeaderChip(QWidget *parent = nullptr);
    // No icon colour: the default blue.
    void setContent(int codePoint, const QString &label, std::optional<QColor> iconColor);
    int codePoint() const { return codePoint_; }
    QString label() const { return label_; }
    std::optional<QColor> iconColor() const { return iconColor_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int codePoint_ = 0;
    QString label_;
    std::optional<QColor> iconColor_;
};

// The row above the transcript: the counts and the mode's or the agent's chip.
class ChatHeader : public QWidget {
    Q_OBJECT
public:
    explicit ChatHeader(QWidget *parent = nullptr);
    void setCounts(const QString &text);
    void setChip(const chat_page_rules::HeaderChip &chip);
    QString countsText() const;
    HeaderChip *chip() const { return chip_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    StyledText *counts_;
    QWidget *countsGap_;
    HeaderChip *chip_;
    chat_page_rules::HeaderChip shown_;
};
