#pragma once

// The small icon button of the task overlays (TaskPalette::MiniButtonStyle): a glyph with a tooltip,
// in the style's ink unless given a colour; an inert one does nothing.

#include "design/widgets/color_token.h"

#include <QAbstractButton>

class TaskMiniButton : public QAbstractButton {
    Q_OBJECT
public:
    TaskMiniButton(char16_t glyph, const QString &tooltip, ColorToken color = {}, QWidget *parent = nullptr);
    // An inert button shows the arrow and tells no tap (a form's close while it submits).
    void setInert(bool inert);
    QSize sizeHint() const override;

Q_SIGNALS:
    void tapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    char16_t glyph_;
    bool inert_ = false;
    ColorToken color_;
    bool hovered_ = false;
};
