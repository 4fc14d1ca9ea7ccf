/*
 * Starts a private X desktop for tests and gives one-shot X calls that act as a panel or the
 * manager would. Session's constructor runs three steps in order (Xvfb, then openbox on the
 * display Xvfb reported, then a dock window) and stops at the first that fails, whose reason stays
 * in error_. Each later step needs the display_ that the server step set. The free functions each
 * open their own connection to $DISPLAY, make one request and disconnect. LateTray instead keeps
 * one connection, so it can own the tray selection and later poll what was sent to it.
 */
#include "x_session.h"

#include <xcb/xcb.h>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QThread>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

// The budget for each start-up wait; the dock's remap loop splits it five ways.
constexpr int kStartMs = 15000;

// only_if_exists is 0, so the server creates an atom it lacks. A failed request gives
// XCB_ATOM_NONE; xcb allocates replies with malloc, hence free.
xcb_atom_t internAtom(xcb_connection_t *c, const char *name) {
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// The first screen's root; the session's server is started with a single screen 0.
xcb_screen_t *firstScreen(xcb_connection_t *c) {
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data;
}

// A connection of its own to the display in $DISPLAY; null when it cannot be had.
xcb_connection_t *openDisplay(const QString &display = {}) {
    const QByteArray name = display.toLocal8Bit();
    // An empty display passes null, so xcb falls back to $DISPLAY. xcb_connect returns an object
    // even on failure, and that object must still be disconnected.
    xcb_connection_t *c = xcb_connect(display.isEmpty() ? nullptr : name.constData(), nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return nullptr;
    }
    return c;
}

// long_length counts 32-bit units, so up to 4 MiB is read. A reply typed NONE means the property
// is absent; absent and empty both come back as an empty array.
QByteArray property(xcb_connection_t *c, xcb_window_t window, xcb_atom_t name, xcb_atom_t type) {
    xcb_get_property_reply_t *reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, name, type, 0, 1 << 20), nullptr);
    QByteArray value;
    if (reply && reply->type != XCB_ATOM_NONE)
        value = QByteArray(static_cast<const char *>(xcb_get_property_value(reply)),
                           xcb_get_property_value_length(reply));  // in bytes
    std::free(reply);
    return value;
}

// Polls every 20 ms by sleeping the thread, so no Qt events run meanwhile. done is checked before
// the clock, so it runs at least once.
bool waitFor(const std::function<bool()> &done, int ms = kStartMs) {
    QElapsedTimer since;
    since.start();
    while (!done()) {
        if (since.elapsed() > ms) return false;
        QThread::msleep(20);
    }
    return true;
}

// A client message to the root with the redirect and notify masks, the way the manager receives
// EWMH requests. Unused data32 slots stay zero; the list must hold at most five values.
void sendToRoot(xcb_connection_t *c, xcb_window_t window, xcb_atom_t type, std::initializer_list<quint32> data) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    int i = 0;
    for (quint32 d : data) event.data.data32[i++] = d;
    xcb_send_event(c, 0, firstScreen(c)->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&event));
    xcb_flush(c);
}

}  // namespace

namespace xsession {

bool managerInstalled() {
    return !QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty();
}

// Short-circuits: a step that fails sets error_ and the later steps never run, so ok() reports the
// first failure.
Session::Session(Options options) {
    if (!startServer(options) || !startManager() || !mapTaskbar(options)) return;
}

Session::~Session() {
    if (taskbar_) xcb_disconnect(taskbar_);
    // The manager is stopped before the server, so openbox exits while its display still exists.
    // Each process gets SIGTERM, then a kill after 5 s.
    for (QProcess *p : {&manager_, &server_}) {
        if (p->state() == QProcess::NotRunning) continue;
        p->terminate();
        if (!p->waitForFinished(5000)) {
            p->kill();
            p->waitForFinished(5000);
        }
    }
}

bool Session::startServer(const Options &options) {
    // The server picks a free display and writes its number on the descriptor it is given.
    server_.setProgram(QStringLiteral("Xvfb"));
    // With "-displayfd 1" the number arrives on stdout. For the default options the geometry reads
    // 1920x1080x24.
    server_.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                          QStringLiteral("0"),
                          QStringLiteral("%1x%2x24").arg(options.screen.width()).arg(options.screen.height()),
                          QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    server_.setProcessChannelMode(QProcess::SeparateChannels);
    server_.start();
    if (!server_.waitForStarted(kStartMs)) {
        error_ = QStringLiteral("Xvfb did not start");
        return false;
    }
    QByteArray said;
    // Each round blocks up to 50 ms for output. The wait stops at the first newline or when Xvfb
    // exits. An exit leaves no number, so toInt fails and stderr is reported. Example: "99\n"
    // trims to "99", giving ":99".
    const bool numbered = waitFor([&] {
        server_.waitForReadyRead(50);
        said += server_.readAllStandardOutput();
        return said.contains('\n') || server_.state() == QProcess::NotRunning;
    });
    bool number = false;
    const int n = said.trimmed().toInt(&number);
    if (!numbered || !number) {
        error_ = QStringLiteral("Xvfb gave no display: ") + QString::fromLocal8Bit(server_.readAllStandardError());
        return false;
    }
    display_ = QStringLiteral(":%1").arg(n);
    return true;
}

bool Session::startManager() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display_);
    manager_.setProcessEnvironment(env);
    // Its defaults, less the animation of an iconify: a window activated while it plays stays
    // iconified.
    const QString rc = config_.filePath(QStringLiteral("rc.xml"));
    QFile file(rc);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write("<?xml version=\"1.0\"?>\n<openbox_config xmlns=\"http://openbox.org/3.4/rc\">\n"
                   "  <theme><animateIconify>no</animateIconify></theme>\n</openbox_config>\n") < 0) {
        error_ = QStringLiteral("cannot write ") + rc;
        return false;
    }
    file.close();
    manager_.setProgram(QStringLiteral("openbox"));
    manager_.setArguments({QStringLiteral("--sm-disable"), QStringLiteral("--config-file"), rc});
    manager_.start();
    if (!manager_.waitForStarted(kStartMs)) {
        error_ = QStringLiteral("openbox did not start");
        return false;
    }
    xcb_connection_t *c = openDisplay(display_);
    if (!c) {
        error_ = QStringLiteral("no connection to ") + display_;
        return false;
    }
    const xcb_atom_t check = internAtom(c, "_NET_SUPPORTING_WM_CHECK");
    const xcb_window_t root = firstScreen(c)->root;
    // Managing: it redirects the root's children and says which window it is.
    const auto redirects = [&] {
        xcb_get_window_attributes_reply_t *attributes =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, root), nullptr);
        const bool taken = attributes && (attributes->all_event_masks & XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT);
        std::free(attributes);
        return taken;
    };
    const bool managed = waitFor([&] {
        return (redirects() && !property(c, root, check, XCB_ATOM_WINDOW).isEmpty()) ||
               manager_.state() == QProcess::NotRunning;
    });
    xcb_disconnect(c);
    if (!managed || manager_.state() == QProcess::NotRunning) {
        error_ = QStringLiteral("openbox did not take the screen: ") +
                 QString::fromLocal8Bit(manager_.readAllStandardError());
        return false;
    }
    return true;
}

// A dock along the bottom edge that keeps its strip (_NET_WM_STRUT_PARTIAL), as a taskbar does.
bool Session::mapTaskbar(const Options &options) {
    // Kept open in taskbar_ until the destructor; disconnecting would destroy the dock window.
    taskbar_ = openDisplay(display_);
    if (!taskbar_) {
        error_ = QStringLiteral("no connection for the taskbar");
        return false;
    }
    xcb_connection_t *c = taskbar_;
    xcb_screen_t *screen = firstScreen(c);
    const int w = options.screen.width(), h = options.screen.height(), bar = options.taskbarHeight;
    const xcb_window_t dock = xcb_generate_id(c);
    const quint32 values[] = {screen->black_pixel};
    // For 1920x1080 with a 40 px bar, the dock sits at y 1040 and is 1920 wide and 40 high.
    xcb_create_window(c, XCB_COPY_FROM_PARENT, dock, screen->root, 0, int16_t(h - bar), uint16_t(w), uint16_t(bar), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, values);
    const xcb_atom_t type = internAtom(c, "_NET_WM_WINDOW_TYPE");
    const xcb_atom_t dockType = internAtom(c, "_NET_WM_WINDOW_TYPE_DOCK");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, dock, type, XCB_ATOM_ATOM, 32, 1, &dockType);
    // The order is left, right, top, bottom, then start/end pairs. Here bottom is bar (40) and
    // spans x 0 to w-1 (1919). _NET_WM_STRUT reads the first four of the same array.
    const quint32 strut[12] = {0, 0, 0, quint32(bar), 0, 0, 0, 0, 0, 0, 0, quint32(w - 1)};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, dock, internAtom(c, "_NET_WM_STRUT_PARTIAL"), XCB_ATOM_CARDINAL, 32,
                        12, strut);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, dock, internAtom(c, "_NET_WM_STRUT"), XCB_ATOM_CARDINAL, 32, 4,
                        strut);
    const xcb_atom_t workArea = internAtom(c, "_NET_WORKAREA");
    QByteArray area;
    // _NET_WORKAREA's first rectangle is four cardinals (16 bytes); its height, the fourth, must
    // equal h - bar, e.g. 1040.
    const auto keeps = [&] {
        area = property(c, screen->root, workArea, XCB_ATOM_CARDINAL);
        return area.size() >= 16 && reinterpret_cast<const quint32 *>(area.constData())[3] == quint32(h - bar);
    };
    // A manager still starting up may map the dock without reading its strip: mapped again then.
    bool kept = false;
    // Up to five unmap/map rounds, each waiting kStartMs/5 = 3000 ms.
    for (int attempt = 0; attempt < 5 && !kept; ++attempt) {
        xcb_unmap_window(c, dock);
        xcb_map_window(c, dock);
        xcb_flush(c);
        kept = waitFor(keeps, kStartMs / 5);
    }
    if (!kept)
        error_ = QStringLiteral("the manager kept no strip for the taskbar: ") + QString::fromLatin1(area.toHex());
    return kept;
}

// Reads $DISPLAY, not a Session's display, so the caller's environment must point at it. Returns
// an empty string when there is no connection or no name; WM_NAME is read as STRING but decoded as
// UTF-8.
QString shownTitle(quintptr window) {
    xcb_connection_t *c = openDisplay();
    if (!c) return {};
    QByteArray name = property(c, xcb_window_t(window), internAtom(c, "_NET_WM_NAME"), internAtom(c, "UTF8_STRING"));
    if (name.isEmpty()) name = property(c, xcb_window_t(window), XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
    xcb_disconnect(c);
    return QString::fromUtf8(name);
}

// 0 when there is no connection or no reply.
quintptr inputFocus() {
    xcb_connection_t *c = openDisplay();
    if (!c) return 0;
    xcb_get_input_focus_reply_t *reply = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    const quintptr focus = reply ? reply->focus : 0;
    std::free(reply);
    xcb_disconnect(c);
    return focus;
}

// WM_STATE's property type is the WM_STATE atom itself; its first cardinal is the state. Returns
// false when there is no connection or no property.
bool iconified(quintptr window) {
    xcb_connection_t *c = openDisplay();
    if (!c) return false;
    const xcb_atom_t wmState = internAtom(c, "WM_STATE");
    const QByteArray state = property(c, xcb_window_t(window), wmState, wmState);
    xcb_disconnect(c);
    // IconicState is 3.
    return state.size() >= 4 && reinterpret_cast<const quint32 *>(state.constData())[0] == 3;
}

void activateAsTaskbar(quintptr window) {
    xcb_connection_t *c = openDisplay();
    if (!c) return;
    // Source 2: a pager or taskbar, acting for the user.
    sendToRoot(c, xcb_window_t(window), internAtom(c, "_NET_ACTIVE_WINDOW"), {2, XCB_CURRENT_TIME, 0});
    xcb_disconnect(c);
}

void minimizeAsTaskbar(quintptr window) {
    xcb_connection_t *c = openDisplay();
    if (!c) return;
    // IconicState, as ICCCM asks a client to iconify itself.
    sendToRoot(c, xcb_window_t(window), internAtom(c, "WM_CHANGE_STATE"), {3});
    xcb_disconnect(c);
}

void closeAsManager(quintptr window) {
    xcb_connection_t *c = openDisplay();
    if (!c) return;
    // Source 2: a pager, acting for the user; the manager then sends WM_DELETE_WINDOW.
    sendToRoot(c, xcb_window_t(window), internAtom(c, "_NET_CLOSE_WINDOW"), {XCB_CURRENT_TIME, 2});
    xcb_disconnect(c);
}

QRect workArea() {
    xcb_connection_t *c = openDisplay();
    if (!c) return {};
    // Only the first desktop's rectangle (x, y, width, height) is read; an empty QRect means no
    // connection or fewer than four values.
    const QByteArray area = property(c, firstScreen(c)->root, internAtom(c, "_NET_WORKAREA"), XCB_ATOM_CARDINAL);
    xcb_disconnect(c);
    if (area.size() < 16) return {};
    const auto *v = reinterpret_cast<const quint32 *>(area.constData());
    return QRect(int(v[0]), int(v[1]), int(v[2]), int(v[3]));
}

LateTray::LateTray() = default;

// Disconnecting destroys the tray window, which gives up the selection with it.
LateTray::~LateTray() {
    if (connection_) xcb_disconnect(connection_);
}

// An unmapped 1x1 window serves as the selection owner. SetSelectionOwner has no reply, so the
// owner is read back to confirm it took; false when another window holds the tray selection.
bool LateTray::start() {
    connection_ = openDisplay();
    if (!connection_) return false;
    xcb_connection_t *c = connection_;
    xcb_screen_t *screen = firstScreen(c);
    window_ = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, 0, nullptr);
    const xcb_atom_t selection = internAtom(c, "_NET_SYSTEM_TRAY_S0");
    opcode_ = internAtom(c, "_NET_SYSTEM_TRAY_OPCODE");
    xcb_set_selection_owner(c, window_, selection, XCB_CURRENT_TIME);
    xcb_get_selection_owner_reply_t *owner =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
    const bool owns = owner && owner->owner == window_;
    std::free(owner);
    if (!owns) return false;
    // The manager's announcement to every client (the XEmbed tray protocol).
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = screen->root;
    event.type = internAtom(c, "MANAGER");
    event.data.data32[0] = XCB_CURRENT_TIME;
    event.data.data32[1] = selection;
    event.data.data32[2] = window_;
    // Sent with StructureNotify, the mask tray clients watch on the root. The data holds the
    // timestamp, the selection atom and the owner window.
    xcb_send_event(c, 0, screen->root, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char *>(&event));
    xcb_flush(c);
    return true;
}

// Drains the queued events without blocking and appends to docked_, which keeps every request seen
// so far; an icon that asks twice is listed twice. The 0x7f mask drops the sent-event bit, so
// messages delivered through SendEvent still match.
QList<quintptr> LateTray::dockRequests() {
    if (!connection_) return docked_;
    while (xcb_generic_event_t *event = xcb_poll_for_event(connection_)) {
        if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
            const auto *message = reinterpret_cast<const xcb_client_message_event_t *>(event);
            // SYSTEM_TRAY_REQUEST_DOCK is opcode 0; the icon's window comes third.
            if (message->type == opcode_ && message->data.data32[1] == 0) docked_ << message->data.data32[2];
        }
        std::free(event);
    }
    return docked_;
}

}  // namespace xsession
