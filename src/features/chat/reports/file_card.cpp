/*
 * Draws a report card for a group of attached files and a small PDF/MD format menu, and registers
 * the factory that gives a bubble its file area. FileCard reads everything it shows from a
 * FileCardState it owns and repaints on each of its changed signals. A click on the card asks the
 * state to open the report, and a click on the download button opens a FormatMenu whose choice is
 * passed to the state as a download. While the state is busy the button is replaced by a spinner
 * and clicks do nothing. Sizes come from the light palette; colours follow the theme on each
 * paint.
 */
#include "features/chat/reports/file_card.h"

#include "design/theme/app_theme.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/app_icons.h"
#include "design/tokens/chat_palette.h"
#include "design/tokens/report_palette.h"
#include "design/widgets/arc_spinner.h"
#include "features/chat/message_bubble.h"
#include "features/chat/reports/file_card_state.h"
#include "features/chat/reports/report_file_rules.h"
#include "utils/async.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

constexpr int kPdfIcon = 59138, kDocumentIcon = 57914, kDownloadIcon = 57868;

// The sizes are one for both themes.
const ReportPalette::FileCardStyle &fileCardMeasures() {
    // Built once on first use; only sizes are read from it, so the light theme's colours in it
    // never matter.
    static const ReportPalette::FileCardStyle s = ReportPalette::fileCard(Brightness::light);
    return s;
}
const ReportPalette::FormatMenuStyle &formatMenuMeasures() {
    static const ReportPalette::FormatMenuStyle s = ReportPalette::formatMenu(Brightness::light);
    return s;
}

QFont fileCardNameFont(const ReportPalette::FileCardStyle &s) {
    return AppFonts::ui(s.nameSize, s.nameWeight);
}
QFont metaFont(const ReportPalette::FileCardStyle &s) {
    return AppFonts::ui(s.metaSize);
}
QFont actionFont(const ReportPalette::FileCardStyle &s) {
    QFont f = AppFonts::ui(s.metaSize, s.actionWeight);
    f.setUnderline(true);
    return f;
}
QFont fileCardButtonFont(const ReportPalette::FileCardStyle &s) {
    return AppFonts::ui(s.buttonTextSize, s.buttonTextWeight);
}

void fillRounded(QPainter &p, const QRectF &r, qreal radius, const QColor &fill, const QColor &border = {},
                 qreal borderWidth = 0) {
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    p.fillPath(path, fill);
    // The default border colour is invalid, so callers that pass none get a fill without an
    // outline.
    if (border.isValid() && border.alpha() > 0) {
        p.setPen(QPen(border, borderWidth));
        p.drawPath(path);
    }
}

}  // namespace

// ---- FormatMenu

QList<FormatMenu::Entry> FormatMenu::entries() {
    return {{QStringLiteral("pdf"), QStringLiteral("PDF"), QStringLiteral("适合打印和分享"), kPdfIcon},
            {QStringLiteral("md"), QStringLiteral("MD"), QStringLiteral("适合编辑和查看源文"), kDocumentIcon}};
}

FormatMenu::FormatMenu(QWidget *parent, bool popup)
    : QWidget(parent, popup ? Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint : Qt::Widget) {
    if (popup) {
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_DeleteOnClose);
    }
    setMouseTracking(true);
    // Fixed at its hint so its height always fits the two entries.
    setFixedSize(sizeHint());
}

QSize FormatMenu::sizeHint() const {
    const ReportPalette::FormatMenuStyle &m = formatMenuMeasures();
    // The height fits the padding and every entry: 2 * padding + 2 * rowHeight for PDF and MD.
    return QSize(m.width, 2 * m.padding + int(entries().size()) * m.rowHeight);
}

QRect FormatMenu::rowRect(int row) const {
    const ReportPalette::FormatMenuStyle &m = formatMenuMeasures();
    return QRect(m.padding, m.padding + row * m.rowHeight, width() - 2 * m.padding, m.rowHeight);
}

int FormatMenu::rowAt(const QPoint &pos) const {
    for (int i = 0; i < entries().size(); ++i)
        if (rowRect(i).contains(pos)) return i;
    return -1;
}

void FormatMenu::paintEvent(QPaintEvent *) {
    const ReportPalette::FormatMenuStyle s = ReportPalette::formatMenu(AppTheme::brightnessOf(this));
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The rect is inset half a pixel so the border stroke falls inside the widget instead of being
    // cut at the edge.
    fillRounded(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), s.radius, s.fill, s.border, s.borderWidth);
    const QList<Entry> list = entries();
    for (int i = 0; i < list.size(); ++i) {
        const QRect r = rowRect(i);
        if (i == hovered_) fillRounded(p, r, s.rowRadius, s.hoverFill);
        p.setFont(AppFonts::icons(s.iconSize));
        p.setPen(s.icon);
        // The label is drawn at the top and the hint at the bottom of the same text rect, giving
        // two lines per row.
        p.drawText(QRect(r.left() + s.iconLeft, r.top(), s.iconBox, r.height()), Qt::AlignCenter,
                   AppIcons::glyph(list[i].icon));
        const QRect text(r.left() + s.textLeft, r.top() + s.textInsetV, r.width() - s.textLeft - s.textRight,
                         r.height() - 2 * s.textInsetV);
        p.setFont(AppFonts::ui(s.labelSize, s.labelWeight));
        p.setPen(s.label);
        p.drawText(text, Qt::AlignLeft | Qt::AlignTop, list[i].label);
        p.setFont(AppFonts::ui(s.hintSize));
        p.setPen(s.hint);
        p.drawText(text, Qt::AlignLeft | Qt::AlignBottom, list[i].hint);
    }
}

void FormatMenu::mouseMoveEvent(QMouseEvent *event) {
    // The hover row is repainted only when it changes, including moving into the padding where
    // rowAt gives -1.
    const int row = rowAt(event->position().toPoint());
    if (row != hovered_) {
        hovered_ = row;
        update();
    }
}

void FormatMenu::leaveEvent(QEvent *) {
    hovered_ = -1;
    update();
}

void FormatMenu::mouseReleaseEvent(QMouseEvent *event) {
    const int row = rowAt(event->position().toPoint());
    // A release in the padding is ignored and the menu stays open.
    if (row < 0) return;
    const QString value = entries()[row].value;
    // Closed before the signal is sent; with WA_DeleteOnClose deletion is deferred, so emitting
    // afterwards still reaches the card.
    close();
    Q_EMIT chosen(value);
}

// ---- FileCard

FileCard::FileCard(QList<AttachedFile> files, QWidget *parent, DioClient *client)
    : QWidget(parent), state_(new FileCardState(std::move(files), client, this)) {
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const ReportPalette::FileCardStyle &m = fileCardMeasures();
    setMaximumWidth(m.maxWidth);
    setFixedHeight(m.height);
    spinner_ = new ArcSpinner(
        ChatPalette::spinner(m.spinnerSize, [](Brightness b) { return ReportPalette::fileCard(b).spinner; }), this);
    spinner_->hide();
    connect(state_, &FileCardState::changed, this, &FileCard::refresh);
    refresh();
}

QSize FileCard::sizeHint() const {
    const ReportPalette::FileCardStyle &m = fileCardMeasures();
    return QSize(m.maxWidth, m.height);
}
QSize FileCard::minimumSizeHint() const {
    const ReportPalette::FileCardStyle &m = fileCardMeasures();
    return QSize(m.minWidth, m.height);
}

QString FileCard::metaLine() const {
    // While an export runs, the whole line is its percent; otherwise it lists the status, "点击查看"
    // when the report can be opened, and each format in upper case.
    if (const std::optional<int> percent = state_->exportPercent())
        return QStringLiteral("正在生成 PDF · %1%").arg(*percent);
    QStringList parts{QStringLiteral("报告已完成")};
    if (state_->canOpen()) parts << QStringLiteral("点击查看");
    for (const QString &f : state_->formats()) parts << f.toUpper();
    return parts.join(QStringLiteral(" · "));
}

QRect FileCard::downloadButtonRect() const {
    const ReportPalette::FileCardStyle &m = fileCardMeasures();
    const QFontMetricsF fm(fileCardButtonFont(m));
    const int w =
        int(std::ceil(m.buttonPaddingH * 2 + m.buttonIconSize + m.buttonGap + fm.horizontalAdvance(buttonLabel())));
    return QRect(width() - m.padding - w, (m.height - m.buttonHeight) / 2, w, m.buttonHeight);
}

void FileCard::refresh() {
    const bool busy = state_->busy();
    spinner_->setVisible(busy);
    // The pointing hand is shown only while a click would do something.
    setCursor(busy ? Qt::ArrowCursor : Qt::PointingHandCursor);
    const QRect b = downloadButtonRect();
    const ReportPalette::FileCardStyle &m = fileCardMeasures();
    // Centres the spinner in the button. Example: a button at x 400, 80 wide, with a 16 px spinner
    // gives 479 - 16 - 32 + 1 = 432, that is 400 + 32.
    spinner_->move(b.right() - m.spinnerSize - (b.width() - m.spinnerSize) / 2 + 1, (m.height - m.spinnerSize) / 2);
    update();
}

void FileCard::resizeEvent(QResizeEvent *) {
    refresh();
}

void FileCard::paintEvent(QPaintEvent *) {
    const ReportPalette::FileCardStyle s = ReportPalette::fileCard(AppTheme::brightnessOf(this));
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool busy = state_->busy();
    fillRounded(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), s.radius, hover_ && !busy ? s.hoverFill : s.fill,
                s.border, s.borderWidth);

    const QRectF badge(s.padding, (s.height - s.badgeSize) / 2.0, s.badgeSize, s.badgeSize);
    fillRounded(p, badge, s.badgeRadius, s.badgeFill);
    p.setFont(AppFonts::icons(s.badgeIconSize));
    p.setPen(s.badgeIcon);
    p.drawText(badge, Qt::AlignCenter, AppIcons::glyph(state_->hasPdf() ? kPdfIcon : kDocumentIcon));

    const QRect button = downloadButtonRect();
    // The name and meta line take the space between the badge and the button, each with s.textGap
    // on both sides.
    const qreal left = badge.right() + s.textGap, right = button.left() - s.textGap;
    const qreal width = std::max<qreal>(0, right - left);
    const QFont nameFont = fileCardNameFont(s);
    p.setFont(nameFont);
    p.setPen(s.name);
    const QFontMetricsF nameMetrics(nameFont);
    p.drawText(QRectF(left, s.nameTop, width, s.nameHeight), Qt::AlignLeft | Qt::AlignVCenter,
               nameMetrics.elidedText(state_->reportName(), Qt::ElideRight, width));

    // The meta line: "报告已完成 · ", "点击查看" as the action, then the formats.
    p.save();
    // Clipped to the text area, as the runs below are drawn into an unbounded width and could
    // spill under the button.
    p.setClipRect(QRectF(left, 0, width, s.height));
    const QRectF line(left, s.metaTop, width, s.metaHeight);
    qreal x = left;
    // Draws one piece at x and moves x on by its advance, so the pieces follow one another with
    // fonts and colours of their own.
    auto run = [&](const QString &text, const QFont &font, const QColor &color) {
        p.setFont(font);
        p.setPen(color);
        p.drawText(QRectF(x, line.top(), 10000, line.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
        x += QFontMetricsF(font).horizontalAdvance(text);
    };
    const QFont meta = metaFont(s);
    if (state_->exportPercent()) {
        // The export's progress in place of the line while it runs.
        run(metaLine(), meta, s.meta);
    } else {
        run(QStringLiteral("报告已完成"), meta, s.meta);
        if (state_->canOpen()) {
            run(QStringLiteral(" · "), meta, s.meta);
            // Drawn in the underlined action font, so it reads as a link although the whole card
            // takes the click.
            run(QStringLiteral("点击查看"), actionFont(s), s.action);
        }
        for (const QString &f : state_->formats()) run(QStringLiteral(" · ") + f.toUpper(), meta, s.meta);
    }
    p.restore();

    // While busy the button is not drawn; the spinner takes its place.
    if (!busy) {
        fillRounded(p, button, s.buttonRadius, buttonHover_ ? s.buttonHoverFill : s.buttonFill);
        const QFont buttonFont = fileCardButtonFont(s);
        const qreal textWidth = QFontMetricsF(buttonFont).horizontalAdvance(buttonLabel());
        const QRectF icon(button.left() + s.buttonPaddingH, button.top(), s.buttonIconSize, button.height());
        p.setFont(AppFonts::icons(s.buttonIconSize));
        p.setPen(s.buttonText);
        p.drawText(icon, Qt::AlignCenter, AppIcons::glyph(kDownloadIcon));
        p.setFont(buttonFont);
        p.drawText(QRectF(icon.right() + s.buttonGap, button.top(), textWidth + 1, button.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, buttonLabel());
    }
}

void FileCard::enterEvent(QEnterEvent *) {
    hover_ = true;
    update();
}

void FileCard::leaveEvent(QEvent *) {
    hover_ = buttonHover_ = false;
    update();
}

void FileCard::mouseMoveEvent(QMouseEvent *event) {
    const bool over = downloadButtonRect().contains(event->position().toPoint());
    if (over != buttonHover_) {
        buttonHover_ = over;
        update();
    }
}

void FileCard::mousePressEvent(QMouseEvent *event) {
    // The press is accepted so it is not passed on to the bubble underneath, and only a left press
    // can lead to a click.
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
}

void FileCard::mouseReleaseEvent(QMouseEvent *event) {
    // A click needs the left press and release both on the card; dragging out before release
    // cancels it.
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    if (!click || state_->busy()) return;
    if (downloadButtonRect().contains(event->position().toPoint()))
        openFormatMenu();
    else
        detach(state_->handleOpen());
}

void FileCard::openFormatMenu() {
    if (state_->busy()) return;
    // Any open menu is closed first, so only one is open from this card at a time.
    if (menu_) menu_->close();
    menu_ = new FormatMenu(this);
    connect(menu_, &FormatMenu::chosen, this,
            [this](const QString &value) { detach(state_->downloadByFormat(value)); });
    const QRect b = downloadButtonRect();
    // The menu's right edge lines up with the button's right edge, with menuGap below the button,
    // in global coordinates as a popup needs.
    menu_->move(mapToGlobal(QPoint(b.right() + 1 - menu_->width(), b.bottom() + 1 + fileCardMeasures().menuGap)));
    menu_->show();
}

// ---- the file area

QWidget *makeFileArea(const ChatMessage &message, QWidget *parent) {
    const QList<QList<AttachedFile>> groups = ReportFiles::groupAttachedFiles(message.attachedFiles);
    // Returning null leaves the bubble's file area empty.
    if (groups.isEmpty()) return nullptr;
    auto *area = new QWidget(parent);
    auto *layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // One card per group, aligned left so a card keeps its own width within its maximum instead of
    // stretching across the column.
    for (const QList<AttachedFile> &group : groups) layout->addWidget(new FileCard(group, area), 0, Qt::AlignLeft);
    return area;
}

void installFileCards() {
    // Bubbles built before this call have no file cards, so it must run before any bubble is made.
    MessageBubble::setFileAreaFactory(makeFileArea);
}
