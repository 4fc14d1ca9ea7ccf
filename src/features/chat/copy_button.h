#pragma once

#include <QAbstractButton>
#include <QPointer>

// The copy button: an icon on a hover fill, tooltip "复制" above it, and after a tap the label
// "已复制" to its right for a while.
class CopyButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit CopyButton(QWidget *parent = nullptr);
    ~CopyButton() override;
    // The label shown now, or null.
    QWidget *feedbackLabel() const { return label_; }
    static inline int feedbackMs = 3000;  // tests shrink it
    QSize sizeHint() const override;

Q_SIGNALS:
    void tapped();  // before the feedback shows

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    void showFeedback();

    QPointer<QWidget> label_;
};
