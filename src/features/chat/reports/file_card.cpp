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
constexpr int kButtonPaddingH = 12, kButtonIcon = 16, kButtonGap = 4, kSpinner = 18;

QFont fileCardNameFont() {
    return AppFonts::ui(AppFonts::Size::body, AppFonts::kSemiBold);
}
QFont metaFont() {
    return AppFonts::ui(AppFonts::Size::caption);
}
QFont actionFont() {
    QFont f = AppFonts::ui(AppFonts::Size::caption, AppFonts::kBold);
    f.setUnderline(true);
    return f;
}
QFont fileCardButtonFont() {
    return AppFonts::ui(AppFonts::Size::compact, AppFonts::kMedium);
}

void fillRounded(QPainter &p, const QRectF &r, qreal radius, const QColor &fill, const QColor &border = {}) {
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    p.fillPath(path, fill);
    if (border.isValid() && border.alpha() > 0) {
        p.setPen(QPen(border, 1));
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
    setFixedSize(sizeHint());
}

QSize FormatMenu::sizeHint() const {
    return QSize(kWidth, 2 * kPadding + int(entries().size()) * kRowHeight);
}

QRect FormatMenu::rowRect(int row) const {
    return QRect(kPadding, kPadding + row * kRowHeight, width() - 2 * kPadding, kRowHeight);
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
    fillRounded(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, s.fill, s.border);
    const QList<Entry> list = entries();
    for (int i = 0; i < list.size(); ++i) {
        const QRect r = rowRect(i);
        if (i == hovered_) fillRounded(p, r, 8, s.hoverFill);
        p.setFont(AppFonts::icons(20));
        p.setPen(s.icon);
        p.drawText(QRect(r.left() + 10, r.top(), 24, r.height()), Qt::AlignCenter, AppIcons::glyph(list[i].icon));
        const QRect text(r.left() + 44, r.top() + 9, r.width() - 54, r.height() - 18);
        p.setFont(AppFonts::ui(AppFonts::Size::body, AppFonts::kSemiBold));
        p.setPen(s.label);
        p.drawText(text, Qt::AlignLeft | Qt::AlignTop, list[i].label);
        p.setFont(AppFonts::ui(AppFonts::Size::caption));
        p.setPen(s.hint);
        p.drawText(text, Qt::AlignLeft | Qt::AlignBottom, list[i].hint);
    }
}

void FormatMenu::mouseMoveEvent(QMouseEvent *event) {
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
    if (row < 0) return;
    const QString value = entries()[row].value;
    close();
    Q_EMIT chosen(value);
}

// ---- FileCard

FileCard::FileCard(QList<AttachedFile> files, QWidget *parent, DioClient *client)
    : QWidget(parent), state_(new FileCardState(std::move(files), client, this)) {
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMaximumWidth(kMaxWidth);
    setFixedHeight(kHeight);
    spinner_ = new ArcSpinner(
        ChatPalette::spinner(kSpinner, [](Brightness b) { return ReportPalette::fileCard(b).spinner; }), this);
    spinner_->hide();
    connect(state_, &FileCardState::changed, this, &FileCard::refresh);
    refresh();
}

QSize FileCard::sizeHint() const {
    return QSize(kMaxWidth, kHeight);
}
QSize FileCard::minimumSizeHint() const {
    return QSize(240, kHeight);
}

QString FileCard::metaLine() const {
    QStringList parts{QStringLiteral("报告已完成")};
    if (state_->canOpen()) parts << QStringLiteral("点击查看");
    for (const QString &f : state_->formats()) parts << f.toUpper();
    return parts.join(QStringLiteral(" · "));
}

QRect FileCard::downloadButtonRect() const {
    const QFontMetricsF fm(fileCardButtonFont());
    const int w = int(std::ceil(kButtonPaddingH * 2 + kButtonIcon + kButtonGap + fm.horizontalAdvance(buttonLabel())));
    return QRect(width() - kPadding - w, (kHeight - kButtonHeight) / 2, w, kButtonHeight);
}

void FileCard::refresh() {
    const bool busy = state_->busy();
    spinner_->setVisible(busy);
    setCursor(busy ? Qt::ArrowCursor : Qt::PointingHandCursor);
    const QRect b = downloadButtonRect();
    spinner_->move(b.right() - kSpinner - (b.width() - kSpinner) / 2 + 1, (kHeight - kSpinner) / 2);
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
    fillRounded(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, hover_ && !busy ? s.hoverFill : s.fill, s.border);

    const QRectF badge(kPadding, (kHeight - kBadge) / 2.0, kBadge, kBadge);
    fillRounded(p, badge, 10, s.badgeFill);
    p.setFont(AppFonts::icons(22));
    p.setPen(s.badgeIcon);
    p.drawText(badge, Qt::AlignCenter, AppIcons::glyph(state_->hasPdf() ? kPdfIcon : kDocumentIcon));

    const QRect button = downloadButtonRect();
    const qreal left = badge.right() + 12, right = button.left() - 12;
    const qreal width = std::max<qreal>(0, right - left);
    p.setFont(fileCardNameFont());
    p.setPen(s.name);
    const QFontMetricsF nameMetrics(fileCardNameFont());
    p.drawText(QRectF(left, 11, width, 22), Qt::AlignLeft | Qt::AlignVCenter,
               nameMetrics.elidedText(state_->reportName(), Qt::ElideRight, width));

    // The meta line: "报告已完成 · ", "点击查看" as the action, then the formats.
    p.save();
    p.setClipRect(QRectF(left, 0, width, kHeight));
    const QRectF line(left, 35, width, 18);
    qreal x = left;
    auto run = [&](const QString &text, const QFont &font, const QColor &color) {
        p.setFont(font);
        p.setPen(color);
        p.drawText(QRectF(x, line.top(), 10000, line.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
        x += QFontMetricsF(font).horizontalAdvance(text);
    };
    run(QStringLiteral("报告已完成"), metaFont(), s.meta);
    if (state_->canOpen()) {
        run(QStringLiteral(" · "), metaFont(), s.meta);
        run(QStringLiteral("点击查看"), actionFont(), s.action);
    }
    for (const QString &f : state_->formats()) run(QStringLiteral(" · ") + f.toUpper(), metaFont(), s.meta);
    p.restore();

    if (!busy) {
        fillRounded(p, button, 8, buttonHover_ ? s.buttonHoverFill : s.buttonFill);
        const qreal textWidth = QFontMetricsF(fileCardButtonFont()).horizontalAdvance(buttonLabel());
        const QRectF icon(button.left() + kButtonPaddingH, button.top(), kButtonIcon, button.height());
        p.setFont(AppFonts::icons(kButtonIcon));
        p.setPen(s.buttonText);
        p.drawText(icon, Qt::AlignCenter, AppIcons::glyph(kDownloadIcon));
        p.setFont(fileCardButtonFont());
        p.drawText(QRectF(icon.right() + kButtonGap, button.top(), textWidth + 1, button.height()),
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
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
}

void FileCard::mouseReleaseEvent(QMouseEvent *event) {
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
    if (menu_) menu_->close();
    menu_ = new FormatMenu(this);
    connect(menu_, &FormatMenu::chosen, this,
            [this](const QString &value) { detach(state_->downloadByFormat(value)); });
    const QRect b = downloadButtonRect();
    menu_->move(mapToGlobal(QPoint(b.right() + 1 - menu_->width(), b.bottom() + 5)));
    menu_->show();
}

// ---- the file area

QWidget *makeFileArea(const ChatMessage &message, QWidget *parent) {
    const QList<QList<AttachedFile>> groups = ReportFiles::groupAttachedFiles(message.attachedFiles);
    if (groups.isEmpty()) return nullptr;
    auto *area = new QWidget(parent);
    auto *layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    for (const QList<AttachedFile> &group : groups) layout->addWidget(new FileCard(group, area), 0, Qt::AlignLeft);
    return area;
}

void installFileCards() {
    MessageBubble::setFileAreaFactory(makeFileArea);
}
