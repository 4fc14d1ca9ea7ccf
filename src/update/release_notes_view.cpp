#include "update/release_notes_view.h"

#include "design/tokens/app_fonts.h"
#include "design/tokens/update_palette.h"

#include <QAbstractTextDocumentLayout>
#include <QResizeEvent>
#include <cmath>

ReleaseNotesView::ReleaseNotesView(const QString &markdown, QWidget *parent) : QTextBrowser(parent) {
    setObjectName(QStringLiteral("ReleaseNotesView"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setTextInteractionFlags(Qt::NoTextInteraction);
    setFocusPolicy(Qt::NoFocus);
    setContextMenuPolicy(Qt::NoContextMenu);
    viewport()->setCursor(Qt::ArrowCursor);
    viewport()->setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    document()->setDocumentMargin(0);
    document()->setDefaultFont(AppFonts::ui(13));
    document()->setMarkdown(markdown, QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub |
                                                                      QTextDocument::MarkdownNoHTML));
    restyle();
}

// Read from the window: this view's own style sheet makes its palette's fill transparent.
Brightness ReleaseNotesView::themeBrightness() const {
    return AppTheme::brightnessOf(window());
}

QVariant ReleaseNotesView::loadResource(int, const QUrl &) {
    return {};
}

void ReleaseNotesView::restyle() {
    styled_ = themeBrightness();
    hasStyle_ = true;
    const auto style = UpdatePalette::DialogStyle::of(styled_);
    // The app's rule for text fields (border, fill, padding, 14 px) is not for this view.
    setStyleSheet(QStringLiteral("ReleaseNotesView { background: transparent; border: none; padding: 0px;"
                                 " font-size: 13px; color: %1; }")
                      .arg(style.notes.name(QColor::HexArgb)));
    QPalette p = palette();
    p.setColor(QPalette::Text, style.notes);
    p.setColor(QPalette::Base, Qt::transparent);
    p.setColor(QPalette::Link, style.link);
    p.setColor(QPalette::LinkVisited, style.link);
    setPalette(p);
    viewport()->setPalette(p);
}

int ReleaseNotesView::heightForWidth(int width) const {
    QTextDocument *doc = document();
    if (width > 0 && doc->textWidth() != width) doc->setTextWidth(width);
    return int(std::ceil(doc->documentLayout()->documentSize().height()));
}

QSize ReleaseNotesView::sizeHint() const {
    const int w = width() > 0 ? width() : 420;
    return {w, heightForWidth(w)};
}

QSize ReleaseNotesView::minimumSizeHint() const {
    return {0, sizeHint().height()};
}

void ReleaseNotesView::paintEvent(QPaintEvent *event) {
    // A theme switch shows at the next paint.
    if (!hasStyle_ || styled_ != themeBrightness()) restyle();
    QTextBrowser::paintEvent(event);
}

void ReleaseNotesView::resizeEvent(QResizeEvent *event) {
    QTextBrowser::resizeEvent(event);
    if (event->size().width() != event->oldSize().width()) updateGeometry();
}
