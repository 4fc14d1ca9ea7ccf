/*
 * Builds the widgets the chat page is made of: a container that centres one child at a capped
 * width, the header with its counts and mode chip, the credit banner, the mode tabs, the loading
 * and error views, and the recharge snack bar. Each widget paints with colours looked up from the
 * palette by its current brightness at paint time, so a theme change only needs a repaint. Most
 * setters compare the new content with what is shown and return early when nothing changed.
 * Actions such as recharge, retry and mode selection go out through callbacks given at
 * construction, and an empty callback makes the click do nothing. The snack bar floats over its
 * parent page, follows the page's resizes, and deletes itself when it closes.
 */
#include "features/chat/chat_page_parts.h"

#include "design/theme/app_theme.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/app_icons.h"
#include "design/tokens/chat_page_palette.h"
#include "design/tokens/chat_palette.h"
#include "design/widgets/styled_text.h"
#include "features/chat/bubble_parts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace {

namespace pal = ChatPagePalette;

// Every paint in this file uses this brightness to choose its palette entry, so colours follow the
// theme of the widget's window.
Brightness brightnessOf(const QWidget *widget) {
    return AppTheme::brightnessOf(widget);
}

// One item, centred, at most `max` wide, as tall as the room it gets.
class CenteredLayout : public QLayout {
public:
    // The margins are zero so the single item can take the full width of the rect, up to the cap.
    CenteredLayout(QWidget *parent, int max) : QLayout(parent), max_(max) { setContentsMargins(0, 0, 0, 0); }
    // The layout owns its item and deletes it, unless takeAt has handed it back first.
    ~CenteredLayout() override { delete item_; }
    void setMax(int max) {
        max_ = max;
        invalidate();
    }
    int max() const { return max_; }
    void addItem(QLayoutItem *item) override { item_ = item; }
    int count() const override { return item_ ? 1 : 0; }
    QLayoutItem *itemAt(int index) const override { return index == 0 ? item_ : nullptr; }
    // Clears the slot as it hands the item back, so the destructor will not delete an item it no
    // longer owns.
    QLayoutItem *takeAt(int index) override { return index == 0 ? std::exchange(item_, nullptr) : nullptr; }
    // Only the width is capped; for example, a hint of 900x40 with max_ 720 becomes 720x40.
    QSize sizeHint() const override { return item_ ? item_->sizeHint().boundedTo({max_, QWIDGETSIZE_MAX}) : QSize(); }
    QSize minimumSize() const override {
        return item_ ? item_->minimumSize().boundedTo({max_, QWIDGETSIZE_MAX}) : QSize();
    }
    // The maximum width is unbounded so the container can stretch across its row while the item
    // stays capped and centred; the maximum height follows the item's.
    QSize maximumSize() const override { return {QWIDGETSIZE_MAX, item_ ? item_->maximumSize().height() : 0}; }
    Qt::Orientations expandingDirections() const override {
        return item_ ? item_->expandingDirections() : Qt::Orientations();
    }
    bool hasHeightForWidth() const override { return item_ && item_->hasHeightForWidth(); }
    // The height is asked for at the width the item will actually get, because setGeometry never
    // makes it wider than max_.
    int heightForWidth(int width) const override { return item_ ? item_->heightForWidth(qMin(width, max_)) : 0; }
    void setGeometry(const QRect &rect) override {
        QLayout::setGeometry(rect);
        if (!item_) return;
        // Worked example: with a rect at x 0 that is 1000 wide and max_ 720, the item is 720 wide
        // at x 140, which is (1000-720)/2; with a rect 500 wide, it fills all 500 at x 0.
        const int width = qMin(rect.width(), max_);
        item_->setGeometry(QRect(rect.x() + (rect.width() - width) / 2, rect.y(), width, rect.height()));
    }

private:
    QLayoutItem *item_ = nullptr;
    int max_;
};

QString iconGlyph(int codePoint) {
    return AppIcons::glyph(codePoint);
}

}  // namespace

// ---- CenteredContent ----

CenteredContent::CenteredContent(QWidget *content, int maxWidth, QWidget *parent) : QWidget(parent), content_(content) {
    // The layout, parented to this widget, becomes its layout(); maxWidth and setMaxWidth rely on
    // that when they cast layout() back to CenteredLayout.
    auto *layout = new CenteredLayout(this, maxWidth);
    layout->addWidget(content);
    // The container spreads across its row so it can centre the content, and it copies the
    // content's vertical policy so it grows upward only as the content does.
    setSizePolicy(QSizePolicy::Expanding, content->sizePolicy().verticalPolicy());
}

int CenteredContent::maxWidth() const {
    return static_cast<CenteredLayout *>(layout())->max();
}

void CenteredContent::setMaxWidth(int maxWidth) {
    if (maxWidth == this->maxWidth()) return;
    static_cast<CenteredLayout *>(layout())->setMax(maxWidth);
}

// ---- HeaderChip ----

HeaderChip::HeaderChip(QWidget *parent) : QWidget(parent) {
    // With a fixed policy the chip is always exactly its sizeHint, which changes with the label.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void HeaderChip::setContent(int codePoint, const QString &label, std::optional<QColor> iconColor) {
    if (codePoint == codePoint_ && label == label_ && iconColor == iconColor_) return;
    codePoint_ = codePoint;
    label_ = label;
    iconColor_ = iconColor;
    // A new label changes the width from sizeHint, so the enclosing layout must be told to place
    // the chip again.
    updateGeometry();
    update();
}

QSize HeaderChip::sizeHint() const {
    const QFontMetricsF fm(AppFonts::ui(kLabelSize, AppFonts::kMedium));
    // The width is the left padding, the icon, the gap, the label's advance and the right padding,
    // rounded up. The height is whichever is taller of the icon and the font line, plus vertical
    // padding on both sides.
    const int width = int(std::ceil(kPadH + kIconSize + kGap + fm.horizontalAdvance(label_) + kPadH));
    return {width, int(std::ceil(qMax<qreal>(kIconSize, fm.height()))) + 2 * kPadV};
}

void HeaderChip::paintEvent(QPaintEvent *) {
    const pal::HeaderStyle s = pal::header(brightnessOf(this));
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The box is inset by a quarter pixel, half the 0.5 pen width, so that the border stroke stays
    // inside the widget instead of being clipped at its edges.
    const QRectF box = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    p.setPen(QPen(s.chipBorder, 0.5));
    p.setBrush(s.chipFill);
    // The radius is capped at half the height, so a short chip becomes a pill shape rather than a
    // distorted rounded rect.
    const qreal radius = qMin<qreal>(kRadius, box.height() / 2);
    p.drawRoundedRect(box, radius, radius);
    p.setFont(AppFonts::icons(kIconSize));
    // A colour given by setContent, which is gold for a gold chip, overrides the palette's icon
    // colour.
    p.setPen(iconColor_.value_or(s.chipIcon));
    const QRectF icon(kPadH, (height() - kIconSize) / 2.0, kIconSize, kIconSize);
    p.drawText(icon, Qt::AlignCenter, iconGlyph(codePoint_));
    p.setFont(AppFonts::ui(kLabelSize, AppFonts::kMedium));
    p.setPen(s.chipText);
    p.drawText(QRectF(icon.right() + kGap, 0, width() - icon.right() - kGap - kPadH + 1, height()),
               Qt::AlignLeft | Qt::AlignVCenter, label_);
}

// ---- ChatHeader ----

ChatHeader::ChatHeader(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ChatHeader"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    // The extra kShadow at the bottom keeps the row above the strip where paintEvent draws the
    // shadow.
    row->setContentsMargins(kInsetH, kInsetV, kInsetH, kInsetV + kShadow);
    row->setSpacing(0);
    counts_ = new StyledText(
        QString(), AppFonts::ui(12), [](const QWidget *w) { return pal::header(AppTheme::brightnessOf(w)).counts; },
        this);
    countsGap_ = new QWidget(this);
    countsGap_->setFixedWidth(8);
    chip_ = new HeaderChip(this);
    row->addWidget(counts_);
    row->addWidget(countsGap_);
    row->addWidget(chip_);
    row->addStretch(1);
    setCounts(QString());
}

void ChatHeader::setCounts(const QString &text) {
    counts_->setText(text);
    // The counts and their 8 px gap are hidden together, so empty counts leave the chip flush at
    // the left inset.
    counts_->setVisible(!text.isEmpty());
    countsGap_->setVisible(!text.isEmpty());
}

void ChatHeader::setChip(const chat_page_rules::HeaderChip &chip) {
    // An equal chip is skipped only when the chip widget already holds a non-zero code point;
    // while it is at 0 the content is sent anyway.
    if (chip == shown_ && chip_->codePoint() != 0) return;
    shown_ = chip;
    chip_->setContent(chip.codePoint, chip.label,
                      chip.gold ? std::optional<QColor>(ChatPalette::modeGold()) : std::nullopt);
}

QString ChatHeader::countsText() const {
    return counts_->text();
}

void ChatHeader::paintEvent(QPaintEvent *) {
    const pal::HeaderStyle s = pal::header(brightnessOf(this));
    QPainter p(this);
    // The body excludes the bottom kShadow pixels, which get a fade from the shadow colour to the
    // same colour at alpha 0.
    const QRect body(0, 0, width(), height() - kShadow);
    p.fillRect(body, s.fill);
    QLinearGradient shade(0, body.bottom() + 1, 0, height());
    shade.setColorAt(0, s.shadow);
    QColor clear = s.shadow;
    clear.setAlpha(0);
    shade.setColorAt(1, clear);
    p.fillRect(QRect(0, body.bottom() + 1, width(), kShadow), shade);
}

// ---- SolidButton ----

// ---- CreditWarningBanner ----

CreditWarningBanner::CreditWarningBanner(std::function<void()> onRecharge, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("CreditWarningBanner"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The lambda calls critical() on each paint, so the icon, text and extra colours follow the
    // current level without rebuilding the children.
    auto style = [this](const QWidget *w) { return pal::banner(AppTheme::brightnessOf(w), critical()); };
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kInsetH, kInsetV, kInsetH, kInsetV);
    row->setSpacing(8);
    icon_ = new IconView(
        AppIcons::named(AppIcons::kErrorSign), kIconSize, [style](const QWidget *w) { return style(w).icon; }, this);
    text_ = new StyledText(
        QString(), AppFonts::ui(13, AppFonts::kMedium), [style](const QWidget *w) { return style(w).text; }, this);
    text_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    available_ = new StyledText(
        QString(), AppFonts::ui(12), [style](const QWidget *w) { return style(w).extra; }, this);
    button_ = new StyledButton(pal::bannerButton(false), chat_page_rules::kRecharge, this);
    // The callback moves into the slot; a banner built with an empty one still shows the button,
    // but clicking does nothing.
    connect(button_, &QAbstractButton::clicked, this, [onRecharge = std::move(onRecharge)] {
        if (onRecharge) onRecharge();
    });
    row->addWidget(icon_);
    row->addWidget(text_, 1);
    row->addWidget(available_);
    row->addSpacing(4);
    row->addWidget(button_);
    // The banner stays hidden until setBanner gives it a level other than none.
    setVisible(false);
}

void CreditWarningBanner::setBanner(const chat_page_rules::Banner &banner) {
    if (banner == banner_) return;
    // This compares the old critical() with the new level before banner_ is replaced, so
    // !critical() is the new state. For example, going from warning to critical restyles the
    // button with true, while going from warning to none keeps its style.
    if (critical() != (banner.level == chat_page_rules::BannerLevel::critical))
        button_->setStyle(pal::bannerButton(!critical()));
    banner_ = banner;
    const bool shown = banner.level != chat_page_rules::BannerLevel::none;
    // The texts change only when the banner is shown; hiding it keeps the last text and level.
    if (shown) {
        // Material's "error" and "warning_rounded".
        icon_->setGlyph(AppIcons::named(critical() ? AppIcons::kErrorSign : AppIcons::kWarning));
        text_->setText(banner.text);
        available_->setText(banner.available);
        available_->setVisible(!banner.available.isEmpty());
        // Repaints so that the fill, which depends on the level, changes along with the texts.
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
    // isVisibleTo(this) reads the child's own flag relative to the banner, so it can be true while
    // the banner itself is hidden.
    return available_->isVisibleTo(this);
}

void CreditWarningBanner::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), pal::banner(brightnessOf(this), critical()).fill);
}

// ---- ModeTab, ModeTabs ----

namespace {
class Dot : public QWidget {
public:
    explicit Dot(QWidget *parent) : QWidget(parent) { setFixedSize(6, 6); }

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

ModeTabs::ModeTabs(std::function<void(ChatMode)> onSelect, QWidget *parent)
    : QWidget(parent), onSelect_(std::move(onSelect)) {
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
    const auto makeTab = [this](ChatMode mode) {
        auto *tab =
            new StyledButton(pal::modeTab(iconGlyph(chat_page_rules::modeIcon(mode))), chatModeLabel(mode), this);
        // A click only reports the mode; the selection and the description change when the owner
        // calls setMode.
        connect(tab, &QAbstractButton::clicked, this, [this, mode] {
            if (onSelect_) onSelect_(mode);
        });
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
    mode_ = ChatMode::agent;  // so that the first setMode paints
    setMode(ChatMode::professional);
}

void ModeTabs::setMode(ChatMode mode) {
    // The constructor sets mode_ to agent before its first setMode(professional), so this early
    // return cannot skip the first paint.
    if (mode == mode_) return;
    mode_ = mode;
    professional_->setSelected(mode == ChatMode::professional);
    agent_->setSelected(mode == ChatMode::agent);
    description_->setText(chat_page_rules::modeDescription(mode));
}

StyledButton *ModeTabs::tab(ChatMode mode) const {
    // Any mode that is not agent maps to the professional tab.
    return mode == ChatMode::agent ? agent_ : professional_;
}

QString ModeTabs::description() const {
    return description_->text();
}

// ---- loading and error ----

ChatLoadingView::ChatLoadingView(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ChatLoading"));
    auto *col = new QVBoxLayout(this);
    col->addStretch(1);
    auto *spinner = new ChatSpinner(
        24, [](Brightness b) { return pal::status(b).spinner; }, this, 2.5);
    col->addWidget(spinner, 0, Qt::AlignHCenter);
    col->addSpacing(12);
    auto *text = new StyledText(
        chat_page_rules::kLoading, AppFonts::ui(13),
        [](const QWidget *w) { return pal::status(AppTheme::brightnessOf(w)).loadingText; }, this);
    text->setAlignment(Qt::AlignCenter);
    col->addWidget(text, 0, Qt::AlignHCenter);
    col->addStretch(1);
}

ChatLoadErrorView::ChatLoadErrorView(std::function<void()> onRetry, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ChatLoadError"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(32, 0, 32, 0);
    col->setSpacing(0);
    col->addStretch(1);
    col->addWidget(new IconView(
                       AppIcons::named(AppIcons::kErrorSign), 36,
                       [](const QWidget *w) { return pal::status(AppTheme::brightnessOf(w)).errorIcon; }, this),
                   0, Qt::AlignHCenter);
    col->addSpacing(12);
    auto *title = new StyledText(
        chat_page_rules::kLoadFailed, AppFonts::ui(14, AppFonts::kSemiBold),
        [](const QWidget *w) { return pal::status(AppTheme::brightnessOf(w)).errorTitle; }, this);
    title->setAlignment(Qt::AlignCenter);
    col->addWidget(title, 0, Qt::AlignHCenter);
    col->addSpacing(8);
    text_ = new StyledText(
        QString(), AppFonts::ui(12), [](const QWidget *w) { return pal::status(AppTheme::brightnessOf(w)).errorText; },
        this);
    text_->setWrap(true);
    text_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    col->addWidget(text_);
    col->addSpacing(16);
    retry_ = new StyledButton(pal::retryButton(AppIcons::named(0xe5d5)), chat_page_rules::kRetry,
                              this);  // Material "refresh"
    // An empty retry callback leaves the button visible but inert.
    connect(retry_, &QAbstractButton::clicked, this, [onRetry = std::move(onRetry)] {
        if (onRetry) onRetry();
    });
    col->addWidget(retry_, 0, Qt::AlignHCenter);
    col->addStretch(1);
}

void ChatLoadErrorView::setError(const QString &text) {
    // Only the message changes; showing this view is up to the page that holds it.
    text_->setText(text);
}

QString ChatLoadErrorView::errorText() const {
    return text_->text();
}

// ---- RechargeSnackBar ----

RechargeSnackBar::RechargeSnackBar(const QString &text, std::function<void()> onRecharge, QWidget *page)
    : QWidget(page) {
    setObjectName(QStringLiteral("RechargeSnackBar"));
    // Every close, whether from the timer or from the action button, also deletes the bar, so
    // holders must keep it behind a QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 8, 8);
    row->setSpacing(0);
    row->addWidget(new IconView(
        AppIcons::named(AppIcons::kWarning), kIconSize,
        [](const QWidget *w) { return pal::snackBar(AppTheme::brightnessOf(w)).icon; }, this));
    row->addSpacing(8);
    text_ = new StyledText(
        text, AppFonts::ui(14), [](const QWidget *w) { return pal::snackBar(AppTheme::brightnessOf(w)).text; }, this);
    text_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addWidget(text_, 1);
    action_ = new StyledButton(pal::snackBarAction(), chat_page_rules::kRecharge, this);
    QPointer<RechargeSnackBar> self(this);
    // The bar closes before the callback opens the account centre; the QPointer check skips the
    // close if the bar has already been destroyed.
    connect(action_, &QAbstractButton::clicked, this, [self, onRecharge = std::move(onRecharge)] {
        if (self) self->close();
        if (onRecharge) onRecharge();
    });
    row->addWidget(action_);
    // Watching the page's resize events keeps the bar pinned to the bottom edge while the page
    // changes size.
    page->installEventFilter(this);
    place();
    show();
    // The bar is a child overlay, so it is raised above its siblings that were added earlier.
    raise();
    // With the bar as the timer's context, the timeout is dropped if the bar has already been
    // closed and destroyed.
    QTimer::singleShot(lifetime, this, &QWidget::close);
}

QString RechargeSnackBar::text() const {
    return text_->text();
}

void RechargeSnackBar::place() {
    const QWidget *page = parentWidget();
    // The bar spans the page less kSide on each side, and never goes below 0 on a page narrower
    // than 2*kSide.
    const int width = qMax(0, page->width() - 2 * kSide);
    // The bar is at least 48 tall even when its layout asks for less; its bottom edge sits kBottom
    // above the page's bottom.
    const int height = qMax(48, layout()->sizeHint().height());
    setGeometry(kSide, page->height() - kBottom - height, width, height);
}

bool RechargeSnackBar::eventFilter(QObject *watched, QEvent *event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) place();
    // Returns the base result so that the page still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void RechargeSnackBar::paintEvent(QPaintEvent *) {
    const pal::SnackBarStyle s = pal::snackBar(brightnessOf(this));
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(s.fill);
    p.drawRoundedRect(QRectF(rect()), kRadius, kRadius);
}
