#pragma once

#include "design/widgets/markdown_view.h"

// The release notes of the new-version dialog: GitHub-flavoured Markdown in 13 px, read only, not
// selectable, links not followed, nothing loaded (raw HTML shows as text). It grows with its text;
// the dialog's body scrolls.
class ReleaseNotesView : public MarkdownView {
    Q_OBJECT
public:
    explicit ReleaseNotesView(const QString &markdown, QWidget *parent = nullptr);

    static markdown::DocumentStyle styleFor(Brightness brightness, double scale);
};
