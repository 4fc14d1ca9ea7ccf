/*
 * Holds the MCP key dialogs and a short bottom notice. ApiKeyInputDialog takes a key, trims it,
 * and emits saveRequested once, then shows its save button as busy. What happens after saving is
 * left to the receiver. ApiKeyHelpDialog builds a scrolled body from the mcphelp texts for its
 * server name: the steps, a tinted box with the key page row and the support mail row, then the
 * notes. Clicks on links go through mcphelp's checks and then the injected openUrl callback.
 * Copying the address shows a bottom notice. showBottomNotice puts a dark label near the bottom of
 * a window and deletes it after the given time.
 */
#include "features/mcp/mcp_key_dialogs.h"

#include "design/tokens/app_colors.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/settings_icons.h"
#include "design/tokens/settings_palette.h"
#include "design/widgets/app_input.h"
#include "design/widgets/slim_scroll_bar.h"
#include "design/widgets/styled_button.h"
#include "design/widgets/styled_text.h"
#include "features/mcp/mcp_help_texts.h"
#include "features/notices/channel_controls.h"
#include "utils/logger.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Tag used for this file's log lines.
const QString kMcpKeyDialogsTag = QStringLiteral("McpManagePage");

ColorToken brandBlue() {
    return fixedColor(AppColors::brandBlue());
}

// This is the compact outlined brand-blue button used for "打开" and "复制", 26 px high with
// caption-size text.
AccentButton *smallButton(const QString &text, QWidget *parent) {
    auto *b = new AccentButton(text, AccentButton::Look::outlined, brandBlue(), parent);
    b->setHeight(26);
    b->setFixedTextSize(AppFonts::Size::caption);
    return b;
}

// The tinted box that holds the two contact lines.
class McpKeyDialogsTintBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const auto style = SettingsPalette::McpLinkBoxStyle::of(AppTheme::brightnessOf(this));
        p.setBrush(style.fill);
        p.drawRoundedRect(QRectF(rect()), style.radius, style.radius);
    }
};

// Plain text format keeps the steps and notes from being read as rich text. Mouse selection lets
// the user copy them.
QLabel *selectableText(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setWordWrap(true);
    label->setFont(AppFonts::ui(AppFonts::Size::compact));
    label->setCursor(Qt::IBeamCursor);
    return label;
}

StyledText *lineLabel(const QString &text, QWidget *parent) {
    return new StyledText(text, AppFonts::ui(AppFonts::Size::compact), tokenOf(AppColors::textPrimary), parent);
}

// The short notice: a dark rounded label centred near the bottom of its window.
class BottomNotice : public QWidget {
public:
    BottomNotice(QWidget *window, const QString &text) : QWidget(window), text_(text) {
        setObjectName(QStringLiteral("BottomNotice"));
        // Mouse events pass through the notice, so clicks reach whatever lies under it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        const auto style = SettingsPalette::BottomNoticeStyle::of();
        setFont(AppFonts::ui(style.textSize));
        // The width is the text's advance plus `textRoom`. The geometry is computed once from the
        // window's size at creation and does not follow later resizes.
        const QSize s(QFontMetrics(font()).horizontalAdvance(text) + style.textRoom, style.height);
        // The notice is centred horizontally, with its bottom edge `bottomMargin` above the
        // window's bottom.
        setGeometry((window->width() - s.width()) / 2, window->height() - s.height() - style.bottomMargin, s.width(),
                    s.height());
    }
    QString text() const { return text_; }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const auto style = SettingsPalette::BottomNoticeStyle::of();
        p.setBrush(style.fill);
        p.drawRoundedRect(QRectF(rect()), style.radius, style.radius);
        p.setPen(style.text);
        p.setFont(font());
        p.drawText(rect(), Qt::AlignCenter, text_);
    }

private:
    QString text_;
};

}  // namespace

void showBottomNotice(QWidget *window, const QString &text, int ms) {
    // A null window shows nothing.
    if (!window) return;
    auto *notice = new BottomNotice(window, text);
    notice->show();
    notice->raise();
    // The notice itself is the timer's context. If it is deleted earlier, for example together
    // with its window, the pending deletion is dropped.
    QTimer::singleShot(ms, notice, [notice] { notice->deleteLater(); });
}

// ---- ApiKeyInputDialog ----

ApiKeyInputDialog::ApiKeyInputDialog(QWidget *window, const QString &description, bool hasKey)
    : ModalCard(window, hasKey ? QStringLiteral("编辑 API Key") : QStringLiteral("配置 API Key"), kFieldWidth) {
    // The title chosen above says edit or configure depending on whether a key already exists. The
    // placeholder below follows the same choice.
    setObjectName(QStringLiteral("ApiKeyInputDialog"));
    auto *text =
        new StyledText(description, AppFonts::ui(AppFonts::Size::compact), tokenOf(AppColors::textSecondary), card());
    text->setWrap(true);
    bodyLayout()->addWidget(text);
    field_ = new AppInput(
        QString(), hasKey ? QStringLiteral("输入新的 API Key（留空则保持不变）") : QStringLiteral("请输入 API Key"),
        true, nullptr, std::nullopt, card());
    field_->labelView()->hide();
    field_->setFixedWidth(kFieldWidth);
    // The key is a secret: no completion, no copying out of the field.
    field_->field()->setContextMenuPolicy(Qt::NoContextMenu);
    // The field width is fixed to the card's field width, so long keys scroll inside the field.
    bodyLayout()->addWidget(field_);
    cancel_ =
        new AccentButton(QStringLiteral("取消"), AccentButton::Look::text, tokenOf(AppColors::textSecondary), card());
    save_ = new AccentButton(QStringLiteral("保存"), AccentButton::Look::filled, brandBlue(), card());
    save_->setMinimumWidth(72);
    buttonsLayout()->addWidget(cancel_);
    buttonsLayout()->addWidget(save_);
    connect(cancel_, &QAbstractButton::clicked, this, &ModalCard::close);
    connect(save_, &QAbstractButton::clicked, this, &ApiKeyInputDialog::submit);
    // The Save button and Enter both go to submit(), which guards against a second emission.
    connect(field_->field(), &QLineEdit::returnPressed, this, &ApiKeyInputDialog::submit);
}

QLineEdit *ApiKeyInputDialog::keyField() const {
    return field_->field();
}

void ApiKeyInputDialog::submit() {
    if (saving_) return;
    // Surrounding whitespace is trimmed. An empty or blank entry does nothing, so the previous key
    // stays as it is.
    const QString key = field_->text().trimmed();
    if (key.isEmpty()) return;
    // Nothing in this file clears `saving_`. After one emission, the dialog stays busy and
    // disabled until the receiver closes or changes it.
    saving_ = true;
    // The label is cleared so the busy indicator shows alone in the button.
    save_->setText(QString());
    save_->setBusy(true);
    save_->setEnabled(false);
    Q_EMIT saveRequested(key);
}

// ---- ApiKeyHelpDialog ----

ApiKeyHelpDialog::ApiKeyHelpDialog(QWidget *window, const QString &name, const std::optional<QString> &keyUrl,
                                   std::function<bool(const QUrl &)> openUrl)
    : ModalCard(window, QStringLiteral("API Key 申请帮助"), kBodyWidth, SettingsIcons::glyph(SettingsIcons::kHelp)),
      name_(name),
      keyUrl_(keyUrl),
      address_(mcphelp::supportEmail()),
      openUrl_(std::move(openUrl)) {
    setObjectName(QStringLiteral("ApiKeyHelpDialog"));
    // The body gets stretch 1, so extra card height goes to the scroll area, not the button row.
    bodyLayout()->addWidget(buildBody(), 1);

    auto *done = new AccentButton(QStringLiteral("我知道了"), AccentButton::Look::filled, brandBlue(), card());
    done_ = done;
    buttonsLayout()->addWidget(done);
    connect(done, &QAbstractButton::clicked, this, &ModalCard::close);
}

// The steps, the box with the key page and the support address, and the notes, scrolled.
QWidget *ApiKeyHelpDialog::buildBody() {
    auto *scroll = new QScrollArea(card());
    scroll->setFocusPolicy(Qt::NoFocus);  // no Tab stop: Tab goes to what it scrolls
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    useSlimScrollBar(scroll);
    auto *content = new QWidget(scroll);
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 4, 0);
    col->setSpacing(12);

    // The steps and notes are kept as members. Their text comes from stepsText() and notesText(),
    // which read `name_` and `address_` set in the initializer list.
    steps_ = selectableText(stepsText(), content);
    col->addWidget(steps_);
    col->addWidget(buildLinkBox(content));
    notes_ = selectableText(notesText(), content);
    col->addWidget(notes_);
    col->addStretch(1);
    scroll->setWidget(content);
    content->setAutoFillBackground(false);  // setWidget turns it on
    // The minimum height is the content's height capped at 420 px. Content of 300 px shows without
    // scrolling, while 600 px content gets 420 px and scrolls.
    scroll->setMinimumHeight(qMin(content->sizeHint().height(), 420));
    return scroll;
}

QWidget *ApiKeyHelpDialog::buildLinkBox(QWidget *content) {
    auto *box = new McpKeyDialogsTintBox(content);
    auto *boxCol = new QVBoxLayout(box);
    boxCol->setContentsMargins(14, 12, 14, 12);
    boxCol->setSpacing(8);
    addKeyUrlRow(box, boxCol);
    addMailRow(box, boxCol);
    return box;
}

// The key page's address with "打开", or a hint to ask the support when there is none.
void ApiKeyHelpDialog::addKeyUrlRow(QWidget *box, QVBoxLayout *boxCol) {
    auto *urlRow = new QHBoxLayout();
    urlRow->setSpacing(6);
    urlRow->addWidget(lineLabel(QStringLiteral("• 官方申请入口："), box));
    // The URL is only checked for presence here. A whitespace-only or non-http value still gets a
    // row, and openKeyUrl refuses it on click.
    if (keyUrl_ && !keyUrl_->isEmpty()) {
        keyLink_ = new StyledButton(SettingsPalette::linkText(), *keyUrl_, box);
        keyLink_->setToolTip(*keyUrl_);
        open_ = smallButton(QStringLiteral("打开"), box);
        urlRow->addWidget(keyLink_, 1);
        urlRow->addWidget(open_);
        // The link text and "打开" both trigger the same checked open.
        connect(keyLink_, &QAbstractButton::clicked, this, &ApiKeyHelpDialog::openKeyUrl);
        connect(open_, &QAbstractButton::clicked, this, &ApiKeyHelpDialog::openKeyUrl);
    } else {
        auto *hint = new StyledText(QStringLiteral("请联系客服获取"), AppFonts::ui(AppFonts::Size::compact),
                                    tokenOf(AppColors::textTertiary), box);
        contactHint_ = hint;
        urlRow->addWidget(hint, 1);
    }
    boxCol->addLayout(urlRow);
}

void ApiKeyHelpDialog::addMailRow(QWidget *box, QVBoxLayout *boxCol) {
    auto *mailRow = new QHBoxLayout();
    mailRow->setSpacing(6);
    mailRow->addWidget(lineLabel(QStringLiteral("• 客服邮箱："), box));
    // With no support address, the row shows "暂未提供" and offers neither opening nor copying.
    if (!address_.isEmpty()) {
        mailLink_ = new StyledButton(SettingsPalette::linkText(), address_, box);
        mailLink_->setToolTip(address_);
        copy_ = smallButton(QStringLiteral("复制"), box);
        mailRow->addWidget(mailLink_, 1);
        mailRow->addWidget(copy_);
        connect(mailLink_, &QAbstractButton::clicked, this, &ApiKeyHelpDialog::openMail);
        connect(copy_, &QAbstractButton::clicked, this, &ApiKeyHelpDialog::copyAddress);
    } else {
        mailRow->addWidget(new StyledText(QStringLiteral("暂未提供"), AppFonts::ui(AppFonts::Size::compact),
                                          tokenOf(AppColors::textTertiary), box),
                           1);
    }
    boxCol->addLayout(mailRow);
}

QString ApiKeyHelpDialog::stepsText() const {
    // The result is the heading, a blank line, each step on its own line, and a final blank line.
    QString text = mcphelp::heading(name_) + QStringLiteral("\n\n");
    for (const QString &line : mcphelp::steps(name_)) text += line + QLatin1Char('\n');
    return text + QLatin1Char('\n');
}

QString ApiKeyHelpDialog::notesText() const {
    // The leading newline puts space after the link box. The heading ends with a full-width colon
    // before the note lines.
    QString text = QStringLiteral("\n") + mcphelp::notesHeading(name_) + QStringLiteral("：\n");
    for (const QString &line : mcphelp::notes(name_, address_)) text += line + QLatin1Char('\n');
    return text;
}

void ApiKeyHelpDialog::openKeyUrl() {
    const std::optional<QUrl> url = mcphelp::openableKeyUrl(keyUrl_);
    if (!url) {
        // Only the server name is logged when the URL is refused, not the URL itself.
        Logger::w(kMcpKeyDialogsTag, QStringLiteral("拒绝打开申请链接（仅支持 http/https）: ") + name_);
        return;
    }
    // With no callback, nothing opens. The callback's bool result is not used.
    if (openUrl_) openUrl_(*url);
}

void ApiKeyHelpDialog::openMail() {
    const QUrl url = mcphelp::supportMailUrl(address_, name_);
    // An address that does not give a mailto with exactly one '@' opens nothing, and nothing is
    // logged.
    if (!mcphelp::isOpenableMail(url)) return;
    if (openUrl_) openUrl_(url);
}

void ApiKeyHelpDialog::copyAddress() {
    // This is the same check as the mail row, so nothing is copied and no notice is shown when
    // there is no address.
    if (address_.isEmpty()) return;
    if (QClipboard *clipboard = QGuiApplication::clipboard()) clipboard->setText(address_);
    // The notice shows only while the dialog is open and visible. It is placed on the dialog's
    // parent widget for `copiedNoticeMs` milliseconds.
    if (!isClosed() && isVisible()) showBottomNotice(parentWidget(), QStringLiteral("邮箱已复制"), copiedNoticeMs);
}
