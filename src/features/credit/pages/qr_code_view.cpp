/*
 * Turns a text into a grid of dark and light modules through libqrencode and paints it as filled
 * squares inside the theme's fixed square. encode copies one flag per module into QrMatrix row by
 * row and frees the library's result, and a failed encode leaves size at 0. The constructor fixes
 * the widget's size and, only for that empty matrix, lays out a centred warning text, while
 * paintEvent draws nothing when size is 0.
 */
#include "features/credit/pages/qr_code_view.h"

#include "design/theme/app_theme.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/credit_palette.h"
#include "design/widgets/styled_text.h"

#include <qrencode.h>
#include <QPainter>
#include <QVBoxLayout>

QrMatrix QrMatrix::encode(const QString &text) {
    QrMatrix m;
    const QByteArray utf8 = text.toUtf8();
    // Version 0 lets the library choose the smallest symbol that holds the UTF-8 bytes at
    // error-correction level M; a null result returns the empty matrix with size 0.
    QRcode *code = QRcode_encodeString8bit(utf8.constData(), 0, QR_ECLEVEL_M);
    if (!code) return m;
    m.size = code->width;
    m.modules.reserve(m.size * m.size);
    // Only bit 0 of each byte marks a dark module; the library's other bits in that byte are
    // dropped.
    for (int i = 0; i < m.size * m.size; ++i) m.modules.append(code->data[i] & 1);
    QRcode_free(code);
    return m;
}

QrCodeView::QrCodeView(const QString &text, QWidget *parent) : QWidget(parent), matrix_(QrMatrix::encode(text)) {
    const CreditPalette::QrCodeStyle s = CreditPalette::QrCodeStyle::of(AppTheme::brightnessOf(this));
    setFixedSize(s.size, s.size);
    // A code that encoded needs no child widgets, since paintEvent draws the modules directly.
    if (matrix_.size > 0) return;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(s.margin, s.margin, s.margin, s.margin);
    auto *message = new StyledText(kEncodeFailedText, AppFonts::ui(AppFonts::Size::compact, AppFonts::kMedium),
                                   fixedColor(CreditPalette::warning()), this);
    message->setAlignment(Qt::AlignCenter);
    message->setWrap(true);
    column->addWidget(message, 0, Qt::AlignCenter);
}

void QrCodeView::paintEvent(QPaintEvent *) {
    if (matrix_.size == 0) return;  // the message says why there is no code
    const CreditPalette::QrCodeStyle s = CreditPalette::QrCodeStyle::of(AppTheme::brightnessOf(this));
    QPainter p(this);
    if (s.ground.alpha() > 0) p.fillRect(rect(), s.ground);
    // Module edge is the inner width over the modules per side, kept fractional: with a size of
    // 200 and a margin of 16, a 21-module code gets 168 / 21 = 8 px per module.
    const qreal module = qreal(s.size - 2 * s.margin) / matrix_.size;
    p.setPen(Qt::NoPen);
    p.setBrush(s.module);
    // Each square is widened by the style's overlap, so neighbouring dark modules at fractional
    // positions overlap instead of only touching at their edges.
    const qreal drawn = module + s.overlap;
    for (int y = 0; y < matrix_.size; ++y) {
        for (int x = 0; x < matrix_.size; ++x) {
            if (matrix_.at(x, y)) p.drawRect(QRectF(s.margin + x * module, s.margin + y * module, drawn, drawn));
        }
    }
}
