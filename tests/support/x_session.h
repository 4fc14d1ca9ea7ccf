#pragma once

// A desktop of its own for the suites that need a window manager: an X server (Xvfb) of a given
// size with Debian's openbox on it and a taskbar along the bottom (a dock that keeps its strip
// free), so the work area is what users have. The suites' own shared X server runs no manager,
// and one started there would outlive its suite in the root window's properties.
//
// Beside it, what panels do over X, from connections of their own: a taskbar bringing a window
// back, a tray that comes after the client, and reading what the manager shows.

#include <QList>
#include <QProcess>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTemporaryDir>
#include <memory>

struct xcb_connection_t;

namespace xsession {

class Session {
public:
    struct Options {
        QSize screen{1920, 1080};
        int taskbarHeight = 40;  // in the screen's pixels
    };

    explicit Session(Options options);
    Session() : Session(Options{}) {}
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    // Whether the server, the manager and the taskbar are up; else why not.
    bool ok() const { return error_.isEmpty(); }
    QString error() const { return error_; }
    QString display() const { return display_; }  // ":N"

private:
    bool startServer(const Options &options);
    bool startManager();
    bool mapTaskbar(const Options &options);

    QString error_, display_;
    QProcess server_, manager_;
    QTemporaryDir config_;
    xcb_connection_t *taskbar_ = nullptr;
};

// Whether openbox is installed here (scripts/setup installs it).
bool managerInstalled();

// The window's title as the manager shows it (_NET_WM_NAME, else WM_NAME).
QString shownTitle(quintptr window);
// The window that has the X input focus now.
quintptr inputFocus();
// The manager keeps the window iconified (its WM_STATE says so).
bool iconified(quintptr window);
// A taskbar's click on the window's entry: the manager shows, raises and focuses it.
void activateAsTaskbar(quintptr window);
// A taskbar's click on the entry of the active window: the manager iconifies it.
void minimizeAsTaskbar(quintptr window);
// The close of the manager's own (Alt+F4, a pager's close): it asks the window to close.
void closeAsManager(quintptr window);
// The root window's work area as the manager sets it (_NET_WORKAREA), in the screen's pixels.
QRect workArea();

// An XEmbed tray manager, as a panel's tray that starts after the client: it takes the tray
// selection, says so to the clients, and counts the icons that ask to be docked.
class LateTray {
public:
    LateTray();
    ~LateTray();
    LateTray(const LateTray &) = delete;
    LateTray &operator=(const LateTray &) = delete;

    bool start();
    // The icon windows that asked to be docked so far.
    QList<quintptr> dockRequests();

private:
    xcb_connection_t *connection_ = nullptr;
    quint32 window_ = 0;
    quint32 opcode_ = 0;
    QList<quintptr> docked_;
};

}  // namespace xsession
