#pragma once

// A user's input as the window system delivers it: to the widget's QWindow, from inside a running
// event loop. A deferred delete that a click causes then runs before the queued calls posted after
// it, as it does for a user, so a dialog that deletes itself as it answers is tested as it is used.

#include <QDate>
#include <QPoint>
#include <QWidget>
#include <functional>

class QCalendarWidget;

namespace userinput {

// Clicks `widget` at `pos` (its centre when null) through its window, from a running event loop,
// and keeps that loop running until `done` holds or `timeoutMs` passes (long: a sanitizer build
// beside seven others can take seconds to build and paint a dialog's first frame). Returns whether `done`
// held; without `done`, the loop ends once what the click posted has run, and it returns true.
bool click(QWidget *widget, const std::function<bool()> &done = {}, QPoint pos = {}, int timeoutMs = 10000);

// The same for the pointer moving onto `pos` of `widget`.
bool move(QWidget *widget, QPoint pos, const std::function<bool()> &done = {}, int timeoutMs = 10000);

// The same for a press of `key` on the focus widget of `widget`'s window.
bool pressKey(QWidget *widget, Qt::Key key, const std::function<bool()> &done = {}, int timeoutMs = 10000);
// The same with `modifiers` held (Shift+Enter, Ctrl+N).
bool pressKey(QWidget *widget, Qt::Key key, Qt::KeyboardModifiers modifiers, const std::function<bool()> &done = {},
              int timeoutMs = 10000);

// Runs `step` (something of the app's own, as a sign-out deleting the shell from a slot) from inside
// a running event loop, then as click().
bool runInLoop(const std::function<void()> &step, const std::function<bool()> &done = {}, int timeoutMs = 10000);

// Picks `day` in `calendar` as a user does: the month arrows clicked until its month shows, then
// its cell clicked; as click() for that last click.
bool clickDay(QCalendarWidget *calendar, QDate day, const std::function<bool()> &done = {}, int timeoutMs = 10000);

// Double-clicks `widget` at `pos` (its centre when null) through its window, as click().
bool doubleClick(QWidget *widget, const std::function<bool()> &done = {}, QPoint pos = {}, int timeoutMs = 10000);

}  // namespace userinput
