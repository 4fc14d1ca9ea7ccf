/*
 * Declares a QLayout that keeps its own item list and wraps the items into lines, so its height
 * depends on the width it gets.
 */
#pragma once

#include <QLayout>
#include <QList>

// Items left to right, wrapping onto new lines.
class FlowLayout : public QLayout {
public:
    FlowLayout(QWidget *parent, int hSpacing, int vSpacing);
    ~FlowLayout() override;
    void addItem(QLayoutItem *item) override;
    int count() const override { return int(items_.size()); }
    QLayoutItem *itemAt(int index) const override { return items_.value(index); }
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    // The rect's height is zero because only the width decides where lines wrap.
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    void setGeometry(const QRect &rect) override;
    // The hint is the minimum, one item's size; the real height comes from heightForWidth.
    QSize sizeHint() const override { return minimumSize(); }
    QSize minimumSize() const override;

private:
    int arrange(const QRect &rect, bool apply) const;
    QList<QLayoutItem *> items_;
    int hSpacing_, vSpacing_;
};
