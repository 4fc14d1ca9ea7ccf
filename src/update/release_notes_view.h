#pragma once

#include "design/widgets/markdown_view.h"

// The release notes of the new-version dialog: GitHub-flavoured Markdown in 13 px, read only, not
// selectable, links not followed, nothing loaded (raw HTML shows as text). It grows with its text;
// the dialog's body scrolls. The last two characters of a line of Chinese text wrap together, so
// no line ends up holding one character alone.
class ReleaseNotesView : public MarkdownView {
    Q_OBJECT
public:
    explicit ReleaseNotesView(const QString &markdown, QWidget *parent = nullptr);

    // `markdown` with a word joiner (U+2060) between the last two characters of each source line
    // outside code blocks, when both are ideographs; the closing punctuation, spaces and emphasis
    // marks after them do not count.
    static QString keepLastTwoTogether(const QString &markdown);

    static markdown::DocumentStyle styleFor(Brightness brightness, double scale);
};
