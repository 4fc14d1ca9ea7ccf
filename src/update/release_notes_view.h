#pragma once

#include "design/theme/app_theme.h"

#include <QTextBrowser>

// The release notes of the new-version dialog: GitHub-flavoured Markdown in 13 px, read only, not
// selectable, links not followed, nothing loaded (raw HTML shows as text). It grows with its text;
// the dialog's body scrolls.
class ReleaseNotesView : public QTextBrowser {
    Q_OBJECT
public:
    explicit ReleaseNotesView(const QString &markdown, QWidget *parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    QVariant loadResource(int type, const QUrl &name) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void restyle();
    Brightness themeBrightness() const;
    Brightness styled_ = Brightness::light;
    bool hasStyle_ = false;
};
