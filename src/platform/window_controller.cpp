/*
 * Moves, sizes and watches a window through cooperating parts. QtWindowChannel acts on the native
 * QWindow by method name and throws WindowChannelError when it cannot. The singleton
 * WindowController tries that channel first and falls back to WindowService, which drives the
 * QWidget itself: it keeps the window's normal place across maximize and restore, moves the window
 * by hand while dragging, and turns state, focus, move, resize and close events into listener
 * calls. FramelessResizer gives a frameless window resize cursors and edge resizing, and
 * bringWindowBack returns a minimised or hidden window to the front.
 */
#include "platform/window_controller.h"

#include <QApplication>
#include <QChildEvent>
#include <QCursor>
#include <QMouseEvent>
#include <QWindow>
#include <QWindowStateChangeEvent>

namespace {
// Any of these flags means the window's geometry is not its normal place, so normalGeometry_ is
// not taken from it.
constexpr Qt::WindowStates kOutOfNormal = Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen;

// Used when no window was set: the active window, else the first visible top-level widget in
// topLevelWidgets() order, else null.
QWidget *activeOrFirstWindow() {
    if (QWidget *widget = QApplication::activeWindow()) return widget;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->isWindow()) return w;
    }
    return nullptr;
}
}  // namespace

// Each known name acts on the QWindow directly and returns an empty QVariant, except isMaximized,
// which returns a bool; an unknown name or a refusal throws WindowChannelError, which
// WindowController::invoke turns into the service fallback.
QVariant QtWindowChannel::invoke(const QString &method) {
    QWidget *widget = window_ ? window_() : nullptr;
    if (!widget) throw WindowChannelError("no window");
    QWindow *handle = widget->windowHandle();
    if (!handle) throw WindowChannelError("window has no native handle");
    if (method == QLatin1String("isMaximized")) return bool(handle->windowStates() & Qt::WindowMaximized);
    if (method == QLatin1String("maximize")) {
        // Minimised is cleared so that maximizing a minimised window also shows it; other flags,
        // full screen among them, are kept.
        handle->setWindowStates((handle->windowStates() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
        return {};
    }
    if (method == QLatin1String("restore")) {
        // Both flags are cleared at once, so restore also un-minimises; full screen is left as it
        // is.
        handle->setWindowStates(handle->windowStates() & ~(Qt::WindowMaximized | Qt::WindowMinimized));
        return {};
    }
    if (method == QLatin1String("minimize")) {
        handle->setWindowStates(handle->windowStates() | Qt::WindowMinimized);
        return {};
    }
    if (method == QLatin1String("close")) {
        if (!handle->close()) throw WindowChannelError("close refused");
        return {};
    }
    if (method == QLatin1String("startDragging")) {
        // X11 without a window manager and some Wayland compositors have no system move.
        if (!handle->startSystemMove()) throw WindowChannelError("no system move");
        return {};
    }
    throw WindowChannelError("not implemented: " + method.toStdString());
}

WindowService::WindowService(QObject *parent) : QObject(parent) {}

// Switching windows drops the filter on the old window and forgets its saved normal place, so
// nothing of one window is restored onto another.
void WindowService::setWindow(QWidget *window) {
    if (window_ == window) return;
    if (window_) window_->removeEventFilter(this);
    window_ = window;
    normalGeometry_ = QRect();
    maximizing_ = false;
    if (window_) {
        window_->installEventFilter(this);
        // Seeded here so that the first WindowStateChange compares against the real prior state.
        lastStates_ = window_->windowState();
        // A window not shown yet has no place of its own: its first show tells it.
        if (window_->isVisible() && !(lastStates_ & kOutOfNormal)) normalGeometry_ = window_->geometry();
    }
}

// Called by WindowController::maximize before the request. It saves the current normal place and
// sets maximizing_, so the Move and Resize events that arrive while maximizing cannot overwrite
// that place. A window already maximised, minimised or full screen is left alone.
void WindowService::noteMaximizing() {
    if (!window_ || (window_->windowState() & kOutOfNormal)) return;
    normalGeometry_ = window_->geometry();
    maximizing_ = true;
}

// Ends the maximizing phase. On going from maximised to normal, the saved place is put back when
// the window came back elsewhere: with 100,100 800×600 saved and the window at 0,0 1920×1040,
// setGeometry moves it back.
void WindowService::stateChanged(Qt::WindowStates before, Qt::WindowStates now) {
    maximizing_ = false;
    // Maximised before the first normal place was seen (started maximised): Qt's own record.
    if ((now & Qt::WindowMaximized) && !normalGeometry_.isValid()) normalGeometry_ = window_->normalGeometry();
    if ((before & Qt::WindowMaximized) && !(now & kOutOfNormal) && normalGeometry_.isValid() &&
        window_->geometry() != normalGeometry_)
        window_->setGeometry(normalGeometry_);
}

// The set window while it is alive; once it is deleted the QPointer reads null and the active or
// first visible window stands in.
QWidget *WindowService::window() const {
    return window_ ? window_.data() : activeOrFirstWindow();
}

// The service actions throw std::runtime_error when there is no window at all; the controller's
// fallbacks do not catch it.
QWidget *WindowService::requireWindow() const {
    QWidget *widget = window();
    if (!widget) throw std::runtime_error("no window to operate on");
    return widget;
}

bool WindowService::isMaximized() const {
    const QWidget *widget = window();
    return widget && widget->isMaximized();
}

void WindowService::maximize() {
    requireWindow()->showMaximized();
}
void WindowService::restore() {
    requireWindow()->showNormal();
}
void WindowService::minimize() {
    requireWindow()->showMinimized();
}
void WindowService::close() {
    requireWindow()->close();
}

void WindowService::startDragging() {
    QWidget *widget = requireWindow();
    // A maximised window is not dragged.
    if (widget->isMaximized()) return;
    // Follow the pressed mouse until it is released.
    dragging_ = true;
    // The cursor's offset from the frame's corner, so the window follows without jumping: a cursor
    // at 500,300 over a frame at 400,280 gives 100,20.
    dragOffset_ = QCursor::pos() - widget->frameGeometry().topLeft();
    // An application-wide filter sees mouse moves over any widget until the release.
    qApp->installEventFilter(this);
}

int WindowService::addListener(Listener listener) {
    const int id = nextListener_++;
    // Ids only grow, so a removed id is not handed out again and removing a stale id does nothing.
    listeners_.append({id, std::move(listener)});
    return id;
}

void WindowService::removeListener(int id) {
    for (int i = 0; i < listeners_.size(); ++i) {
        if (listeners_[i].first == id) {
            listeners_.removeAt(i);
            return;
        }
    }
}

void WindowService::notify(WindowEvent event) {
    // Iterates a copy, so a listener may add or remove listeners during the call.
    const auto copy = listeners_;
    for (const auto &l : copy) l.second(event);
}

bool WindowService::eventFilter(QObject *watched, QEvent *event) {
    // While dragging, mouse moves and the release are consumed application-wide before any window
    // handling; other events fall through.
    if (dragging_) {
        if (event->type() == QEvent::MouseMove) {
            if (QWidget *widget = window())
                widget->move(static_cast<QMouseEvent *>(event)->globalPosition().toPoint() - dragOffset_);
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            dragging_ = false;
            qApp->removeEventFilter(this);
            return true;
        }
    }
    // The application-wide filter also sees other objects' events; only the tracked window's
    // events go on.
    if (watched != window_) return QObject::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::WindowStateChange: {
            const Qt::WindowStates now = window_->windowState();
            const Qt::WindowStates before = lastStates_;
            lastStates_ = now;
            // Minimise and restore are notified before stateChanged, and maximize and unmaximize
            // after it, so the latter listeners see the restored geometry.
            if ((now & Qt::WindowMinimized) && !(before & Qt::WindowMinimized))
                notify(WindowEvent::minimize);
            else if (!(now & Qt::WindowMinimized) && (before & Qt::WindowMinimized))
                notify(WindowEvent::restore);
            stateChanged(before, now);
            if ((now & Qt::WindowMaximized) && !(before & Qt::WindowMaximized))
                notify(WindowEvent::maximize);
            else if (!(now & Qt::WindowMaximized) && (before & Qt::WindowMaximized))
                notify(WindowEvent::unmaximize);
            break;
        }
        case QEvent::WindowActivate:
            notify(WindowEvent::focus);
            break;
        case QEvent::WindowDeactivate:
            notify(WindowEvent::blur);
            break;
        case QEvent::Move:
        case QEvent::Resize:
            // The normal place follows each move and resize made in the normal state, but not
            // those made during a maximize or while out of normal.
            if (!maximizing_ && !(window_->windowState() & kOutOfNormal)) normalGeometry_ = window_->geometry();
            notify(event->type() == QEvent::Move ? WindowEvent::move : WindowEvent::resize);
            break;
        case QEvent::Close:
            notify(WindowEvent::close);
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

WindowController &WindowController::instance() {
    static WindowController controller;
    return controller;
}

// The default channel asks the service for its window at each call, so a later setWindow or the
// fallback window reaches it too.
WindowController::WindowController() : service_(std::make_unique<WindowService>()) {
    WindowService *service = service_.get();
    channel_ = std::make_unique<QtWindowChannel>([service] { return service->window(); });
}

void WindowController::setWindow(QWidget *window) {
    service_->setWindow(window);
}
QWidget *WindowController::window() const {
    return service_->window();
}

// A channel may be replaced, or set to null so that every call goes straight to the service.
void WindowController::setChannel(std::unique_ptr<WindowChannel> channel) {
    channel_ = std::move(channel);
}

// Only a WindowChannelError from the channel leads to the fallback; any other exception passes up
// to the caller.
QVariant WindowController::invoke(const QString &method, const std::function<QVariant()> &fallback) {
    if (channel_) {
        try {
            return channel_->invoke(method);
        } catch (const WindowChannelError &) {
            // The channel lacks the method or the platform refused: the window service does it.
        }
    }
    return fallback();
}

bool WindowController::isMaximized() {
    // None counts as false.
    const QVariant answer = invoke(QStringLiteral("isMaximized"), [this] { return QVariant(service_->isMaximized()); });
    // Only a bool true counts; an empty or non-bool answer from a channel reads as false.
    return answer.typeId() == QMetaType::Bool && answer.toBool();
}

void WindowController::maximize() {
    // Runs before either path, so the normal place is saved whichever path does the maximizing.
    service_->noteMaximizing();
    invoke(QStringLiteral("maximize"), [this] {
        service_->maximize();
        return QVariant();
    });
}

void WindowController::unmaximize() {
    invoke(QStringLiteral("restore"), [this] {
        service_->restore();
        return QVariant();
    });
}

void WindowController::minimize() {
    invoke(QStringLiteral("minimize"), [this] {
        service_->minimize();
        return QVariant();
    });
}

void WindowController::close() {
    invoke(QStringLiteral("close"), [this] {
        service_->close();
        return QVariant();
    });
}

void WindowController::startDragging() {
    invoke(QStringLiteral("startDragging"), [this] {
        service_->startDragging();
        return QVariant();
    });
}

int WindowController::addListener(WindowService::Listener listener) {
    return service_->addListener(std::move(listener));
}
void WindowController::removeListener(int id) {
    service_->removeListener(id);
}

// Parented to the window, so it is deleted with it.
FramelessResizer::FramelessResizer(QWidget *window) : QObject(window), window_(window) {
    watch(window);
}

// Mouse tracking on every non-window descendant gives move events with no button pressed, which
// the edge cursor needs; child windows such as dialogs are skipped.
void FramelessResizer::watch(QWidget *widget) {
    widget->setMouseTracking(true);
    widget->installEventFilter(this);
    for (QObject *child : widget->children()) {
        if (auto *childWidget = qobject_cast<QWidget *>(child); childWidget && !childWidget->isWindow())
            watch(childWidget);
    }
}

// The edges within border pixels inside the widget; none for a point outside it. With size 800×600
// and border 5, pos 2,597 gives Left and Bottom.
Qt::Edges FramelessResizer::edgesAt(const QSize &size, const QPoint &pos, int border) {
    Qt::Edges edges;
    if (pos.x() < 0 || pos.y() < 0 || pos.x() >= size.width() || pos.y() >= size.height()) return edges;
    if (pos.x() < border) edges |= Qt::LeftEdge;
    if (pos.x() >= size.width() - border) edges |= Qt::RightEdge;
    if (pos.y() < border) edges |= Qt::TopEdge;
    if (pos.y() >= size.height() - border) edges |= Qt::BottomEdge;
    return edges;
}

// The cursor is only touched when an edge shape is needed or one was set before, so a cursor set
// elsewhere is not reset on every move.
void FramelessResizer::updateCursor(Qt::Edges edges) {
    Qt::CursorShape shape = Qt::ArrowCursor;
    if (edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge))
        shape = Qt::SizeFDiagCursor;
    else if (edges == (Qt::RightEdge | Qt::TopEdge) || edges == (Qt::LeftEdge | Qt::BottomEdge))
        shape = Qt::SizeBDiagCursor;
    else if (edges & (Qt::LeftEdge | Qt::RightEdge))
        shape = Qt::SizeHorCursor;
    else if (edges & (Qt::TopEdge | Qt::BottomEdge))
        shape = Qt::SizeVerCursor;
    if (shape != Qt::ArrowCursor) {
        window_->setCursor(shape);
        cursorSet_ = true;
    } else if (cursorSet_) {
        window_->unsetCursor();
        cursorSet_ = false;
    }
}

bool FramelessResizer::eventFilter(QObject *watched, QEvent *event) {
    // Once the window is gone, events pass untouched.
    if (!window_) return false;
    // Widgets added later are watched as they arrive, so they also report edges.
    if (event->type() == QEvent::ChildAdded) {
        if (auto *widget = qobject_cast<QWidget *>(static_cast<QChildEvent *>(event)->child());
            widget && !widget->isWindow())
            watch(widget);
        return false;
    }
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget) return false;
    const bool mouse = event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonPress ||
                       event->type() == QEvent::MouseButtonRelease;
    if (!mouse) return false;
    auto *me = static_cast<QMouseEvent *>(event);
    // Events come from whichever child received them; mapping the global position into the window
    // puts them all in one frame.
    const QPoint pos = window_->mapFromGlobal(me->globalPosition().toPoint());
    // While a manual resize runs, every mouse event is consumed until the release.
    if (manualEdges_) {
        if (event->type() == QEvent::MouseMove) {
            const QPoint delta = me->globalPosition().toPoint() - startPos_;
            QRect box = startGeometry_;
            // Left and top move but stop at the minimum size from the opposite side, while right
            // and bottom move freely: with left 100, right 900 and minimum width 400, dragging
            // left by +600 gives min(700, 500) = 500.
            if (manualEdges_ & Qt::LeftEdge)
                box.setLeft(std::min(box.left() + delta.x(), box.right() - window_->minimumWidth()));
            if (manualEdges_ & Qt::RightEdge) box.setRight(box.right() + delta.x());
            if (manualEdges_ & Qt::TopEdge)
                box.setTop(std::min(box.top() + delta.y(), box.bottom() - window_->minimumHeight()));
            if (manualEdges_ & Qt::BottomEdge) box.setBottom(box.bottom() + delta.y());
            window_->setGeometry(box);
        } else if (event->type() == QEvent::MouseButtonRelease) {
            manualEdges_ = {};
        }
        return true;
    }
    // A maximised or full-screen window has no resize edges.
    const Qt::Edges edges =
        (window_->isMaximized() || window_->isFullScreen()) ? Qt::Edges() : edgesAt(window_->size(), pos);
    if (event->type() == QEvent::MouseMove && me->buttons() == Qt::NoButton) {
        updateCursor(edges);
        return false;
    }
    // The system resize comes first; without a native handle, or when the platform refuses, the
    // press starts a manual resize from the current geometry.
    if (event->type() == QEvent::MouseButtonPress && me->button() == Qt::LeftButton && edges) {
        QWindow *handle = window_->windowHandle();
        if (!handle || !handle->startSystemResize(edges)) {
            manualEdges_ = edges;
            startGeometry_ = window_->geometry();
            startPos_ = me->globalPosition().toPoint();
        }
        return true;
    }
    return false;
}

// Null is ignored. A hidden window is shown with showMaximized when its state keeps the maximised
// flag, else with show(), and is then raised and activated.
void bringWindowBack(QWidget *window) {
    if (!window) return;
    // showNormal() would drop a maximised state; clearing only the minimised flag keeps it.
    const Qt::WindowStates states = window->windowState();
    if (states & Qt::WindowMinimized) window->setWindowState(states & ~Qt::WindowMinimized);
    if (!window->isVisible()) {
        if (window->windowState() & Qt::WindowMaximized)
            window->showMaximized();
        else
            window->show();
    }
    window->raise();
    window->activateWindow();
}
