/*
 * Declares the sidebar's collapse tab, which has a fixed 20 × 44 size. It also holds the position
 * the desktop frame moves it to: y 56, and x 256 when open or 44 when collapsed. Collapsed and
 * hover flags drive its painting.
 */
#pragma once

#include <QAbstractButton>

// The sidebar's collapse tab: 20 × 44, rounded on the right, caret right when collapsed.
class CollapseToggleBtn : public QAbstractButton {
    Q_OBJECT
public:
    explicit CollapseToggleBtn(QWidget *parent = nullptr);
    void setCollapsed(bool collapsed);
    bool isCollapsed() const { return collapsed_; }
    bool isHovered() const { return hovered_; }
    QSize sizeHint() const override { return {kWidth, kHeight}; }
    static constexpr int kWidth = 20, kHeight = 44, kTop = 56, kLeftOpen = 256, kLeftCollapsed = 44;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool collapsed_ = false;
    bool hovered_ = false;
};
