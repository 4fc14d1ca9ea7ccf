/*
 * Builds a horizontal strip of icon, message, optional available-credit text and a recharge
 * button, and keeps it hidden until a banner whose level is not none arrives. Every child's colour
 * comes from a shared style closure that reads the stored level, so a new banner recolours the
 * children on their next paint. setBanner is the only method that changes state: it compares
 * against the stored banner and returns early when they are equal.
 */
#include "features/chat/credit_warning_banner.h"

#include "design/theme/app_theme.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/app_icons.h"
#include "design/tokens/chat_page_palette.h"
#include "design/widgets/styled_text.h"

#include <QHBoxLayout>
#include <QPainter>

namespace pal = ChatPagePalette;

// ---- CreditWarningBanner ----

CreditWarningBanner::CreditWarningBanner(std::function<void()> onRecharge, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("CreditWarningBanner"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Captures this and reads critical() each time it is called, so the colours follow banner_
    // after every setBanner.
    auto style = [this](const QWidget *w) { return pal::banner(AppTheme::brightnessOf(w), critical()); };
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kInsetH, kInsetV, kInsetH, kInsetV);
    row->setSpacing(8);
    icon_ = new IconView(
        AppIcons::named(AppIcons::kErrorSign), kIconSize, [style](const QWidget *w) { return style(w).icon; }, this);
    text_ = new StyledText(
        QString(), AppFonts::ui(AppFonts::Size::compact, AppFonts::kMedium),
        [style](const QWidget *w) { return style(w).text; }, this);
    text_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    available_ = new StyledText(
        QString(), AppFonts::ui(AppFonts::Size::caption), [style](const QWidget *w) { return style(w).extra; }, this);
    button_ = new StyledButton(pal::bannerButton(false), chat_page_rules::kRecharge, this);
    // onRecharge may be empty, in which case a click does nothing.
    connect(button_, &QAbstractButton::clicked, this, [onRecharge = std::move(onRecharge)] {
        if (onRecharge) onRecharge();
    });
    row->addWidget(icon_);
    row->addWidget(text_, 1);
    row->addWidget(available_);
    row->addSpacing(4);
    row->addWidget(button_);
    setVisible(false);
}

void CreditWarningBanner::setBanner(const chat_page_rules::Banner &banner) {
    if (banner == banner_) return;
    // Runs before banner_ is assigned, so critical() still reports the old level. The button is
    // restyled only when the level flips, and !critical() is then the new state.
    if (critical() != (banner.level == chat_page_rules::BannerLevel::critical))
        button_->setStyle(pal::bannerButton(!critical()));
    banner_ = banner;
    const bool shown = banner.level != chat_page_rules::BannerLevel::none;
    // A hidden banner keeps its old texts; only its visibility changes.
    if (shown) {
        // Material's "error" and "warning_rounded".
        icon_->setGlyph(AppIcons::named(critical() ? AppIcons::kErrorSign : AppIcons::kWarning));
        text_->setText(banner.text);
        available_->setText(banner.available);
        // An empty available text is hidden, so the message gets the room.
        available_->setVisible(!banner.available.isEmpty());
        update();
    }
    setVisible(shown);
}

QString CreditWarningBanner::text() const {
    return text_->text();
}

QString CreditWarningBanner::availableText() const {
    return available_->text();
}

bool CreditWarningBanner::showsAvailable() const {
    // isVisibleTo(this) reports the child's own flag even while the banner itself is hidden.
    return available_->isVisibleTo(this);
}

void CreditWarningBanner::paintEvent(QPaintEvent *) {
    QPainter p(this);
    // The fill colour depends on both the theme and the critical level.
    p.fillRect(rect(), pal::banner(AppTheme::brightnessOf(this), critical()).fill);
}
