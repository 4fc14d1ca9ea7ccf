/*
 * Builds the mode chooser: a palette-coloured dot, a title, one tab per chat mode, and the chosen
 * mode's description below them. A click on a tab only emits selected. The tab highlight and the
 * description change solely through setMode, so the owner decides the mode and feeds it back.
 */
#include "features/chat/chat_mode_tabs.h"

#include "design/theme/app_theme.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/app_icons.h"
#include "design/tokens/chat_page_palette.h"
#include "design/widgets/styled_text.h"
#include "features/chat/chat_page_rules.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace pal = ChatPagePalette;

// ---- ModeTab, ModeTabs ----

namespace {
class Dot : public QWidget {
public:
    explicit Dot(QWidget *parent) : QWidget(parent) {
        // The size is read once, from the brightness at construction. The colour is read again on
        // every paint, so it follows a theme change.
        const int size = pal::modeTabs(AppTheme::brightnessOf(this)).dotSize;
        setFixedSize(size, size);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(pal::modeTabs(AppTheme::brightnessOf(this)).dot);
        p.drawEllipse(QRectF(rect()));
    }
};
}  // namespace

ModeTabs::ModeTabs(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ModeTabs"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(32, 6, 16, 6);
    col->setSpacing(8);
    auto *row = new QHBoxLayout();
    row->setSpacing(0);
    row->addWidget(new Dot(this));
    row->addSpacing(8);
    row->addWidget(new StyledText(
        chat_page_rules::kChooseMode, AppFonts::ui(AppTheme::bodyMedium.size, AppFonts::kSemiBold),
        [](const QWidget *w) { return pal::modeTabs(AppTheme::brightnessOf(w)).title; }, this));
    row->addSpacing(12);
    // Each button carries its mode in its click handler and never selects itself.
    const auto makeTab = [this](ChatMode mode) {
        auto *tab =
            new StyledButton(pal::modeTab(AppIcons::glyph(chat_page_rules::modeIcon(mode))), chatModeLabel(mode), this);
        connect(tab, &QAbstractButton::clicked, this, [this, mode] { Q_EMIT selected(mode); });
        return tab;
    };
    professional_ = makeTab(ChatMode::professional);
    agent_ = makeTab(ChatMode::agent);
    row->addWidget(professional_);
    row->addSpacing(8);
    row->addWidget(agent_);
    row->addStretch(1);
    col->addLayout(row);
    description_ = new StyledText(
        QString(), AppFonts::ui(AppTheme::bodySmall.size),
        [](const QWidget *w) { return pal::modeTabs(AppTheme::brightnessOf(w)).description; }, this);
    description_->setWrap(true);
    col->addWidget(description_);
    // Example: if mode_ were still professional, setMode(professional) would return at once,
    // leaving the description empty and neither tab selected.
    mode_ = ChatMode::agent;  // so that the first setMode paints
    setMode(ChatMode::professional);
}

void ModeTabs::setMode(ChatMode mode) {
    // A repeat of the current mode does nothing and emits nothing.
    if (mode == mode_) return;
    mode_ = mode;
    professional_->setSelected(mode == ChatMode::professional);
    agent_->setSelected(mode == ChatMode::agent);
    description_->setText(chat_page_rules::modeDescription(mode));
}

StyledButton *ModeTabs::tab(ChatMode mode) const {
    // Any mode other than agent maps to the professional tab.
    return mode == ChatMode::agent ? agent_ : professional_;
}

QString ModeTabs::description() const {
    return description_->text();
}
