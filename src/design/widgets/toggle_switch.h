#pragma once

#include <QAbstractButton>

class QPainter;

// The on/off switch of the settings rows and the MCP rows: a rounded track, brand blue when on,
// with a round thumb. A tap emits `requested` with the other value; the owner decides and sets
// the shown value with setOn, so a refused change never shows.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget *parent = nullptr);

    bool isOn() const { return on_; }
    void setOn(bool on);

    QSize sizeHint() const override { return {kWidth, kHeight}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr int kWidth = 40, kHeight = 22;
    // Draws a switch into `box` (kWidth × kHeight); the MCP rows paint theirs this way.
    static void paintSwitch(QPainter &p, const QRectF &box, bool on, bool enabled, const QWidget *context);

Q_SIGNALS:
    void requested(bool value);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool on_ = false;
};
