/*
 * Builds a labelled text input from a label above a custom-painted box. The box holds a frameless,
 * transparent QLineEdit and an optional trailing widget. The box watches the line edit through an
 * event filter and repaints its border whenever the edit gains or loses focus. Clicks on the box's
 * padding move the focus into the edit. The password() factory adds a checkable eye button as the
 * trailing widget, and its toggled signal drives setObscure().
 */
#include "design/widgets/app_input.h"

#include "design/theme/app_theme.h"
#include "design/tokens/app_colors.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/button_styles.h"
#include "design/widgets/styled_button.h"
#include "design/widgets/styled_text.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// The filled field: input fill, a hairline in the divider colour, and a 1.5 px brand-blue border
// while the text has the focus.
class AppInputFieldBox : public QWidget {
public:
    explicit AppInputFieldBox(QWidget *parent) : QWidget(parent) {}
    QLineEdit *edit = nullptr;

protected:
    // Installed on the line edit by the AppInput constructor, which also sets edit. Returning the
    // base result lets every event continue to the edit.
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) update();
        return QWidget::eventFilter(watched, event);
    }
    // Clicks on the padding, or on the spacing beside the edit, still put the caret in the field.
    void mousePressEvent(QMouseEvent *) override {
        if (edit) edit->setFocus(Qt::MouseFocusReason);
    }
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppTheme &theme = AppTheme::of(this);
        const bool focused = edit && edit->hasFocus();
        // The border is 1 px, or inputFocusBorder while focused. The box is inset by half of that
        // width so the stroke stays inside the widget; 1.5 gives a 0.75 px inset.
        const qreal bw = focused ? AppTheme::inputFocusBorder : 1.0;
        const QRectF box = QRectF(rect()).adjusted(bw / 2, bw / 2, -bw / 2, -bw / 2);
        QPainterPath path;
        path.addRoundedRect(box, AppTheme::inputRadius, AppTheme::inputRadius);
        painter.fillPath(path, theme.inputFill);
        painter.setPen(QPen(focused ? theme.primary : theme.divider, bw));
        painter.drawPath(path);
    }
};

}  // namespace

// The eye starts with no parent, and the constructor reparents it into the box. Checked means
// shown, so the field starts obscured while the eye starts unchecked, and each toggle sets obscure
// to the opposite of the checked state.
AppInput *AppInput::password(const QString &label, const QString &hint, QWidget *parent) {
    // Crossed out while the text is hidden, open while it shows.
    auto *eye = new StyledButton(ButtonStyles::passwordEye(), nullptr);
    eye->setCheckable(true);
    eye->setToolTip(QStringLiteral("显示/隐藏密码"));
    auto *input = new AppInput(label, hint, true, eye, std::nullopt, parent);
    input->field_->setContextMenuPolicy(Qt::NoContextMenu);  // no copying the password out
    connect(eye, &QAbstractButton::toggled, input, [input](bool shown) { input->setObscure(!shown); });
    return input;
}

AppInput::AppInput(const QString &label, const QString &hint, bool obscure, QWidget *trailing,
                   std::optional<SizeLimits> trailingLimits, QWidget *parent)
    : QWidget(parent), trailing_(trailing) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kLabelGap);
    label_ =
        new StyledText(label, AppFonts::ui(kLabelSize, AppFonts::kMedium), tokenOf(AppColors::textSecondary), this);
    column->addWidget(label_);

    auto *box = new AppInputFieldBox(this);
    box_ = box;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(AppTheme::inputPaddingH, AppTheme::inputPaddingV, AppTheme::inputPaddingH,
                            AppTheme::inputPaddingV);
    row->setSpacing(8);
    field_ = new QLineEdit(box);
    field_->setObjectName(QStringLiteral("appInputField"));
    field_->setFrame(false);
    field_->setFont(AppFonts::ui(kTextSize));
    field_->setPlaceholderText(hint);
    // The box draws the fill and the border; the line edit only holds the text.
    field_->setStyleSheet(
        QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0px; font-size: 14px;"
                       " lineedit-password-character: 8226; }"));
    // The box becomes the edit's event filter, and edit is set so eventFilter can recognise it.
    field_->installEventFilter(box);
    box->edit = field_;
    row->addWidget(field_, 1);
    // The trailing widget is moved into the box. Size limits are applied only when they are given,
    // and a limit that is absent leaves the widget's own sizes as they are.
    if (trailing_) {
        trailing_->setParent(box);
        if (trailingLimits) {
            trailing_->setMinimumSize(trailingLimits->minimum);
            trailing_->setMaximumSize(trailingLimits->maximum);
        }
        row->addWidget(trailing_, 0, Qt::AlignVCenter);
    }
    column->addWidget(box_);
    // Called last, once field_ exists. Only the echo mode changes, while the text stays the same.
    setObscure(obscure);
}

QString AppInput::text() const {
    return field_->text();
}
void AppInput::setText(const QString &text) {
    field_->setText(text);
}

void AppInput::setObscure(bool obscure) {
    field_->setEchoMode(obscure ? QLineEdit::Password : QLineEdit::Normal);
}
