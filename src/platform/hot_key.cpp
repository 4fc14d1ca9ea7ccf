/*
 * Registers Ctrl+Space as a system-wide hot key and runs a stored handler when it fires, with a
 * Windows path and an X11 path chosen at compile time. registerCtrlSpace first drops any earlier
 * registration. It then asks Windows for hot key id 1, or grabs the space keycode on the X root
 * window under four modifier sets. Only on success does the object install itself as a native
 * event filter. nativeEventFilter recognises the matching message or key press, runs the handler
 * and consumes the event; unregister, also run by the destructor, removes the filter and releases
 * the key.
 */
#include "platform/hot_key.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QUuid>

#if defined(Q_OS_WIN)
#include <windows.h>
#else
#include <xcb/xcb.h>
#endif

namespace {
#if !defined(Q_OS_WIN)
constexpr uint32_t kXkSpace = 0x20;
// Control alone, and with NumLock (Mod2), CapsLock (Lock) or both, so the grab works either way.
constexpr uint16_t kModifierSets[] = {XCB_MOD_MASK_CONTROL, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_2,
                                      XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_LOCK,
                                      XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_2 | XCB_MOD_MASK_LOCK};

// Null when there is no QGuiApplication or Qt is not running on X11, as in a Wayland session;
// registration then returns false.
xcb_connection_t *x11Connection() {
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t rootWindow(xcb_connection_t *c) {
    const xcb_setup_t *setup = xcb_get_setup(c);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    // The first screen's root window is used; XCB_NONE is returned when the setup lists no
    // screens.
    return it.rem ? it.data->root : XCB_NONE;
}

// One mapping request covers the whole keycode range. The result is the lowest keycode that
// carries the keysym at any level, or 0 when none does or the request failed.
unsigned keycodeFor(xcb_connection_t *c, uint32_t keysym) {
    const xcb_setup_t *setup = xcb_get_setup(c);
    const xcb_keycode_t first = setup->min_keycode, last = setup->max_keycode;
    xcb_get_keyboard_mapping_reply_t *reply =
        xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, first, uint8_t(last - first + 1)), nullptr);
    if (!reply) return 0;
    const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(reply);
    const int per = reply->keysyms_per_keycode;
    unsigned found = 0;
    for (int code = first; code <= last && !found; ++code) {
        for (int k = 0; k < per; ++k) {
            // Keysyms come in rows of per entries for each keycode, so with per 4 the row for
            // keycode first + 2 starts at index 8.
            if (syms[(code - first) * per + k] == keysym) {
                found = unsigned(code);
                break;
            }
        }
    }
    free(reply);
    return found;
}
#endif
}  // namespace

GlobalHotKey::GlobalHotKey() : id_(QUuid::createUuid().toString(QUuid::WithoutBraces)) {}

GlobalHotKey::~GlobalHotKey() {
    unregister();
}

bool GlobalHotKey::registerCtrlSpace(std::function<void()> handler) {
    unregister();
    handler_ = std::move(handler);
#if defined(Q_OS_WIN)
    // With a null window, WM_HOTKEY is posted to this thread's message queue, where the native
    // event filter sees it; MOD_NOREPEAT stops a held key from firing again and again.
    registered_ = RegisterHotKey(nullptr, 1, MOD_CONTROL | MOD_NOREPEAT, VK_SPACE);
#else
    xcb_connection_t *connection = x11Connection();
    if (!connection) return false;
    keycode_ = keycodeFor(connection, kXkSpace);
    const xcb_window_t root = rootWindow(connection);
    if (!keycode_ || root == XCB_NONE) return false;
    bool ok = true;
    for (uint16_t mods : kModifierSets) {
        xcb_void_cookie_t cookie = xcb_grab_key_checked(connection, 1, root, mods, xcb_keycode_t(keycode_),
                                                        XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        // xcb_request_check waits for the server's answer, so a grab that another client already
        // holds shows up here as an error.
        if (xcb_generic_error_t *err = xcb_request_check(connection, cookie)) {
            ok = false;
            free(err);
        }
    }
    registered_ = ok;
    if (!ok) unregister();
#endif
    // The filter is installed only while the key is registered, so nativeEventFilter runs only
    // then.
    if (registered_) QCoreApplication::instance()->installNativeEventFilter(this);
    return registered_;
}

void GlobalHotKey::unregister() {
    if (!registered_) return;
    registered_ = false;
    // The instance check covers a destructor that runs after the application object is gone.
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
#if defined(Q_OS_WIN)
    UnregisterHotKey(nullptr, 1);
#else
    if (xcb_connection_t *connection = x11Connection()) {
        const xcb_window_t root = rootWindow(connection);
        for (uint16_t mods : kModifierSets) xcb_ungrab_key(connection, xcb_keycode_t(keycode_), root, mods);
        // The ungrab requests expect no reply, so the flush is what sends them to the server.
        xcb_flush(connection);
    }
#endif
}

bool GlobalHotKey::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) {
    Q_UNUSED(result);
#if defined(Q_OS_WIN)
    Q_UNUSED(eventType);
    const MSG *msg = static_cast<const MSG *>(message);
    // wParam 1 is the id passed to RegisterHotKey.
    if (msg->message == WM_HOTKEY && msg->wParam == 1) {
        if (handler_) handler_();
        return true;
    }
#else
    if (eventType != "xcb_generic_event_t") return false;
    auto *ev = static_cast<xcb_generic_event_t *>(message);
    // The high bit marks events sent by another client; masking it off lets such key presses match
    // as well.
    if ((ev->response_type & ~0x80) == XCB_KEY_PRESS) {
        auto *key = reinterpret_cast<xcb_key_press_event_t *>(ev);
        // Only the Control bit is tested, so a press still matches with NumLock or CapsLock also
        // set.
        if (key->detail == keycode_ && (key->state & XCB_MOD_MASK_CONTROL)) {
            if (handler_) handler_();
            return true;
        }
    }
#endif
    return false;
}
