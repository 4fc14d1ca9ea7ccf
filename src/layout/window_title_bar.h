#pragma once

#include <QAbstractButton>
#include <QPoint>
#include <QWidget>

// One window button of the title bar: 46 × 52 with a 16 px glyph; on hover a red fill with a
// white glyph for close, a faint fill for the others.
class WindowButton : public QAbstractButton {
    Q_OBJECT
public:
    WindowButton(const QString &glyph, bool isClose, QWidget *parent = nullptr);
    void setGlyph(const QString &glyph);
    QString glyph() const { return glyph_; }
    bool isHovered() const { return hovered_; }
    QSize sizeHint() const override { return {kWidth, kHeight}; }
    static constexpr int kWidth = 46, kHeight = 52, kIconSize = 16;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString glyph_;
    bool isClose_;
    bool hovered_ = false;
};

// The custom window title bar: the leading view, space, the actions view and the minimise,
// maximise/restore and close buttons. A pan on the bar drags the window, a double tap maximises
// or restores it; the restore icon follows the window's maximize, unmaximize and restore events.
class WindowTitleBar : public QWidget {
    Q_OBJECT
public:
    WindowTitleBar(QWidget *leading, QWidget *actions, QWidget *parent = nullptr);
    ~WindowTitleBar() override;

    static constexpr int kHeight = 52;

    bool isMaximizedFlag() const { return maximized_; }
    WindowButton *minimizeButton() const { return minimize_; }
    WindowButton *maximizeButton() const { return maximize_; }
    WindowButton *closeButton() const { return close_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void checkMaximized();
    void setMaximized(bool maximized);
    void toggleMaximized();

    WindowButton *minimize_;
    WindowButton *maximize_;
    WindowButton *close_;
    bool maximized_ = false;
    int listener_ = 0;
    bool pressed_ = false;
    bool dragging_ = false;
    QPoint pressPos_;
};
