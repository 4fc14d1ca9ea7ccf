#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QPoint>
#include <QWidget>

class QMouseEvent;

// One window button of the title bar: 46 × 52 with a glyph (WindowButtonStyle); on hover a red fill with a
// white glyph for close, a faint fill for the others.
class WindowButton : public QAbstractButton {
    Q_OBJECT
public:
    WindowButton(const QString &glyph, bool isClose, QWidget *parent = nullptr);
    void setGlyph(const QString &glyph);
    QString glyph() const { return glyph_; }
    void setGlyphColor(const QColor &color);  // invalid: the theme's text colour
    bool isHovered() const { return hovered_; }
    QSize sizeHint() const override { return {kWidth, kHeight}; }
    static constexpr int kWidth = 46, kHeight = 52;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QString glyph_;
    QColor glyphColor_;
    bool isClose_;
    bool hovered_ = false;
};

// The minimise, maximise/restore and close buttons of the frameless window, in a row; the restore
// icon follows the window's maximize, unmaximize and restore events.
class WindowControls : public QWidget {
    Q_OBJECT
public:
    explicit WindowControls(QWidget *parent = nullptr);
    ~WindowControls() override;

    // The glyphs' colour on a bar of its own colour; by default the theme's text colour.
    void setGlyphColor(const QColor &color);
    bool isMaximizedFlag() const { return maximized_; }
    void toggleMaximized();
    WindowButton *minimizeButton() const { return minimize_; }
    WindowButton *maximizeButton() const { return maximize_; }
    WindowButton *closeButton() const { return close_; }

private:
    void checkMaximized();
    void setMaximized(bool maximized);

    WindowButton *minimize_;
    WindowButton *maximize_;
    WindowButton *close_;
    bool maximized_ = false;
    int listener_ = 0;
};

// The mouse handling of a bar that stands for the window's caption: a pan drags the window, a
// double tap maximises or restores it. The bar forwards its mouse events.
class WindowDragArea {
public:
    explicit WindowDragArea(WindowControls *controls) : controls_(controls) {}
    bool press(QMouseEvent *event);
    void move(QMouseEvent *event);
    void release();
    bool doubleClick(QMouseEvent *event);

private:
    WindowControls *controls_;
    bool pressed_ = false;
    bool dragging_ = false;
    QPoint pressPos_;
};

// The custom window title bar: the leading view, space, the actions view and the window controls.
class WindowTitleBar : public QWidget {
    Q_OBJECT
public:
    WindowTitleBar(QWidget *leading, QWidget *actions, QWidget *parent = nullptr);

    static constexpr int kHeight = 52;

    bool isMaximizedFlag() const { return controls_->isMaximizedFlag(); }
    WindowButton *minimizeButton() const { return controls_->minimizeButton(); }
    WindowButton *maximizeButton() const { return controls_->maximizeButton(); }
    WindowButton *closeButton() const { return controls_->closeButton(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    WindowControls *controls_;
    WindowDragArea drag_;
};
