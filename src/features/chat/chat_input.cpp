/*
 * Builds the chat input panel: a plain-text editor with an optional italic suggested prompt over
 * it. Below them runs a row with the mode's icon, label and description, then a send or stop
 * button. ChatInputEdit turns keys into send, new line, swallow or pass through chat_input_rules.
 * It also tracks input-method composition, pastes text only and holds every block at one fixed
 * line height. ChatInput gathers its state (streaming, run active, mode, welcome, agent, default
 * prompt, focus) in refresh(). fitHeight() keeps the editor between a minimum and a maximum number
 * of lines, and restyle() redoes fonts and colours when the palette or the text scale changes.
 */
#include "features/chat/chat_input.h"

#include "design/tokens/app_fonts.h"
#include "design/tokens/app_icons.h"
#include "design/tokens/app_text_style.h"
#include "design/tokens/chat_palette.h"
#include "design/widgets/box_shadow.h"
#include "design/widgets/styled_text.h"
#include "features/chat/chat_input_rules.h"
#include "features/chat/clamped_text.h"

#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QVBoxLayout>
#include <cmath>
#include <utility>

namespace inputRules = chat_input_rules;

namespace {

constexpr int kSendIcon = 57486;
// Room around the panel for its shadow and focus glow.
constexpr int kShadowH = 8, kShadowTop = 4, kShadowBottom = 10;
// The padding inside the panel; the layout margins add it to the shadow room.
constexpr int kPadH = 16, kPadTop = 14, kPadBottom = 10;

ChatPalette::InputStyle chatInputStyleOf(const QWidget *w) {
    return ChatPalette::input(AppTheme::brightnessOf(w));
}

class SendButton : public QAbstractButton {
public:
    explicit SendButton(QWidget *parent) : QAbstractButton(parent) {
        const int size = ChatPalette::SendButtonStyle::of(Brightness::light).size;  // the sizes: one for both
        setFixedSize(size, size);
        setFocusPolicy(Qt::NoFocus);
    }
    // Only a change does anything; the pointing cursor comes only with a live button, so a dead
    // one does not look clickable.
    void setLive(bool live) {
        if (live == live_) return;
        live_ = live;
        setCursor(live ? Qt::PointingHandCursor : Qt::ArrowCursor);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        const auto s = ChatPalette::SendButtonStyle::of(AppTheme::brightnessOf(this));
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // Live: a diagonal gradient from the top left to the bottom right; otherwise the flat
        // disabled fill.
        if (live_) {
            QLinearGradient g(rect().topLeft(), rect().bottomRight());
            g.setColorAt(0, s.start);
            g.setColorAt(1, s.end);
            p.setBrush(g);
        } else {
            p.setBrush(s.disabledFill);
        }
        p.drawEllipse(QRectF(rect()));
        p.setPen(live_ ? s.icon : s.disabledIcon);
        p.setFont(AppFonts::icons(s.iconSize));
        p.drawText(rect(), Qt::AlignCenter, AppIcons::glyph(kSendIcon));
    }

private:
    bool live_ = false;
};

class StopButton : public QAbstractButton {
public:
    explicit StopButton(QWidget *parent) : QAbstractButton(parent) {
        const int size = ChatPalette::StopButtonStyle::of(Brightness::light).size;  // the sizes: one for both
        setFixedSize(size, size);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        const auto s = ChatPalette::StopButtonStyle::of(AppTheme::brightnessOf(this));
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(s.fill);
        p.drawEllipse(QRectF(rect()));
        p.setBrush(s.icon);
        // The stop square is centred in the circle.
        const QRectF square(width() / 2.0 - s.square / 2, height() / 2.0 - s.square / 2, s.square, s.square);
        p.drawRoundedRect(square, s.squareRadius, s.squareRadius);
    }
};

// The agent's suggested prompt over the empty field; a press gives the field the focus.
class PromptOverlay : public QWidget {
public:
    PromptOverlay(QWidget *parent, QWidget *focusTarget) : QWidget(parent), target_(focusTarget) {
        setCursor(Qt::IBeamCursor);
    }

protected:
    // Accepted so the press stops here instead of reaching the viewport; the focus it gives the
    // editor reaches ChatInput's event filter, whose refresh then decides whether the prompt
    // stays.
    void mousePressEvent(QMouseEvent *event) override {
        target_->setFocus(Qt::MouseFocusReason);
        event->accept();
    }

private:
    QWidget *target_;
};

}  // namespace

// ---- ChatInputEdit ----

ChatInputEdit::ChatInputEdit(QWidget *parent) : QTextEdit(parent) {
    setAcceptRichText(false);
    setFrameShape(QFrame::NoFrame);
    setLineWrapMode(QTextEdit::WidgetWidth);
    // A word longer than a line breaks anywhere; with the horizontal scroll bar off, text never
    // runs out sideways.
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab moves the focus on instead of typing a tab.
    setTabChangesFocus(true);
    // No document margin, so the text starts at the viewport's edge, where the prompt overlay also
    // starts.
    document()->setDocumentMargin(0);
    // The application's style sheet frames text boxes; this one sits inside the input panel.
    setStyleSheet(
        QStringLiteral("QTextEdit, QTextEdit:focus { background: transparent; border: none; padding: 0px; }"));
    viewport()->setAutoFillBackground(false);
    // Each edit reapplies the line height over the blocks it touched, so typed and pasted lines
    // get the fixed height too.
    connect(document(), &QTextDocument::contentsChange, this,
            [this](int from, int, int added) { applyLineHeight(from, added); });
}

void ChatInputEdit::setLineHeight(qreal px) {
    lineHeight_ = px;
    // The whole document, as after a change of scale.
    applyLineHeight(0, document()->characterCount());
}

void ChatInputEdit::applyLineHeight(int from, int added) {
    // Setting a block format changes the contents and fires contentsChange again; the flag stops
    // that from calling back in.
    if (applying_) return;
    applying_ = true;
    QTextBlock block = document()->findBlock(from);
    // The block holding the last added character; when that position lies past the document the
    // block is invalid, and the loop runs on to the last block.
    const QTextBlock end = document()->findBlock(from + added);
    QTextCursor c(document());
    bool joined = false;
    while (block.isValid()) {
        QTextBlockFormat bf = block.blockFormat();
        // Only blocks whose format differs are rewritten, so a change with nothing to fix makes no
        // edit at all.
        if (bf.lineHeightType() != QTextBlockFormat::FixedHeight || bf.lineHeight() != lineHeight_) {
            if (!joined) {
                // Joins the formatting to the undo step of the edit that caused it, so one undo
                // takes back both; joined once, at the first block that needs it.
                c.joinPreviousEditBlock();
                joined = true;
            }
            bf.setLineHeight(lineHeight_, QTextBlockFormat::FixedHeight);
            c.setPosition(block.position());
            c.setBlockFormat(bf);
        }
        if (block == end) break;
        block = block.next();
    }
    if (joined) c.endEditBlock();
    applying_ = false;
}

void ChatInputEdit::keyPressEvent(QKeyEvent *event) {
    // The rules are told whether an input-method composition is under way. Send only emits the
    // signal: ChatInput::send reads the text and clears it.
    switch (inputRules::keyAction(event->key(), event->modifiers(), composing_)) {
        case inputRules::KeyAction::send:
            event->accept();
            Q_EMIT sendKeyPressed();
            return;
        case inputRules::KeyAction::newLine:
            event->accept();
            textCursor().insertText(QStringLiteral("\n"));
            return;
        case inputRules::KeyAction::swallow:
            event->accept();
            return;
        case inputRules::KeyAction::pass:
            QTextEdit::keyPressEvent(event);
            return;
    }
}

void ChatInputEdit::inputMethodEvent(QInputMethodEvent *event) {
    // Composing while the preedit string is non-empty; the event that commits the text carries an
    // empty one and ends it.
    composing_ = !event->preeditString().isEmpty();
    QTextEdit::inputMethodEvent(event);
}

void ChatInputEdit::insertFromMimeData(const QMimeData *source) {
    // Only the text of a paste, never its formatting.
    if (source->hasText()) textCursor().insertText(source->text());
}

// ---- ChatInput ----

ChatInput::ChatInput(QWidget *parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *column = new QVBoxLayout(this);
    // Shadow room plus inner padding on each side, so the editor and mode row sit inside panelRect
    // with the padding around them.
    column->setContentsMargins(kShadowH + kPadH, kShadowTop + kPadTop, kShadowH + kPadH, kShadowBottom + kPadBottom);
    column->setSpacing(8);

    edit_ = new ChatInputEdit(this);
    // The editor's focus changes and its viewport's resizes both come through eventFilter.
    edit_->installEventFilter(this);
    edit_->viewport()->installEventFilter(this);
    column->addWidget(edit_);
    buildPrompt();
    addModeRow(column);

    connect(edit_, &ChatInputEdit::sendKeyPressed, this, [this] { send(); });
    connect(edit_, &QTextEdit::textChanged, this, [this] {
        refresh();
        fitHeight();
        // During setText this object's signals are blocked: refresh and fitHeight still run for
        // the new text, but no textChanged goes out.
        if (!signalsBlocked()) Q_EMIT textChanged(text());
    });
    connect(send_, &QAbstractButton::clicked, this, [this] {
        // A click with nothing to send does nothing; send() checks again with the streaming state.
        if (sendEnabled()) send();
    });
    connect(stop_, &QAbstractButton::clicked, this, &ChatInput::stopRequested);
    // Fonts, palette and line height are set before the first refresh.
    restyle();
    refresh();
}

// The italic prompt over the empty editor.
void ChatInput::buildPrompt() {
    // A child of the viewport, so it lies over the text area; a press on it focuses the editor.
    prompt_ = new PromptOverlay(edit_->viewport(), edit_);
    auto *promptLayout = new QVBoxLayout(prompt_);
    promptLayout->setContentsMargins(0, 0, 0, 0);
    QFont italic = AppFonts::ui(AppFonts::Size::body);
    italic.setItalic(true);
    promptText_ = new ClampedText(
        QString(), italic, [](Brightness b) { return ChatPalette::input(b).prompt; }, 3, prompt_);
    promptText_->setLineHeight(kLineHeight);
    // The text lets presses through to the overlay beneath it.
    promptText_->setAttribute(Qt::WA_TransparentForMouseEvents);
    promptLayout->addWidget(promptText_);
    promptLayout->addStretch(1);
    // Hidden until refresh() decides.
    prompt_->hide();
}

// The mode's icon, name and description, then the send and stop buttons.
void ChatInput::addModeRow(QVBoxLayout *column) {
    auto *row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    modeIconView_ = new IconView(QString(), 16, ColorToken(), this);
    modeLabel_ =
        new StyledText(QString(), AppFonts::ui(AppFonts::Size::compact, AppFonts::kMedium), ColorToken(), this);
    modeLabel_->setElide(Qt::ElideRight);
    modeLabel_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    modeDescription_ = new StyledText(
        QString(), AppFonts::ui(AppFonts::Size::caption),
        [](const QWidget *w) { return chatInputStyleOf(w).modeDescription; }, this);
    modeDescription_->setElide(Qt::ElideRight);
    // Ignored horizontally: the description takes whatever width is left and elides, never
    // widening the row.
    modeDescription_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    row->addWidget(modeIconView_, 0, Qt::AlignVCenter);
    row->addSpacing(6);
    row->addWidget(modeLabel_, 0, Qt::AlignVCenter);
    // Stretch 1: the row's spare width goes to the description.
    row->addWidget(modeDescription_, 1, Qt::AlignVCenter);
    row->addSpacing(12);
    send_ = new SendButton(this);
    stop_ = new StopButton(this);
    row->addWidget(send_);
    // Both buttons sit in the row; refresh() shows exactly one.
    row->addWidget(stop_);
    column->addLayout(row);
}

QString ChatInput::text() const {
    return edit_->toPlainText();
}

void ChatInput::setText(const QString &text) {
    // The same text returns early, leaving the cursor and the undo history as they are.
    if (text == this->text()) return;
    // The previous blocking is put back afterwards, so a caller that had signals blocked keeps
    // them blocked.
    const bool blocked = blockSignals(true);
    edit_->setPlainText(text);
    // The cursor goes to the end so typing continues after the text set.
    edit_->moveCursor(QTextCursor::End);
    blockSignals(blocked);
}

void ChatInput::focusInput() {
    edit_->setFocus(Qt::OtherFocusReason);
}

void ChatInput::send() {
    const QString trimmed = text().trimmed();
    // Whitespace alone, such as "  \n ", trims to empty and goes nowhere.
    if (!inputRules::canSend(trimmed, streaming_)) return;
    // While the signal is out, a handler may call keepSentText to leave the text in the box;
    // otherwise the box is cleared afterwards. std::exchange resets the flag for the next send.
    sending_ = true;
    keepText_ = false;
    Q_EMIT sendRequested(trimmed);
    sending_ = false;
    if (!std::exchange(keepText_, false)) edit_->clear();
}

void ChatInput::keepSentText() {
    // Outside a send it does nothing.
    if (sending_) keepText_ = true;
}

void ChatInput::setStreaming(bool streaming) {
    // Only a change refreshes; the mode, welcome, agent and prompt setters refresh on every call.
    if (streaming == streaming_) return;
    streaming_ = streaming;
    refresh();
}

void ChatInput::setRunActive(bool active) {
    if (active == runActive_) return;
    runActive_ = active;
    refresh();
}

void ChatInput::setMode(ChatMode mode) {
    mode_ = mode;
    refresh();
}

void ChatInput::setWelcome(bool welcome) {
    welcome_ = welcome;
    refresh();
}

void ChatInput::setAgent(const std::optional<QString> &name, const std::optional<QString> &displayName) {
    agentName_ = name;
    agentDisplayName_ = displayName;
    refresh();
}

void ChatInput::setDefaultPrompt(const std::optional<QString> &prompt) {
    defaultPrompt_ = prompt;
    refresh();
}

bool ChatInput::showsDefaultPrompt() const {
    return inputRules::showsDefaultPrompt(inputRules::hasDefaultPrompt(defaultPrompt_), welcome_, focused_, text());
}

QWidget *ChatInput::defaultPromptView() const {
    return prompt_;
}

bool ChatInput::showsStop() const {
    return inputRules::showsStop(streaming_, runActive_);
}

bool ChatInput::sendEnabled() const {
    return inputRules::sendEnabled(text());
}

QString ChatInput::modeText() const {
    return modeLabel_->text();
}

void ChatInput::refresh() {
    const bool hasDefault = inputRules::hasDefaultPrompt(defaultPrompt_);
    const QString hint = inputRules::hintText(hasDefault, welcome_, mode_);
    // The placeholder is set only when it differs.
    if (edit_->placeholderText() != hint) edit_->setPlaceholderText(hint);
    // The overlay's text follows even while it is hidden; no prompt gives an empty text.
    promptText_->setText(defaultPrompt_.value_or(QString()));
    // Kept on the viewport's rect here as well as on its resizes.
    prompt_->setGeometry(edit_->viewport()->rect());
    prompt_->setVisible(showsDefaultPrompt());

    const inputRules::ModeLabel mode = inputRules::modeLabel(mode_, agentName_, agentDisplayName_);
    modeIcon_ = mode.icon;
    modeIconView_->setGlyph(AppIcons::glyph(mode.icon));
    const bool gold = mode.gold;
    // Given as functions of the widget, so the colours follow the brightness each time they are
    // read.
    modeIconView_->setColor(
        [gold](const QWidget *w) { return gold ? chatInputStyleOf(w).modeGold : chatInputStyleOf(w).modeBlue; });
    modeLabel_->setColor(
        [gold](const QWidget *w) { return gold ? chatInputStyleOf(w).modeGold : chatInputStyleOf(w).modeText; });
    modeLabel_->setText(mode.label);
    modeDescription_->setText(QStringLiteral(" · ") + mode.description);

    const bool stop = showsStop();
    stop_->setVisible(stop);
    send_->setVisible(!stop);
    // send_ is always made a SendButton in addModeRow, which this cast relies on.
    static_cast<SendButton *>(send_)->setLive(sendEnabled());
    // Repaints the panel, whose glow depends on focus.
    update();
}

void ChatInput::restyle() {
    const ChatPalette::InputStyle s = chatInputStyleOf(this);
    QPalette p = edit_->palette();
    p.setColor(QPalette::Text, s.text);
    p.setColor(QPalette::PlaceholderText, s.hint);
    edit_->setPalette(p);
    // Kept so resizeEvent can tell when the text scale has changed.
    scale_ = AppTextStyle::scaleFactor(this);
    // 14 px at scale 1; a factor of 1.25 gives 17.5 px.
    const qreal size = 14 * scale_;
    edit_->setFont(AppFonts::ui(size));
    // Rounded to whole pixels, as fitHeight rounds its line, so the two agree on a line's height.
    edit_->setLineHeight(std::round(size * kLineHeight));
    fitHeight();
}

void ChatInput::fitHeight() {
    const qreal line = std::round(AppFonts::pixelSizeF(edit_->font()) * kLineHeight);
    const qreal doc = edit_->document()->documentLayout()->documentSize().height();
    // The document's height held between kMinLines and kMaxLines lines and rounded up. A shorter
    // text keeps the minimum; a longer one stops at the maximum and scrolls.
    const int h = int(std::ceil(std::clamp(doc, kMinLines * line, kMaxLines * line)));
    // Set only when the height or the minimum differs, so an ordinary keystroke does not relayout.
    if (edit_->height() != h || edit_->minimumHeight() != h) edit_->setFixedHeight(h);
    // A scroll bar only once the document is taller than the maximum.
    edit_->setVerticalScrollBarPolicy(doc > kMaxLines * line ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

QRectF ChatInput::panelRect() const {
    return QRectF(rect()).adjusted(kShadowH, kShadowTop, -kShadowH, -kShadowBottom);
}

void ChatInput::paintEvent(QPaintEvent *) {
    const ChatPalette::InputStyle s = chatInputStyleOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF panel = panelRect();
    QList<BoxShadow> shadows = {{s.shadow, QPointF(0, 2), 8, 0}};
    // With focus, two glow layers are added over the base shadow.
    if (focused_) shadows += QList<BoxShadow>{{s.glowStrong, QPointF(0, 2), 12, -2}, {s.glowSoft, QPointF(0, 0), 4, 0}};
    BoxShadows::paint(p, panel, kRadius, shadows);
    QPainterPath path;
    // The half-pixel inset puts the 1 px border on pixel centres.
    path.addRoundedRect(panel.adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    p.fillPath(path, s.fill);
    p.setPen(QPen(s.border, 1));
    p.drawPath(path);
}

bool ChatInput::eventFilter(QObject *watched, QEvent *event) {
    if (watched == edit_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        // The prompt's visibility depends on focus, so focus changes refresh, and the glow
        // repaints with it.
        focused_ = event->type() == QEvent::FocusIn;
        refresh();
    }
    if (watched == edit_->viewport() && event->type() == QEvent::Resize) {
        // The overlay takes the viewport's new size, and the height is refitted because a new
        // width rewraps the text.
        prompt_->setGeometry(QRect(QPoint(0, 0), static_cast<QResizeEvent *>(event)->size()));
        fitHeight();
    }
    // The filter consumes nothing; the editor still handles every event itself.
    return QWidget::eventFilter(watched, event);
}

void ChatInput::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // A resize may bring a new text scale; restyle only runs then.
    if (AppTextStyle::scaleFactor(this) != scale_) restyle();
}

void ChatInput::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    // A palette change, such as a switch of brightness, reapplies the text colours and line
    // height.
    if (event->type() == QEvent::PaletteChange) restyle();
}
