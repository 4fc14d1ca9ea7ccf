/*
 * Builds the small notice shown when an update check ends without a release: an icon, a wrapped
 * line and a "确定" button that dismisses it. The Kind passed in picks the icon, its colour and,
 * through textFor, the line; callers turn a decision's reason into a Kind with kindFor. The
 * constructor opens the dialog itself, so building one is enough to show it. shownIn lets callers
 * find the notices currently open over a window.
 */
#include "update/update_notice.h"

#include "design/tokens/app_fonts.h"
#include "design/tokens/app_icons.h"
#include "design/widgets/styled_text.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

UpdateNoticeDialog::UpdateNoticeDialog(QWidget *window, Kind kind)
    : OverlayDialog(window, UpdateDialogs::frame(window, 340, true)), kind_(kind) {
    setObjectName(QStringLiteral("UpdateNoticeDialog"));
    auto *col = new QVBoxLayout(box());
    // Right and bottom padding are 8 smaller than the others. The row's 8-pixel right margin
    // restores the full padding for the text, so only the button sits nearer the box's corner.
    col->setContentsMargins(UpdateDialogs::kPadding, UpdateDialogs::kPadding, UpdateDialogs::kPadding - 8,
                            UpdateDialogs::kPadding - 8);
    col->setSpacing(16);
    auto *row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 8, 0);
    row->setSpacing(10);
    // upToDate gets the check mark in the success tone, failed gets the error sign in the failure
    // tone, and throttled gets the info icon in the accent.
    const bool good = kind == Kind::upToDate;
    const QString glyph = AppIcons::named(good                   ? AppIcons::kCheckCircle
                                          : kind == Kind::failed ? AppIcons::kErrorSign
                                                                 : AppIcons::kInfo);
    row->addWidget(new IconView(glyph, 24,
                                updateTone(good                   ? &UpdatePalette::DialogStyle::success
                                           : kind == Kind::failed ? &UpdatePalette::DialogStyle::failure
                                                                  : &UpdatePalette::DialogStyle::accent),
                                box()),
                   0, Qt::AlignTop);
    auto *text = new StyledText(textFor(kind), AppFonts::ui(AppFonts::Size::body),
                                updateTone(&UpdatePalette::DialogStyle::title), box());
    text->setWrap(true);
    row->addWidget(text, 1);
    col->addLayout(row);
    auto *buttons = new QHBoxLayout();
    buttons->addStretch(1);
    ok_ = new StyledButton(UpdatePalette::textButton(true), QStringLiteral("确定"), box());
    buttons->addWidget(ok_);
    col->addLayout(buttons);
    connect(ok_, &QAbstractButton::clicked, this, &UpdateNoticeDialog::dismiss);
    open();
}

QString UpdateNoticeDialog::textFor(Kind kind) {
    switch (kind) {
        case Kind::upToDate:
            // upToDate leaves the switch and reaches the shared return at the end, which also
            // covers any value outside the enum.
            break;
        case Kind::failed:
            return QStringLiteral("检查更新失败，请稍后重试");
        case Kind::throttled:
            return QStringLiteral("检查过于频繁，请稍后再试");
    }
    return QStringLiteral("当前已是最新版本");
}

UpdateNoticeDialog::Kind UpdateNoticeDialog::kindFor(const QString &reason) {
    // Exact string matches only; any reason not listed here, "new version" included, gives
    // upToDate.
    if (reason == QLatin1String("no manifest") || reason == QLatin1String("check failed")) return Kind::failed;
    if (reason == QLatin1String("throttled")) return Kind::throttled;
    return Kind::upToDate;  // "already latest", "empty version"
}

QList<UpdateNoticeDialog *> UpdateNoticeDialog::shownIn(QWidget *window) {
    return OverlayDialog::shownIn<UpdateNoticeDialog>(window);
}
