#pragma once

// The keyboard's focus as a user sees it: Tab pressed on the window, and what each press changed
// on the screen. A stop that changes no pixel is a control the user cannot see they are on.

#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace focuswalk {

// Shows `window` and makes it the active window (the keys go to it); false when it never became
// active.
bool activate(QWidget *window);

// The pixels of `after` that differ plainly from `before` (the channels' differences summed over
// `threshold`); images of another size count as all changed.
int changedPixels(const QImage &before, const QImage &after, int threshold = 90);

// Tab pressed on the window until `control` has the focus, at most `tries` times.
bool tabTo(QWidget *control, int tries = 30);

struct Stop {
    QPointer<QWidget> widget;  // the focus after the press
    QString name;              // its class and name, its text or tooltip
    int changed = 0;           // pixels of the window that the press changed
    bool moved = false;        // the focus went to another widget (not within one, nor nowhere)
    // A stop the user cannot see: the focus went elsewhere and hardly a pixel changed.
    bool unseen() const { return moved && changed < 40; }
};

// `presses` presses of Tab (Shift+Tab when `back`) on the window, from where its focus is.
QList<Stop> walk(QWidget *window, int presses, bool back = false);

// A control as a message names it: its class, its object name and its text or tooltip.
QString describe(const QWidget *widget);

}  // namespace focuswalk
