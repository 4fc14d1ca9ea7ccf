#pragma once

// The small painted widgets of the narrow frame's app bar: its bell and the wave under it.

#include <QAbstractButton>
#include <QColor>
#include <QPainterPath>
#include <QWidget>

// The narrow app bar's bell: 38 × 38 (4 px margin right), a white outline bell and, above 0, a
// red badge with the count ("99+" from 100).
class NotificationBell : public QAbstractButton {
    Q_OBJECT
public:
    explicit NotificationBell(QWidget *parent = nullptr);
    void setCount(int count);
    int count() const { return count_; }
    // What the badge shows; empty when no badge is drawn.
    static QString badgeText(int count);
    QRect badgeRect() const;
    QSize sizeHint() const override { return {kSize + kMarginRight, kSize}; }
    static constexpr int kSize = 38, kMarginRight = 4;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int count_ = 0;
};

// The wave over the lower edge of the narrow app bar's strip, in the page background colour.
class NavBarWave : public QWidget {
    Q_OBJECT
public:
    explicit NavBarWave(QWidget *parent = nullptr);
    void setColor(const QColor &color);
    QColor color() const { return color_; }
    // The filled path for a box of width w and height h.
    static QPainterPath path(qreal w, qreal h);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor color_;
};
