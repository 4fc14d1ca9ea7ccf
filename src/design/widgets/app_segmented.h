#pragma once

#include <QList>
#include <QWidget>
#include <functional>

// The segmented switch without its value type: labels, the selected index, and taps by index.
class AppSegmentedBase : public QWidget {
    Q_OBJECT
public:
    explicit AppSegmentedBase(QWidget *parent = nullptr);

    QStringList labels() const { return labels_; }
    int selectedIndex() const { return selected_; }
    QRectF segmentRect(int index) const;
    int segmentAt(const QPoint &pos) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void setLabels(const QStringList &labels);
    void setSelectedIndex(int index);
    virtual void tapped(int index) = 0;

    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    QStringList labels_;
    int selected_ = -1;
    int pressed_ = -1;
};

template <class T>
struct SegItem {
    T value;
    QString label;
};

// A row of equal segments (ControlPalette::SegmentedStyle), one per item in order, on a dark
// rounded track in both themes. The selected one (its value equals the selected value) lies on the
// brand gradient. A tap on any segment, the selected one too, calls onChanged with its value; the
// caller owns the selection and passes it back with setSelected.
template <class T>
class AppSegmented : public AppSegmentedBase {
public:
    AppSegmented(QList<SegItem<T>> items, T selected, std::function<void(T)> onChanged, QWidget *parent = nullptr)
        : AppSegmentedBase(parent), items_(std::move(items)), onChanged_(std::move(onChanged)) {
        QStringList labels;
        for (const SegItem<T> &item : items_) labels << item.label;
        setLabels(labels);
        setSelected(selected);
    }

    void setSelected(const T &value) {
        selectedValue_ = value;
        int index = -1;
        for (int i = 0; i < items_.size(); ++i) {
            if (items_[i].value == value) {
                index = i;
                break;
            }
        }
        setSelectedIndex(index);
    }
    T selected() const { return selectedValue_; }
    void setOnChanged(std::function<void(T)> onChanged) { onChanged_ = std::move(onChanged); }

protected:
    void tapped(int index) override {
        if (onChanged_ && index >= 0 && index < items_.size()) onChanged_(items_[index].value);
    }

private:
    QList<SegItem<T>> items_;
    T selectedValue_{};
    std::function<void(T)> onChanged_;
};
