#pragma once

// The small icon button of the task overlays: a 12 px glyph in a tap area padded by 4 with corners
// rounded by 8, a tooltip, the tertiary text colour unless given one; inert without an action.

#include "design/widgets/color_token.h"

#include <QAbstractButton>
#include <functional>

class TaskMiniButton : public QAbstractButton {
    Q_OBJECT
public:
    TaskMiniButton(char16_t glyph, const QString &tooltip, std::function<void()> onTap, ColorToken color = {},
                   QWidget *parent = nullptr);
    void setOnTap(std::function<void()> onTap);
    QSize sizeHint() const override { return {kIcon + 2 * kPad, kIcon + 2 * kPad}; }

    static constexpr int kIcon = 12, kPad = 4, kRadius = 8;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    char16_t glyph_;
    std::function<void()> onTap_;
    ColorToken color_;
    bool hovered_ = false;
};
