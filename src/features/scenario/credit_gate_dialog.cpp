/*
 * Builds the credit prompt that stands between the user and an agent: a heading with a warning or
 * error icon and a title, the wrapped message, and a right-aligned row of buttons that each carry
 * one CreditChoice. ask() shows the dialog over the context's window and awaits its finished
 * signal, and choose() emits that signal only when answer() accepts the choice. If the dialog is
 * destroyed before it is answered, its destructor emits dismissed, so an awaiting caller still
 * gets a result. Colours are functions of a widget, looked up from ScenarioPalette each time they
 * are needed rather than fixed at construction.
 */
#include "features/scenario/credit_gate_dialog.h"

#include "design/tokens/app_fonts.h"
#include "design/tokens/app_icons.h"
#include "design/tokens/scenario_palette.h"
#include "design/widgets/styled_button.h"
#include "design/widgets/styled_text.h"
#include "utils/dialog_answer.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

using Look = ScenarioPalette::GateLook;

// One button of the row: its label, its palette look, and the choice a click on it reports.
struct Spec {
    QString label;
    Look look;
    CreditChoice choice;
};

}  // namespace

QCoro::Task<CreditChoice> CreditGateDialog::ask(QPointer<QWidget> context, Kind kind, QString text) {
    // A context that is already gone gets dismissed without any dialog being built.
    if (!context) co_return CreditChoice::dismissed;
    auto *dialog = new CreditGateDialog(context->window(), kind, text);
    // dismissed is the fallback answer handed to awaitAnswer along with the context, so the await
    // ends with a result even when no button emits one.
    const CreditChoice choice =
        co_await awaitAnswer(context, dialog, &CreditGateDialog::finished, CreditChoice::dismissed);
    co_return choice;
}

namespace {

// A box up to 420 wide as high as its content, with the window's dim as it opens.
OverlayDialog::Frame creditGateFrame(QWidget *window) {
    OverlayDialog::Frame f;
    f.dim = fixedColor(ScenarioPalette::dialogOf(window).dim);
    f.width = 420;
    f.sideMargin = 24;
    f.fixedWidth = true;
    f.boxFill = [](const QWidget *w) { return ScenarioPalette::dialogOf(w).boxFill; };
    f.boxBorder = [](const QWidget *w) { return ScenarioPalette::dialogOf(w).boxBorder; };
    f.borderWidth = 1;
    f.radius = 18;
    // The frame's "none" value is the integer of dismissed, the same integer that choose() passes
    // to answer().
    f.none = int(CreditChoice::dismissed);
    return f;
}

}  // namespace

CreditGateDialog::CreditGateDialog(QWidget *window, Kind kind, const QString &text)
    : OverlayDialog(window, creditGateFrame(window)), kind_(kind), text_(text) {
    setObjectName(QStringLiteral("CreditGateDialog"));
    QWidget *const panel = box();
    auto *col = new QVBoxLayout(panel);
    col->setContentsMargins(24, 22, 24, 18);
    col->setSpacing(14);

    auto *head = new QHBoxLayout();
    head->setSpacing(8);
    // The kind picks three things: the icon and its colour, the title, and the set of buttons.
    const bool low = kind == Kind::lowCredit;
    const ColorToken iconColour = [low](const QWidget *w) {
        const ScenarioPalette::DialogStyle s = ScenarioPalette::dialogOf(w);
        return low ? s.warningIcon : s.errorIcon;
    };
    head->addWidget(
        new IconView(AppIcons::named(low ? AppIcons::kWarning : AppIcons::kErrorSign), 24, iconColour, panel));
    head->addWidget(new StyledText(
                        title(), AppFonts::ui(AppFonts::Size::heading, AppFonts::kSemiBold),
                        [](const QWidget *w) { return ScenarioPalette::dialogOf(w).title; }, panel),
                    1);
    col->addLayout(head);

    auto *body = new StyledText(
        text_, AppFonts::ui(AppFonts::Size::body), [](const QWidget *w) { return ScenarioPalette::dialogOf(w).text; },
        panel);
    body->setWrap(true);
    body->setLineHeight(1.6);
    col->addWidget(body);
    col->addSpacing(4);

    // A low balance offers dismiss, recharge and proceed, with proceed filled. An exhausted
    // balance offers only dismiss and recharge, with recharge filled.
    const QList<Spec> specs = low ? QList<Spec>{{QStringLiteral("取消"), Look::plain, CreditChoice::dismissed},
                                                {QStringLiteral("去充值"), Look::outlined, CreditChoice::recharge},
                                                {QStringLiteral("继续"), Look::filled, CreditChoice::proceed}}
                                  : QList<Spec>{{QStringLiteral("我知道了"), Look::plain, CreditChoice::dismissed},
                                                {QStringLiteral("去充值"), Look::filled, CreditChoice::recharge}};
    auto *row = new QHBoxLayout();
    row->setSpacing(8);
    // The leading stretch pushes the buttons to the right edge.
    row->addStretch(1);
    for (const Spec &spec : specs) {
        auto *b = new StyledButton(ScenarioPalette::gateButton(spec.look), spec.label, panel);
        // The lambda captures the choice by value, so each button keeps its own choice after the
        // loop moves on.
        const CreditChoice choice = spec.choice;
        connect(b, &QAbstractButton::clicked, this, [this, choice] { choose(choice); });
        row->addWidget(b);
        // buttons_ is filled in the same left-to-right order as the layout.
        buttons_ << b;
    }
    col->addLayout(row);
    // The dialog is opened only after the box is fully laid out.
    open();
}

CreditGateDialog::~CreditGateDialog() {
    // Nobody waits for ever on a dialog that went without an answer.
    if (!isAnswered()) Q_EMIT finished(CreditChoice::dismissed);
}

QString CreditGateDialog::title() const {
    return kind_ == Kind::lowCredit ? QStringLiteral("积分余额不足") : QStringLiteral("积分不足");
}

// A linear search by button text that returns the first match, or nullptr when no button has that
// label.
QAbstractButton *CreditGateDialog::button(const QString &label) const {
    for (QAbstractButton *b : buttons_) {
        if (b->text() == label) return b;
    }
    return nullptr;
}

QList<CreditGateDialog *> CreditGateDialog::shownIn(QWidget *window) {
    return OverlayDialog::shownIn<CreditGateDialog>(window);
}

void CreditGateDialog::choose(CreditChoice choice) {
    if (answer(int(choice))) Q_EMIT finished(choice);
}
