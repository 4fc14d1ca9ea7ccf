#pragma once

#include <QCheckBox>

// The client's check box (ControlPalette::CheckBoxStyle): a small rounded box outlined in the
// theme's secondary text colour so it stands out on both canvases, filled in the accent blue with
// a white tick when ticked; the text, if any, to its right in the secondary text colour. One that
// takes the focus by Tab keeps room round its box for the focus ring, shown alike on an empty and
// a ticked box.
class AppCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit AppCheckBox(const QString &text = {}, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }

private:
    int ringRoom() const;
};
