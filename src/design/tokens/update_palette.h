#pragma once

// The colours of the update prompts: the new-version dialog, the progress dialog and the notice,
// built for a brightness.

#include "design/theme/app_theme.h"
#include "design/tokens/button_style.h"
#include "design/tokens/spinner_style.h"

#include <QColor>

class QWidget;

namespace UpdatePalette {

struct DialogStyle {
    QColor dim;  // the layer behind a dialog
    QColor boxFill, boxBorder;
    QColor title, label, value, heading, notes, link;
    QColor accent, onAccent, accentDisabled, onAccentDisabled;
    QColor quietText, quietHoverFill;  // "稍后" and "关闭"
    QColor track;                      // behind the progress bar
    QColor stageText, failedText;
    QColor reasonText;        // what failed, under the failure text
    QColor success, failure;  // the notice's icon

    static DialogStyle of(Brightness b);
};

// The release notes' Markdown.
struct NotesColors {
    QColor text, heading, inlineCode, codeSurface, codeBorder, quoteText, quoteBar, rule, tableBorder, tableHeader,
        link;

    static NotesColors of(Brightness b);
};

inline DialogStyle dialogOf(const QWidget *w) {
    return DialogStyle::of(AppTheme::brightnessOf(w));
}

// The progress dialog's bar: a rounded pill of the track, filled from the left in the accent (at
// least a circle's width once it moved).
struct ProgressBarStyle {
    QColor track, fill;
    int height = 8;
    qreal radius = 4;
    static ProgressBarStyle of(Brightness b);
};

// The progress dialog's spinner: a short accent arc over the track, its stroke a ninth of its
// size (at least 2).
ArcSpinnerStyle spinner(int size);

// A flat text button, 38 high: the quiet kind ("稍后", "关闭") or the accent text ("确定"); lit
// under the pointer, faded while disabled.
::ButtonStyle textButton(bool accent);
// The filled accent button ("立即升级"), 38 high; paler while disabled.
::ButtonStyle filledButton();

}  // namespace UpdatePalette
