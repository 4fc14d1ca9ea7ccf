#pragma once

// The small icon button of the task overlays (TaskPalette::MiniButtonStyle): a glyph with a tooltip,
// in the style's ink unless given a colour; inert without an action.

#include "design/widgets/color_token.h"

#include <QAbstractButton>
#include <functional>

class TaskMiniButton : public QAbstractButton {
    Q_OBJECT
public:
    TaskMiniButton(char16_t glyph, const QString &tooltip, std::function<void()> onTap, ColorToken color = {},
                   QWidget *parent = nullptr);
    void setOnTap(std::function<void()> onTap);
    QSize sizeHint() const override;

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
