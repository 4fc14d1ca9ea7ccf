#pragma once

// A rounded box with a fill and an optional hairline border around a laid-out body; its colours
// are read at each paint, so a theme switch shows at once.

#include "design/widgets/color_token.h"

#include <QWidget>

class RoundedBox : public QWidget {
    Q_OBJECT
public:
    // An empty token draws nothing: no fill, or no border (as does a fully transparent border).
    RoundedBox(ColorToken fill, ColorToken border, qreal radius, QWidget *parent = nullptr);
    void setColours(ColorToken fill, ColorToken border);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ColorToken fill_, border_;
    qreal radius_;
};
