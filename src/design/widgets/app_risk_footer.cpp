/*
 * Implements the page footer as a column with an optional risk card, followed by one text line for
 * each entry of OperatorInfo::footerLines(). RiskCard lays out a warning icon and title above a
 * wrapped notice, and paints its own rounded fill and hairline from RiskNoticeStyle for the
 * current brightness. A closing stretch keeps all of it at the top of any extra height.
 */
#include "design/widgets/app_risk_footer.h"

#include "data/config/operator_info.h"
#include "design/theme/app_theme.h"
#include "design/tokens/app_colors.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/app_icons.h"
#include "design/tokens/widget_palette.h"
#include "design/widgets/styled_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

class RiskCard : public QWidget {
public:
    // The card grows with its row but never past kCardMaxWidth.
    explicit RiskCard(QWidget *parent) : QWidget(parent) {
        setMaximumWidth(AppRiskFooter::kCardMaxWidth);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        auto *column = new QVBoxLayout(this);
        const int pad = AppRiskFooter::kCardPadding;
        column->setContentsMargins(pad, pad, pad, pad);
        column->setSpacing(4);
        auto *heading = new QHBoxLayout();
        heading->setSpacing(6);
        heading->addWidget(new IconView(AppIcons::named(AppIcons::kWarning), 16, fixedColor(AppColors::amber()), this));
        auto *title =
            new StyledText(AppRiskFooter::kRiskTitle, AppFonts::ui(AppFonts::Size::compact, AppFonts::kSemiBold),
                           fixedColor(AppColors::amber()), this);
        heading->addWidget(title, 1);
        column->addLayout(heading);
        auto *notice = new StyledText(AppRiskFooter::kRiskNotice, AppFonts::ui(AppFonts::Size::caption),
                                      tokenOf(AppColors::textSecondary), this);
        // The notice wraps at the card's width, with a line height of 1.6.
        notice->setLineHeight(1.6);
        notice->setWrap(true);
        column->addWidget(notice);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Insetting by half a pixel places the 1 px stroke inside the widget's edges.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        // The style is read on each paint, so the card follows theme switches.
        const auto style = WidgetPalette::RiskNoticeStyle::of(AppTheme::brightnessOf(this));
        path.addRoundedRect(box, style.radius, style.radius);
        painter.fillPath(path, style.fill);
        painter.setPen(QPen(style.border, 1));
        painter.drawPath(path);
    }
};

}  // namespace

AppRiskFooter::AppRiskFooter(bool riskCard, QWidget *parent) : QWidget(parent) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (riskCard) {
        // Centred, as wide as the row up to its maximum; the stretches take the rest, so the
        // card's wrapped text is measured at the width it really gets.
        card_ = new RiskCard(this);
        auto *row = new QHBoxLayout();
        row->setContentsMargins(0, 0, 0, 0);
        row->addStretch(0);
        // The card's stretch of 100 takes the row's spare width up to its maximum. Beyond that,
        // the zero-stretch spacers on both sides share the rest, which keeps the card centred.
        row->addWidget(card_, 100);
        row->addStretch(0);
        column->addLayout(row);
        column->addSpacing(kCardGap);
    }
    // Each footer line becomes its own centred, wrapping text, kept in lines_.
    for (const QString &line : OperatorInfo::footerLines()) {
        auto *text =
            new StyledText(line, AppFonts::ui(AppFonts::Size::caption), tokenOf(AppColors::textTertiary), this);
        text->setLetterSpacing(0.2);
        text->setLineHeight(1.8);
        text->setWrap(true);
        text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        lines_ << text;
        column->addWidget(text);
    }
    // Takes any extra height below the lines, so the content stays at the top.
    column->addStretch(1);
}
