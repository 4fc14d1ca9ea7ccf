#pragma once

#include "design/theme/app_theme.h"

#include <QColor>

// Colours of the task area (task list, tree rows, badges and the page's own dialogs) that the shared
// tokens do not hold.
namespace TaskPalette {

QColor running();  // blue: running badges, chain tags, the root stripe, blue actions
QColor done();     // green: finished badges
QColor failed();   // red: failed badges and delete actions
QColor cron();     // amber: the cron-task tag
// `ink` at 10 % opacity, the background of badges and tags.
QColor soft(const QColor &ink);

// The amber notice strip under the search bar.
QColor noticeFill(Brightness b);
QColor noticeBorder(Brightness b);
QColor noticeText(Brightness b);
// The amber note of the delete confirmation for a running task.
QColor runningNote(Brightness b);

// The layer that dims the page under its dialogs (black at 54 %).
QColor dim();
// A child task's block inside its group card, and the monospace code tag.
QColor childFill(Brightness b);
QColor codeFill(Brightness b);
// An action button under the pointer.
QColor actionHover(Brightness b);

}  // namespace TaskPalette
