/*
 * Builds the dialog on the OverlayDialog frame. baseDialogFrame turns Options into the frame's
 * dim, size, box colours, border, shadow and input settings, and the constructor then fills the
 * box with a header strip, the body (or a stretch) and a footer strip. Colours are given as
 * functions of a widget and are read for its theme when used. Both buttons connect to dismiss,
 * which only calls onClose, so the host must hide or delete the dialog.
 */
#include "design/widgets/base_dialog.h"

#include "design/theme/app_theme.h"
#include "design/tokens/app_colors.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/app_icons.h"
#include "design/tokens/button_styles.h"
#include "design/tokens/widget_palette.h"
#include "design/widgets/box_shadow.h"
#include "design/widgets/styled_text.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// A strip with a hairline along one edge (the header's bottom, the footer's top).
class EdgeLined : public QWidget {
public:
    EdgeLined(bool bottom, QWidget *parent) : QWidget(parent), bottom_(bottom) {}

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        const QColor colour = AppColors::borderSubtle(this);
        // A one-pixel strip along the bottom or the top edge, in the subtle border colour.
        painter.fillRect(QRectF(0, bottom_ ? height() - 1 : 0, width(), 1), colour);
    }

private:
    bool bottom_;
};

OverlayDialog::Frame baseDialogFrame(const BaseDialog::Options &options) {
    OverlayDialog::Frame f;
    f.dim = [](const QWidget *w) { return WidgetPalette::DialogStyle::of(AppTheme::brightnessOf(w)).scrim; };
    f.width = options.width;
    f.sideMargin = 0;
    // Example: a requested height of 900 gives a box no taller than 680.
    f.height = std::min(options.height, BaseDialog::kMaxHeight);
    f.verticalMargin = 0;
    f.boxFill = [](const QWidget *w) {
        const AppTheme &theme = AppTheme::of(w);
        // Themes without a valid surfaceContainerHighest colour fall back to the plain surface
        // colour.
        return theme.surfaceContainerHighest.isValid() ? theme.surfaceContainerHighest : theme.surface;
    };
    f.boxBorder = tokenOf(AppColors::borderSubtle);
    f.borderWidth = 0.5;
    f.radius = BaseDialog::kRadius;
    f.shadow = [](const QWidget *w) {
        return QList<BoxShadow>{
            {WidgetPalette::DialogStyle::of(AppTheme::brightnessOf(w)).shadow, QPointF(0, 12), 32, 0}};
    };
    f.dimTap = options.dimTapCloses ? OverlayDialog::DimTap::closesOnRelease : OverlayDialog::DimTap::holds;
    // With Escape not closing the dialog and keys not taken, key presses go on to the page below.
    f.escapeCloses = false;
    f.takesKeys = false;
    return f;
}

}  // namespace

BaseDialog::BaseDialog(Options options, QWidget *parent)
    : OverlayDialog(parent, baseDialogFrame(options)), options_(std::move(options)) {
    // Qt does not fill the widget's background before painting, so only the frame's own painting
    // shows.
    setAttribute(Qt::WA_NoSystemBackground);
    QWidget *const box_ = box();
    auto *column = new QVBoxLayout(box_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new EdgeLined(true, box_);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(kHeaderPadding, kHeaderPadding, kHeaderPadding, kHeaderPadding);
    headerRow->setSpacing(0);
    headerRow->addWidget(new IconView(options_.iconGlyph, 20, fixedColor(AppColors::brandBlue()), header));
    headerRow->addSpacing(8);
    auto *title = new StyledText(options_.title, AppFonts::ui(AppFonts::Size::title, AppFonts::kSemiBold),
                                 tokenOf(AppColors::textPrimary), header);
    title->setObjectName(QStringLiteral("baseDialogTitle"));
    headerRow->addWidget(title);
    headerRow->addStretch(1);
    auto *close = new StyledButton(
        ButtonStyles::glyph(AppIcons::named(AppIcons::kClose), 20, ButtonStyles::toneOf(AppColors::textTertiary)),
        header);
    close_ = close;
    headerRow->addWidget(close);
    column->addWidget(header);

    if (options_.body) {
        // The body is moved into the box, so it is deleted with the dialog; options_.body still
        // points to it for body().
        options_.body->setParent(box_);
        column->addWidget(options_.body, 1);
    } else {
        // Without a body, the stretch keeps the header at the top and the footer at the bottom of
        // the box.
        column->addStretch(1);
    }

    auto *footer = new EdgeLined(false, box_);
    auto *footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(kFooterPadding, kFooterTopPadding, kFooterPadding, kFooterPadding);
    auto *footerButton = new StyledButton(ButtonStyles::outlinedFooter(ButtonStyles::toneOf(AppColors::textSecondary),
                                                                       ButtonStyles::toneOf(AppColors::borderSubtle)),
                                          footerLabel(), footer);
    footer_ = footerButton;
    footerRow->addWidget(footerButton);
    column->addWidget(footer);

    // Clicks only report through dismiss; nothing here hides the dialog.
    connect(close_, &QAbstractButton::clicked, this, &BaseDialog::dismiss);
    connect(footer_, &QAbstractButton::clicked, this, &BaseDialog::dismiss);
}

QString BaseDialog::footerLabel() const {
    // With no footerText set, the label is kDefaultFooter.
    return options_.footerText.value_or(kDefaultFooter);
}

void BaseDialog::dismiss() {
    // Without onClose, a close request does nothing.
    if (options_.onClose) options_.onClose();
}
