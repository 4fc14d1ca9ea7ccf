/*
 * Asks which format a task report is exported in, in a dialog laid over the whole window. ask()
 * builds the dialog on the context's top-level window and waits for its answer code. The two
 * FormatOption buttons answer 1 for PDF and 2 for MD, and every other code gives no format. Each
 * option paints its own hover fill, icon and two text lines from FormatOptionStyle, which is
 * looked up for the widget's brightness at each paint and size query.
 */
#include "features/tasks/task_export_dialog.h"

#include "design/theme/app_theme.h"
#include "design/tokens/app_colors.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/task_palette.h"
#include "design/widgets/styled_text.h"
#include "utils/dialog_answer.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr char16_t kPdfGlyph = 0xe415;  // picture_as_pdf
constexpr char16_t kMdGlyph = 0xe86f;   // code

// One choice: an icon and two lines, lit under the pointer (TaskPalette::FormatOptionStyle).
class FormatOption : public QAbstractButton {
public:
    FormatOption(char16_t glyph, const QString &title, const QString &hint, QWidget *parent)
        : QAbstractButton(parent), glyph_(glyph), hint_(hint) {
        setText(title);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
    }
    QSize sizeHint() const override {
        const auto s = TaskPalette::FormatOptionStyle::of(AppTheme::brightnessOf(this));
        return {s.width, s.height};
    }
    QString hint() const { return hint_; }

protected:
    // The hover fill shows while the pointer is over the option or while it is held down. The icon
    // sits in its own column, and the title and hint share the text column between textLeft and
    // width minus textRight.
    void paintEvent(QPaintEvent *) override {
        const auto s = TaskPalette::FormatOptionStyle::of(AppTheme::brightnessOf(this));
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse() || isDown()) {
            p.setPen(Qt::NoPen);
            p.setBrush(s.hover);
            p.drawRoundedRect(QRectF(rect()), s.radius, s.radius);
        }
        p.setPen(s.icon);
        p.setFont(AppFonts::icons(s.iconSize));
        p.drawText(QRect(s.iconLeft, 0, s.iconWidth, height()), Qt::AlignCenter, QString(QChar(glyph_)));
        const int textWidth = width() - s.textLeft - s.textRight;
        p.setPen(s.title);
        p.setFont(AppFonts::ui(s.titleSize, s.titleWeight));
        p.drawText(QRect(s.textLeft, s.titleTop, textWidth, s.titleHeight), Qt::AlignLeft | Qt::AlignVCenter, text());
        p.setPen(s.hint);
        p.setFont(AppFonts::ui(s.hintSize));
        p.drawText(QRect(s.textLeft, s.hintTop, textWidth, s.hintHeight), Qt::AlignLeft | Qt::AlignVCenter, hint_);
    }
    // These repaint on entry and exit so that the hover fill, which paintEvent reads from
    // underMouse(), follows the pointer.
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }

private:
    char16_t glyph_;
    QString hint_;
};

}  // namespace

QCoro::Task<std::optional<ReportFormat>> TaskExportFormatDialog::ask(QPointer<QWidget> context) {
    // A context that is already destroyed gives no format, and nothing is opened.
    if (!context) co_return std::nullopt;
    // The dialog is parented to the context's top-level window so that its dim layer covers all of
    // it.
    auto *dialog = new TaskExportFormatDialog(context->window());
    const int code = co_await awaitAnswer(context, dialog);
    if (code == 1) co_return ReportFormat::pdf;
    if (code == 2) co_return ReportFormat::md;
    // Any other code, such as 0 from a tap outside or Escape, means no choice was made.
    co_return std::nullopt;
}

TaskExportFormatDialog::TaskExportFormatDialog(QWidget *window) : OverlayDialog(window, taskDialogFrame(kWidth)) {
    setObjectName(QStringLiteral("TaskExportFormatDialog"));
    auto *col = new QVBoxLayout(box());
    col->setContentsMargins(16, 20, 16, 14);
    col->setSpacing(4);
    auto *title =
        new StyledText(QStringLiteral("选择导出格式"), AppFonts::ui(AppFonts::Size::subtitle, AppFonts::kSemiBold),
                       tokenOf(&AppColors::textPrimary), box());
    auto *titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(8, 0, 8, 0);
    titleRow->addWidget(title);
    col->addLayout(titleRow);
    col->addSpacing(8);
    pdf_ = new FormatOption(kPdfGlyph, QStringLiteral("PDF"), QStringLiteral("适合打印和分享"), box());
    md_ = new FormatOption(kMdGlyph, QStringLiteral("MD"), QStringLiteral("适合编辑和查看源文"), box());
    col->addWidget(pdf_);
    col->addWidget(md_);
    // 1 and 2 are the codes that ask() maps to PDF and MD.
    connect(pdf_, &QAbstractButton::clicked, this, [this] { answer(1); });
    connect(md_, &QAbstractButton::clicked, this, [this] { answer(2); });
    // The dialog is shown from the constructor, so it is visible as soon as it is built and ask()
    // only waits for its code.
    open();
}
