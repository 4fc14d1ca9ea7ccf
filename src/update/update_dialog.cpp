/*
 * Builds the new-version overlay dialog: a title row, a scroll area holding both versions and the
 * release notes (or a default text when the notes are blank), and the later and upgrade buttons.
 * The build methods keep the rows and the scroll area, which boxHeightFor later measures to fit
 * the box into the room it is given. A click records the answer through answer(), and finished is
 * emitted only when that succeeds. showUpdateDialog awaits finished, and the destructor emits
 * false for a dialog that goes without an answer.
 */
#include "update/update_dialog.h"

#include "data/config/version_info.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/app_icons.h"
#include "design/widgets/styled_text.h"
#include "update/release_notes_view.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

constexpr char16_t kUpdateGlyph = 0xe923;  // "update"

// A label and a value on one line.
QWidget *updateDialogInfoRow(const QString &label, const QString &value, QWidget *parent) {
    auto *row = new QWidget(parent);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    h->addWidget(new StyledText(label, AppFonts::ui(AppFonts::Size::compact),
                                updateTone(&UpdatePalette::DialogStyle::label), row));
    auto *text = new StyledText(value, AppFonts::ui(AppFonts::Size::compact, AppFonts::kSemiBold),
                                updateTone(&UpdatePalette::DialogStyle::value), row);
    // The value elides in the middle and takes the row's remaining width, so a long version string
    // keeps both its start and its end visible.
    text->setElide(Qt::ElideMiddle);
    h->addWidget(text, 1);
    return row;
}

}  // namespace

// The frame is as wide as the notes body plus the padding on both sides.
UpdateDialog::UpdateDialog(QWidget *window, UpdateRelease release)
    : OverlayDialog(window, UpdateDialogs::frame(window, kBodyWidth + 2 * UpdateDialogs::kPadding, false)),
      release_(std::move(release)) {
    setObjectName(QStringLiteral("UpdateDialog"));
    auto *col = new QVBoxLayout(box());
    col->setContentsMargins(UpdateDialogs::kPadding, UpdateDialogs::kPadding, UpdateDialogs::kPadding,
                            UpdateDialogs::kPadding - 4);
    col->setSpacing(16);
    col->addWidget(buildTitleRow());
    col->addWidget(buildNotes());
    col->addWidget(buildButtonRow());

    // Later answers at once; upgrade first disables both buttons and shows a preparing label, and
    // starting_ ignores further clicks, so the choice is made only once.
    connect(later_, &QAbstractButton::clicked, this, [this] { choose(false); });
    connect(upgrade_, &QAbstractButton::clicked, this, [this] {
        if (starting_) return;
        starting_ = true;
        later_->setEnabled(false);
        upgrade_->setEnabled(false);
        upgrade_->setText(QStringLiteral("准备中…"));
        choose(true);
    });
    open();
}

QWidget *UpdateDialog::buildTitleRow() {
    titleRow_ = new QWidget(box());
    auto *title = new QHBoxLayout(titleRow_);
    title->setContentsMargins(0, 0, 0, 0);
    title->setSpacing(8);
    title->addWidget(
        new IconView(AppIcons::named(kUpdateGlyph), 24, updateTone(&UpdatePalette::DialogStyle::accent), titleRow_));
    title->addWidget(
        new StyledText(QStringLiteral("发现新版本"), AppFonts::ui(AppFonts::Size::title, AppFonts::kSemiBold),
                       updateTone(&UpdatePalette::DialogStyle::title), titleRow_),
        1);
    return titleRow_;
}

// The two versions and the release notes, scrolled.
QWidget *UpdateDialog::buildNotes() {
    // Created without a parent; setWidget below places it in the scroll area.
    content_ = new QWidget();
    auto *body = new QVBoxLayout(content_);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    body->addWidget(updateDialogInfoRow(QStringLiteral("当前版本"), VersionInfo::version, content_));
    body->addSpacing(8);
    body->addWidget(updateDialogInfoRow(QStringLiteral("最新版本"), release_.version, content_));
    body->addSpacing(16);
    body->addWidget(new StyledText(QStringLiteral("更新内容："), AppFonts::ui(AppFonts::Size::caption),
                                   updateTone(&UpdatePalette::DialogStyle::heading), content_));
    body->addSpacing(8);
    const QString notes = release_.releaseNotes.trimmed();
    // Notes that are empty or only whitespace show the fixed default text; otherwise the untrimmed
    // notes go to the Markdown view.
    defaultNotes_ = notes.isEmpty();
    if (defaultNotes_) {
        auto *text = new StyledText(kDefaultNotes, AppFonts::ui(AppFonts::Size::compact),
                                    updateTone(&UpdatePalette::DialogStyle::notes), content_);
        text->setWrap(true);
        body->addWidget(text);
    } else {
        body->addWidget(new ReleaseNotesView(release_.releaseNotes, content_));
    }
    // The stretch keeps the versions and notes at the top when the scroll area is taller than its
    // content.
    body->addStretch(1);

    scroll_ = new QScrollArea(box());
    scroll_->setFocusPolicy(Qt::NoFocus);  // no Tab stop: Tab goes to what it scrolls
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setAutoFillBackground(false);
    scroll_->setWidget(content_);
    content_->setAutoFillBackground(false);  // setWidget() turns it on
    return scroll_;
}

QWidget *UpdateDialog::buildButtonRow() {
    buttonRow_ = new QWidget(box());
    auto *buttons = new QHBoxLayout(buttonRow_);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    buttons->addStretch(1);
    later_ = new StyledButton(UpdatePalette::textButton(false), QStringLiteral("稍后"), buttonRow_);
    upgrade_ = new StyledButton(UpdatePalette::filledButton(), QStringLiteral("立即升级"), buttonRow_);
    buttons->addWidget(later_);
    buttons->addWidget(upgrade_);
    return buttonRow_;
}

UpdateDialog::~UpdateDialog() {
    // Nobody waits for ever on a dialog that went without an answer.
    if (!isAnswered()) Q_EMIT finished(false);
}

QAbstractButton *UpdateDialog::upgradeButton() const {
    return upgrade_;
}

QList<UpdateDialog *> UpdateDialog::shownIn(QWidget *window) {
    return OverlayDialog::shownIn<UpdateDialog>(window);
}

int UpdateDialog::boxHeightFor(int boxWidth, int room) {
    // The chrome is the top and bottom margins, the title and button rows, and the two 16 px gaps
    // between the three children of the column.
    const int chrome = UpdateDialogs::kPadding + (UpdateDialogs::kPadding - 4) + titleRow_->sizeHint().height() +
                       buttonRow_->sizeHint().height() + 2 * 16;
    // The height the content needs at the box's inner width, so wrapped notes are measured as they
    // will be laid out.
    const int wanted = content_->layout()->totalHeightForWidth(boxWidth - 2 * UpdateDialogs::kPadding);
    // The notes get whatever room is left after the chrome, and never less than zero. For example,
    // with 300 px left, notes wanting 500 px show 300 px with a scroll bar, notes wanting 200 px
    // show 200 px with no bar, and a room smaller than the chrome leaves them 0.
    const int shown = qMax(0, qMin(wanted, room - chrome));
    // Notes that fit need no bar: one shown for a moment (while the box takes its size) would
    // narrow them, and narrower notes may no longer fit, so the bar would stay.
    scroll_->setVerticalScrollBarPolicy(wanted <= shown ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    scroll_->setFixedHeight(shown);
    return chrome + shown;
}

void UpdateDialog::choose(bool upgrade) {
    // The choice is passed to answer() as 1 for upgrade and 0 for later, and finished is emitted
    // only when answer() returns true.
    if (answer(upgrade ? 1 : 0)) Q_EMIT finished(upgrade);
}

QCoro::Task<bool> showUpdateDialog(QPointer<QWidget> context, UpdateRelease release) {
    if (!context) co_return false;
    // The dialog opens over the context's top-level window, and false is the answer passed to
    // awaitAnswer as the default.
    auto *dialog = new UpdateDialog(context->window(), std::move(release));
    const bool upgrade = co_await OverlayDialog::awaitAnswer(context, dialog, &UpdateDialog::finished, false);
    co_return upgrade;
}
