#include "update/release_notes_view.h"

#include "design/tokens/app_fonts.h"
#include "design/tokens/update_palette.h"

#include <QStringList>

namespace {

constexpr QChar kWordJoiner(0x2060);

// What may follow a line's last word without being one: spaces, closing punctuation (。，！）」)
// and the emphasis marks that close around it.
bool trails(QChar c) {
    if (c.isSpace() || c == u'*' || c == u'_' || c == u'~') return true;
    switch (c.category()) {
        case QChar::Punctuation_Close:
        case QChar::Punctuation_FinalQuote:
        case QChar::Punctuation_Other:
            return c != u'\\';  // a hard line break
        default:
            return false;
    }
}

// Characters a line may break between: Chinese and Japanese script.
bool ideograph(QChar c) {
    const QChar::Script script = c.script();
    return script == QChar::Script_Han || script == QChar::Script_Hiragana || script == QChar::Script_Katakana;
}

bool opensFence(const QString &line) {
    const QString start = line.trimmed();
    return start.startsWith(QLatin1String("```")) || start.startsWith(QLatin1String("~~~"));
}

}  // namespace

ReleaseNotesView::ReleaseNotesView(const QString &markdown, QWidget *parent)
    : MarkdownView(&ReleaseNotesView::styleFor, parent) {
    setObjectName(QStringLiteral("ReleaseNotesView"));
    setTextInteractionFlags(Qt::NoTextInteraction);
    setContextMenuPolicy(Qt::NoContextMenu);
    setFocusPolicy(Qt::NoFocus);
    viewport()->setCursor(Qt::ArrowCursor);
    setMarkdown(keepLastTwoTogether(markdown));
}

QString ReleaseNotesView::keepLastTwoTogether(const QString &markdown) {
    QStringList lines = markdown.split(u'\n');
    bool fenced = false;
    for (QString &line : lines) {
        if (opensFence(line)) {
            fenced = !fenced;
            continue;
        }
        if (fenced) continue;
        qsizetype end = line.size();
        while (end > 0 && trails(line[end - 1])) --end;
        if (end >= 2 && ideograph(line[end - 1]) && ideograph(line[end - 2])) line.insert(end - 1, kWordJoiner);
    }
    return lines.join(u'\n');
}

markdown::DocumentStyle ReleaseNotesView::styleFor(Brightness brightness, double) {
    // 13 px as the rest of the dialog, whatever the window's text scale.
    const auto c = UpdatePalette::NotesColors::of(brightness);
    markdown::DocumentStyle s;
    s.body = AppFonts::ui(AppFonts::Size::compact);
    s.text = c.text;
    s.lineHeight = 1.6;
    s.blockSpacing = 6;
    s.listItemSpacing = 2;
    const qreal headingSizes[6] = {16, 15, 14, 13, 13, 13};
    for (int i = 0; i < 6; ++i) {
        s.headings[i] = AppFonts::ui(headingSizes[i], AppFonts::kSemiBold);
        s.headingColors[i] = c.heading;
    }
    s.headingTopSpacing = 6;
    s.inlineCode = AppFonts::number(AppFonts::Size::caption);
    s.inlineCodeText = c.inlineCode;
    s.inlineCodeBackground = c.codeSurface;
    s.codeBlock = AppFonts::number(AppFonts::Size::caption);
    s.codeBlockText = c.text;
    s.codeBlockBackground = c.codeSurface;
    s.codeBlockBorder = c.codeBorder;
    s.codeBlockBoxInDocument = false;  // MarkdownView draws the rounded boxes
    s.quoteText = c.quoteText;
    s.quoteBar = c.quoteBar;
    s.rule = c.rule;
    s.tableBorder = c.tableBorder;
    s.tableHeaderBackground = c.tableHeader;
    s.link = c.link;
    // A written bullet with an en space after it (Qt's own disc sits a narrow space from the text),
    // hanging in an indent twice as wide: a bullet's text stays where the disc list put it, and the
    // numbers of an ordered list hang the same way.
    s.listIndent = 40;
    s.bulletMarker = QStringLiteral("•\u2002");
    return s;
}
