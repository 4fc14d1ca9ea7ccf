/*
 * A QLayout with at most one item, placed inside padding held as QMarginsF; count() reads only the
 * single item pointer, so it is one while an item is set and zero otherwise.
 */
#pragma once

#include <QLayout>
#include <QMarginsF>

// Lays out one widget inside fractional padding (the designs use paddings such as 28.8 px).
class PaddingLayout : public QLayout {
public:
    explicit PaddingLayout(QWidget *parent = nullptr);
    ~PaddingLayout() override;

    void setPadding(const QMarginsF &padding);
    QMarginsF padding() const { return padding_; }

    void addItem(QLayoutItem *item) override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    int count() const override { return item_ ? 1 : 0; }
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    QSize maximumSize() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    Qt::Orientations expandingDirections() const override;
    void setGeometry(const QRect &rect) override;

private:
    QSize grow(const QSize &size) const;
    // The only item slot; null until addItem sets it.
    QLayoutItem *item_ = nullptr;
    QMarginsF padding_;
};
