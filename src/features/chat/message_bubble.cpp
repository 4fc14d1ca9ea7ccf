/*
 * Shows one chat message as a widget: a user question in a gradient box beside an avatar, or an
 * assistant answer built from a column of optional parts under a label, with a copy button row
 * below either kind. apply() recomputes bubble_rules::layoutOf from the message and the retry and
 * refresh flags, then creates, updates or removes each part so that existing widgets are reused.
 * Parts sit in numbered slots, and the slot order sets their order in column_. A change of role
 * tears the frame down and rebuilds it. Height is measured through the outer layout's
 * height-for-width, and every change invalidates the cached sizes so a measure taken right away is
 * current.
 */
#include "features/chat/message_bubble.h"

#include "design/tokens/app_colors.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/app_icons.h"
#include "design/tokens/app_text_style.h"
#include "design/tokens/chat_palette.h"
#include "design/widgets/arc_spinner.h"
#include "design/widgets/markdown_view.h"
#include "design/widgets/styled_text.h"
#include "features/chat/bubble_avatar.h"
#include "features/chat/bubble_notices.h"
#include "features/chat/chat_markdown_style.h"
#include "features/chat/copy_button.h"
#include "features/chat/tool_steps_section.h"

#include <QClipboard>
#include <QEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <cmath>

namespace {

constexpr int kRefreshIcon = 57398;
constexpr int kStoppedIcon = 58478;

// A function-local static shared by every bubble and set through setFileAreaFactory. While it is
// empty, no bubble builds a file area.
MessageBubble::FileAreaFactory &fileAreaFactory() {
    static MessageBubble::FileAreaFactory factory;
    return factory;
}

// The user's question: white text on the brand gradient.
class UserBox : public QWidget {
public:
    explicit UserBox(QWidget *parent) : QWidget(parent) {
        const ChatPalette::UserBubbleStyle s = ChatPalette::userBubble(AppTheme::brightnessOf(this));
        auto *l = new QVBoxLayout(this);
        l->setContentsMargins(s.padH, s.padV, s.padH, s.padV);
        text = new QLabel(this);
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        text->setCursor(Qt::IBeamCursor);
        l->addWidget(text);
    }
    QLabel *text;

    // Copies the current theme's text and selection colours into the label's palette; it runs when
    // the box is created and again on each palette change.
    void restyle() {
        const ChatPalette::UserBubbleStyle s = ChatPalette::userBubble(AppTheme::brightnessOf(this));
        QPalette p = text->palette();
        p.setColor(QPalette::WindowText, s.text);
        p.setColor(QPalette::Text, s.text);
        p.setColor(QPalette::Highlight, s.selection);
        p.setColor(QPalette::HighlightedText, s.text);
        text->setPalette(p);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        const ChatPalette::UserBubbleStyle s = ChatPalette::userBubble(AppTheme::brightnessOf(this));
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The gradient runs left to right across the box's width.
        QLinearGradient g(rect().topLeft(), rect().topRight());
        g.setColorAt(0, s.gradientStart);
        g.setColorAt(1, s.gradientEnd);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), s.radius, s.radius);
        p.fillPath(path, g);
    }
};

// The bubble's outer column. Layouts answer height-for-width only when a part wraps; a bubble
// always does, so lists (which ask the layout, not the widget) get its height in every case.
class OuterColumn : public QVBoxLayout {
public:
    using QVBoxLayout::QVBoxLayout;
    bool hasHeightForWidth() const override {
        QVBoxLayout::hasHeightForWidth();  // brings the layout's geometry up to date
        return true;
    }
};

// Drops the cached sizes of a layout and all the layouts inside it, so the bubble can be measured
// right after a change rather than once the posted layout requests have run.
void invalidateAll(QLayoutItem *item) {
    // Invalidates the item itself, then recurses into every item of its layout, if it has one.
    item->invalidate();
    if (QLayout *l = item->layout())
        for (int i = 0; QLayoutItem *child = l->itemAt(i); ++i) invalidateAll(child);
}

QColor timeColor(const QWidget *w) {
    return AppColors::textQuaternary(w);
}

}  // namespace

void MessageBubble::setFileAreaFactory(FileAreaFactory factory) {
    fileAreaFactory() = std::move(factory);
}

MessageBubble::MessageBubble(const ChatMessage &message, QWidget *parent)
    : QWidget(parent), message_(message), isUser_(bubble_rules::isUser(message)) {
    // The bubble takes the row's full width, and its height follows from that width.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    buildFrame();
    apply();
}

MessageBubble::~MessageBubble() = default;

void MessageBubble::buildFrame() {
    outer_ = new OuterColumn(this);
    outer_->setContentsMargins(0, 0, 0, 0);
    outer_->setSpacing(4);
    row_ = new QHBoxLayout();
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(kAvatarGap);
    column_ = new QVBoxLayout();
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(kColumnSpacing);
    avatar_ = new BubbleAvatar(isUser_, this);
    if (isUser_) {
        // For the user, a leading stretch pushes the column and the avatar to the right, and the
        // column gets no stretch so it stays as narrow as its content. For the assistant, the
        // column takes the spare width.
        row_->addStretch(1);
        row_->addLayout(column_, 0);
        row_->addWidget(avatar_, 0, Qt::AlignTop);
    } else {
        row_->addWidget(avatar_, 0, Qt::AlignTop);
        row_->addLayout(column_, 1);
    }
    outer_->addLayout(row_);
    copyRow_ = new QHBoxLayout();
    // The copy row is indented to line up with the bubble content: by kCopyIndent on the
    // assistant's left, and by the avatar width plus gap on the user's right.
    copyRow_->setContentsMargins(isUser_ ? 0 : kCopyIndent, 0, isUser_ ? BubbleAvatar::kSize + kAvatarGap : 0, 0);
    outer_->addLayout(copyRow_);
}

void MessageBubble::setMessage(const ChatMessage &message) {
    if (message == message_) return;
    if (bubble_rules::isUser(message) != isUser_) {
        // Another role is another frame.
        for (int i = 0; i < kSlotCount; ++i) remove(Slot(i));
        // The parts are gone, so are the kinds they were built for: the next frame builds its own.
        errorKind_ = bubble_rules::ErrorArea::none;
        footerKind_ = bubble_rules::Footer::none;
        fileAreaFiles_.clear();
        delete copy_;
        copy_ = nullptr;
        delete avatar_;
        avatar_ = nullptr;
        delete userBox_;
        userBox_ = nullptr;
        userText_ = nullptr;
        // row_, column_ and copyRow_ were added inside outer_ and go with it. isUser_ and message_
        // are set before buildFrame, because buildFrame reads isUser_.
        delete outer_;
        isUser_ = bubble_rules::isUser(message);
        message_ = message;
        buildFrame();
        avatar_->setText(bubble_rules::avatarText(isUser_, nickname_));
        // The new avatar does not yet carry the nickname's text, and a child created after its
        // parent is shown stays hidden until shown.
        avatar_->show();
        apply();
        return;
    }
    message_ = message;
    apply();
}

void MessageBubble::setRetryOffered(bool offered) {
    if (offered == retryOffered_) return;
    retryOffered_ = offered;
    apply();
}

void MessageBubble::setRefreshOffered(bool offered) {
    if (offered == refreshOffered_) return;
    refreshOffered_ = offered;
    apply();
}

void MessageBubble::setRefreshing(bool refreshing) {
    if (refreshing == refreshing_) return;
    refreshing_ = refreshing;
    // Only the busy state of the refresh button in the background-notice footer changes, so there
    // is no need to run apply.
    if (SmallActionButton *b = actionButton(); b && footerKind_ == bubble_rules::Footer::backgroundNotice)
        b->setBusy(refreshing);
}

void MessageBubble::setUserNickname(const std::optional<QString> &nickname) {
    nickname_ = nickname;
    if (avatar_) avatar_->setText(bubble_rules::avatarText(isUser_, nickname_));
}

void MessageBubble::setExpanded(bool expanded) {
    expanded_ = expanded;
    if (toolSteps_) toolSteps_->setExpanded(expanded, false);
}

bool MessageBubble::shown(const QWidget *part) {
    return part && !part->isHidden();
}

// Returns the trailing button of a background-notice footer, else that of an error notice bar,
// else null.
SmallActionButton *MessageBubble::actionButton() const {
    if (auto *bar = qobject_cast<HintNoticeBar *>(footer_);
        bar && footerKind_ == bubble_rules::Footer::backgroundNotice)
        return qobject_cast<SmallActionButton *>(bar->trailing());
    if (auto *bar = qobject_cast<HintNoticeBar *>(errorArea_); bar && errorKind_ == bubble_rules::ErrorArea::notice)
        return qobject_cast<SmallActionButton *>(bar->trailing());
    return nullptr;
}

// The same widget in the same slot is a no-op; any other occupant is deleted first. The column
// index counts the filled slots before this one: with two earlier slots filled, the widget goes in
// at index 2.
void MessageBubble::place(Slot slot, QWidget *widget) {
    if (slots_[slot] == widget) return;
    remove(slot);
    int index = 0;
    for (int i = 0; i < slot; ++i)
        if (slots_[i]) ++index;
    slots_[slot] = widget;
    // Short parts hug their side: the right for the user, the left for the assistant.
    const bool hugs =
        isUser_ || slot == kLabel || slot == kTime || (slot == kFooter && footerKind_ == bubble_rules::Footer::spinner);
    const Qt::Alignment align = hugs ? (isUser_ ? Qt::AlignRight : Qt::AlignLeft) : Qt::Alignment();
    column_->insertWidget(index, widget, 0, align);
    // Shown now rather than when the layout gets round to it, so it counts in the next measure.
    widget->show();
}

// Clears every named pointer that referred to the widget before deleting it.
void MessageBubble::remove(Slot slot) {
    QWidget *w = slots_[slot];
    if (!w) return;
    slots_[slot] = nullptr;
    column_->removeWidget(w);
    if (w == reasoning_) reasoning_ = nullptr;
    if (w == toolSteps_) toolSteps_ = nullptr;
    if (w == fileArea_) fileArea_ = nullptr;
    if (w == errorArea_) errorArea_ = nullptr;
    if (w == answer_) answer_ = nullptr;
    if (w == risk_) risk_ = nullptr;
    if (w == footer_) footer_ = nullptr;
    if (w == time_) time_ = nullptr;
    if (w == userBox_) {
        userBox_ = nullptr;
        userText_ = nullptr;
    }
    delete w;
}

void MessageBubble::apply() {
    // Recomputed on every apply from the message and both offer flags; all the parts below are
    // then brought in line with it.
    layout_ = bubble_rules::layoutOf(message_, retryOffered_, refreshOffered_);
    if (isUser_)
        applyUser();
    else
        applyAssistant();

    if (layout_.time) {
        if (!time_) {
            time_ = new StyledText(QString(), AppFonts::ui(AppFonts::Size::caption), timeColor, this);
            place(kTime, time_);
        }
        time_->setText(*message_.time);
    } else {
        remove(kTime);
    }
    applyCopy();
    // Drops the cached sizes and then posts a geometry update, so parent layouts ask for the new
    // height.
    invalidateAll(outer_);
    updateGeometry();
}

void MessageBubble::applyUser() {
    if (!userBox_) {
        auto *box = new UserBox(this);
        userBox_ = box;
        userText_ = box->text;
        box->restyle();
        place(kAnswer, box);
    }
    if (userText_->text() != message_.content) userText_->setText(message_.content);
    updateUserWidth(width());
}

void MessageBubble::fitToWidth(int width) {
    updateUserWidth(width);
}

void MessageBubble::updateUserWidth(int rowWidth) {
    if (!userBox_) return;
    const ChatPalette::UserBubbleStyle style = ChatPalette::userBubble(AppTheme::brightnessOf(this));
    const double scale = AppTextStyle::scaleFactor(this);
    // The font is rebuilt only when the text scale changes.
    if (scale != userScale_) {
        userText_->setFont(AppFonts::ui(style.textSize * scale));
        userScale_ = scale;
    }
    // As wide as the text needs, at most three quarters of the row.
    const int rowW = rowWidth > 0 ? rowWidth : 600;
    // At least 80 px. Example: if 560 px remain after the avatar and gap and kUserMaxFraction is
    // 0.75, the box can be at most 420 px wide.
    const int maxBox = std::max(80, int((rowW - BubbleAvatar::kSize - kAvatarGap) * kUserMaxFraction));
    const QFontMetricsF fm(userText_->font());
    qreal natural = 0;
    for (const QString &line : message_.content.split(QLatin1Char('\n')))
        natural = std::max(natural, fm.horizontalAdvance(line));
    // The widest line plus both paddings and 2 px, capped at maxBox: short text gives a narrow
    // box, and long text wraps at the cap.
    const int boxW = std::min(maxBox, int(std::ceil(natural)) + 2 * style.padH + 2);
    if (userBox_->width() != boxW || userBox_->minimumWidth() != boxW) {
        userBox_->setFixedWidth(boxW);
        // The cached heights are those of the old box width.
        invalidateAll(outer_);
    }
}

void MessageBubble::applyAssistant() {
    const bubble_rules::Layout &l = layout_;
    // Created once and kept for as long as the frame is an assistant one.
    if (!slots_[kLabel]) {
        place(kLabel, new StyledText(bubble_rules::kAssistantLabel, AppFonts::ui(AppFonts::Size::caption),
                                     tokenOf(AppColors::textTertiary), this));
    }

    if (l.thinking) {
        if (!reasoning_) {
            reasoning_ = new ReasoningSection(this);
            place(kThinking, reasoning_);
        }
        reasoning_->setState(message_.streaming, message_.thinkingDuration, l.thinkingHint);
    } else {
        remove(kThinking);
    }

    if (l.toolSteps) {
        if (!toolSteps_) {
            toolSteps_ = new ToolStepsSection(
                expanded_,
                [this] {
                    // The section reports a toggle; the bubble flips its own flag, passes it back
                    // to the section and emits the new value.
                    expanded_ = !expanded_;
                    toolSteps_->setExpanded(expanded_);
                    Q_EMIT expandedChanged(expanded_);
                },
                this);
            place(kSteps, toolSteps_);
        }
        toolSteps_->setSteps(message_.toolSteps);
    } else {
        remove(kSteps);
    }

    if (l.files && fileAreaFactory()) {
        // Rebuilt whenever the attached files differ. The factory may return null, in which case
        // no slot is filled.
        if (!fileArea_ || fileAreaFiles_ != message_.attachedFiles) {
            remove(kFiles);
            fileArea_ = fileAreaFactory()(message_, this);
            fileAreaFiles_ = message_.attachedFiles;
            if (fileArea_) place(kFiles, fileArea_);
        }
    } else {
        remove(kFiles);
    }

    applyError();

    if (l.answer) {
        if (!answer_) {
            answer_ = new MarkdownView(&chat_markdown::style, this);
            place(kAnswer, answer_);
        }
        answer_->setMarkdown(message_.content);
    } else {
        remove(kAnswer);
    }

    if (l.risk) {
        if (!risk_) {
            risk_ = new RiskDisclaimerCard(this);
            place(kRisk, risk_);
        }
    } else {
        remove(kRisk);
    }

    applyFooter();
}

void MessageBubble::applyError() {
    using bubble_rules::ErrorArea;
    const ErrorArea kind = layout_.errorArea;
    // The widget is rebuilt only when the kind changes; its text is refreshed on every apply.
    if (kind != errorKind_) {
        remove(kError);
        errorKind_ = kind;
        switch (kind) {
            case ErrorArea::none:
                break;
            case ErrorArea::creditCard:
                errorArea_ = new CreditErrorCard(
                    layout_.errorText, [this] { Q_EMIT rechargeRequested(); }, this);
                break;
            case ErrorArea::notice:
                errorArea_ = new HintNoticeBar(layout_.errorText, nullptr, this);
                break;
            case ErrorArea::cancelled:
                errorArea_ = new HintNoticeBar(layout_.errorText,
                                               new IconView(AppIcons::glyph(kStoppedIcon),
                                                            ChatPalette::notice(AppTheme::brightnessOf(this)).iconSize,
                                                            tokenOf(AppColors::textTertiary)),
                                               this);
                break;
        }
        if (errorArea_) place(kError, errorArea_);
    }
    // errorKind_ now equals kind, so errorArea_ holds the widget built for that kind and the
    // static casts match it.
    if (kind == ErrorArea::creditCard) static_cast<CreditErrorCard *>(errorArea_)->setText(layout_.errorText);
    if (kind == ErrorArea::notice || kind == ErrorArea::cancelled) {
        auto *bar = static_cast<HintNoticeBar *>(errorArea_);
        bar->setText(layout_.errorText);
        if (kind == ErrorArea::notice) {
            // The retry button is added or dropped to match layout_.retry without rebuilding the
            // bar.
            if (layout_.retry && !bar->trailing()) {
                auto *retry = new SmallActionButton(kRefreshIcon, QStringLiteral("重试"));
                connect(retry, &SmallActionButton::tapped, this, &MessageBubble::retryRequested);
                bar->setTrailing(retry);
            } else if (!layout_.retry && bar->trailing()) {
                bar->setTrailing(nullptr);
            }
        }
    }
}

void MessageBubble::applyFooter() {
    using bubble_rules::Footer;
    const Footer kind = layout_.footer;
    // Same scheme as the error area. With Footer::none, remove() has already cleared footer_, so
    // nothing is placed.
    if (kind != footerKind_) {
        remove(kFooter);
        footerKind_ = kind;
        if (kind == Footer::spinner) {
            footer_ = new ArcSpinner(ChatPalette::spinner(16, [](Brightness) { return AppColors::brandBlue(); }), this);
        } else if (kind == Footer::backgroundNotice) {
            auto *bar = new HintNoticeBar(
                layout_.footerText,
                new ArcSpinner(ChatPalette::spinner(14, [](Brightness) { return AppColors::amber(); })), this);
            auto *button = new SmallActionButton(kRefreshIcon, QStringLiteral("刷新"));
            connect(button, &SmallActionButton::tapped, this, &MessageBubble::refreshRequested);
            // A new button starts out with the current refreshing_ state, which setRefreshing may
            // have set before the footer existed.
            button->setBusy(refreshing_);
            bar->setTrailing(button);
            footer_ = bar;
        }
        if (footer_) place(kFooter, footer_);
    }
    if (kind == Footer::backgroundNotice) static_cast<HintNoticeBar *>(footer_)->setText(layout_.footerText);
}

void MessageBubble::applyCopy() {
    // The copy button follows layout_.copy. A stretch on the side away from the bubble pushes it
    // toward the bubble's own side.
    if (layout_.copy && !copy_) {
        copy_ = new CopyButton(this);
        connect(copy_, &CopyButton::tapped, this, &MessageBubble::copyContent);
        if (isUser_) copyRow_->addStretch(1);
        copyRow_->addWidget(copy_);
        if (!isUser_) copyRow_->addStretch(1);
        copy_->show();
    } else if (!layout_.copy && copy_) {
        delete copy_;
        copy_ = nullptr;
        while (QLayoutItem *item = copyRow_->takeAt(0)) delete item;
    }
}

void MessageBubble::copyContent() {
    // The Markdown source, as plain text.
    QGuiApplication::clipboard()->setText(message_.content);
}

int MessageBubble::heightForWidth(int width) const {
    // The outer layout always reports height-for-width, so lists get a height for every bubble.
    return outer_->totalHeightForWidth(width);
}

QSize MessageBubble::sizeHint() const {
    const int w = width() > 0 ? width() : 600;
    return QSize(w, heightForWidth(w));
}

void MessageBubble::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // The user box width depends on the bubble width, so it is recomputed on every resize.
    updateUserWidth(width());
}

void MessageBubble::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    // Restyling on a palette change keeps the user text colours in step with the theme.
    if (event->type() == QEvent::PaletteChange && userBox_) static_cast<UserBox *>(userBox_)->restyle();
}
