#pragma once

#include "design/theme/app_theme.h"
#include "design/tokens/button_style.h"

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

// A button of the task dialogs, 96 × 36: outlined in the border colour, lit under the pointer.
::ButtonStyle dialogButton();
// The same filled with `fill` and white text (the confirm buttons), darker while pressed.
::ButtonStyle dialogButton(const QColor &fill);

// The cron form's submit button, 120 × 40: amber while it may be pressed, grey when not.
::ButtonStyle cronSubmitButton();
// "下载" of the report viewer, 36 high: blue with `glyph` before the text, lighter under the
// pointer, darker while pressed.
::ButtonStyle downloadButton(const QString &glyph);
// A text link with a blue outline ("清除筛选条件"), on a soft fill under the pointer.
::ButtonStyle linkButton();

}  // namespace TaskPalette
