#pragma once

#include "design/tokens/button_style.h"

#include <QAbstractButton>

class QPainter;

// A painted button whose sizes, font, glyph and colours by state all come from a ButtonStyle;
// the looks of the client's buttons are named functions that build one, not classes. One that
// takes the focus by Tab shows it with the focus ring.
class StyledButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit StyledButton(ButtonStyle style, const QString &text = QString(), QWidget *parent = nullptr);
    StyledButton(ButtonStyle style, QWidget *parent) : StyledButton(std::move(style), QString(), parent) {}

    const ButtonStyle &style() const { return style_; }
    void setStyle(ButtonStyle style);

    // The checked look without making the button checkable: a tab whose selection its owner sets.
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }

    // Checkable, but a click does not toggle it: its owner sets which button is checked.
    void setCheckedByOwner(bool byOwner);

    // The look this state would paint now, for the theme the button is drawn in.
    ButtonLook currentLook() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void nextCheckState() override;

private:
    void applyStyle();
    void paintLook(QPainter &p);
    // Where the fill and border lie, and their corners.
    QRectF boxRect() const;
    qreal boxRadius(const QRectF &box) const;

    ButtonStyle style_;
    bool selected_ = false;
    bool checkedByOwner_ = false;
};
