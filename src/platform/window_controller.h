#pragma once

#include <QList>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>
#include <stdexcept>

// The window channel "quen/window" failed or does not exist; callers fall back to the window
// service.
class WindowChannelError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The native window channel: methods "isMaximized" (answer: bool or none), "maximize", "restore",
// "minimize", "close" and "startDragging" (no answer). invoke throws WindowChannelError when the
// method cannot be carried out.
class WindowChannel {
public:
    static inline const QString kName = QStringLiteral("quen/window");
    virtual ~WindowChannel() = default;
    virtual QVariant invoke(const QString &method) = 0;
};

// The channel over Qt's native window: window states and the system move of the platform.
class QtWindowChannel : public WindowChannel {
public:
    explicit QtWindowChannel(std::function<QWidget *()> window) : window_(std::move(window)) {}
    QVariant invoke(const QString &method) override;

private:
    std::function<QWidget *()> window_;
};

enum class WindowEvent { maximize, unmaximize, minimize, restore, focus, blur, move, resize, close };

// The desktop window service, the fallback of every channel method: plain widget operations and a
// window move that follows the mouse where the platform has no system move.
class WindowService : public QObject {
    Q_OBJECT
public:
    explicit WindowService(QObject *parent = nullptr);

    void setWindow(QWidget *window);
    QWidget *window() const;

    bool isMaximized() const;
    void maximize();
    void restore();
    void minimize();
    void close();
    void startDragging();
    bool isDragging() const { return dragging_; }

    using Listener = std::function<void(WindowEvent)>;
    int addListener(Listener listener);
    void removeListener(int id);

    // The window's place and size out of every maximised, minimised or full-screen state: a window
    // that leaves the maximised state takes it back. The window manager keeps it too, unless the
    // native window was made anew while maximised (a close to the tray destroys it), when all it
    // ever saw was the maximised size.
    QRect normalGeometry() const { return normalGeometry_; }
    // A maximise is asked for: the moves and resizes until the window is maximised are the
    // maximise's own (a window manager may resize the window before it tells the new state).
    void noteMaximizing();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *requireWindow() const;
    void notify(WindowEvent event);
    void stateChanged(Qt::WindowStates before, Qt::WindowStates now);

    QPointer<QWidget> window_;
    QList<QPair<int, Listener>> listeners_;
    int nextListener_ = 1;
    bool dragging_ = false;
    QPoint dragOffset_;
    Qt::WindowStates lastStates_;
    QRect normalGeometry_;
    bool maximizing_ = false;
};

// The window operations of the custom title bars. Each asks the window channel first and falls
// back to the window service on any channel failure; a failure of the fallback itself reaches the
// caller (std::runtime_error).
class WindowController {
public:
    static WindowController &instance();

    // The window the operations act on (the main window); none set means the active window.
    void setWindow(QWidget *window);
    QWidget *window() const;

    bool isMaximized();
    void maximize();
    void unmaximize();
    void minimize();
    void close();
    void startDragging();

    int addListener(WindowService::Listener listener);
    void removeListener(int id);

    WindowService &service() { return *service_; }
    // Tests (and platforms without one): null means no channel at all.
    void setChannel(std::unique_ptr<WindowChannel> channel);

private:
    WindowController();
    QVariant invoke(const QString &method, const std::function<QVariant()> &fallback);

    std::unique_ptr<WindowChannel> channel_;
    std::unique_ptr<WindowService> service_;
};

// Brings the window back to the user from the tray or the hot key: a hidden window is shown and a
// minimised one restored, each in the state it had (a maximised window comes back maximised), then
// raised and activated.
void bringWindowBack(QWidget *window);

// Resize edges for a frameless window: the cursor shows the edge under it and a press there hands
// the resize to the platform (startSystemResize), or follows the mouse where it has none.
class FramelessResizer : public QObject {
    Q_OBJECT
public:
    static constexpr int kBorder = 6;

    explicit FramelessResizer(QWidget *window);
    // The edges a point of a window of this size lies on (none inside, or while maximised).
    static Qt::Edges edgesAt(const QSize &size, const QPoint &pos, int border = kBorder);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateCursor(Qt::Edges edges);
    void watch(QWidget *widget);

    QPointer<QWidget> window_;
    Qt::Edges manualEdges_;
    QRect startGeometry_;
    QPoint startPos_;
    bool cursorSet_ = false;
};
