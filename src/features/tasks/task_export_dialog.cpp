#include "features/tasks/task_export_dialog.h"

#include "design/theme/app_theme.h"
#include "design/tokens/app_colors.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/task_overlay_palette.h"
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

// One choice: an icon and two lines, lit under the pointer.
class FormatOption : public QAbstractButton {
public:
    FormatOption(char16_t glyph, const QString &title, const QString &hint, QWidget *parent)
        : QAbstractButton(parent), glyph_(glyph), hint_(hint) {
        setText(title);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
    }
    QSize sizeHint() const override { return {kWidth, 60}; }
    QString hint() const { return hint_; }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const Brightness b = AppTheme::brightnessOf(this);
        if (underMouse() || isDown()) {
            p.setPen(Qt::NoPen);
            p.setBrush(TaskOverlayPalette::optionHover(b));
            p.drawRoundedRect(QRectF(rect()), 10, 10);
        }
        p.setPen(TaskPalette::running());
        p.setFont(AppFonts::icons(26));
        p.drawText(QRect(12, 0, 32, height()), Qt::AlignCenter, QString(QChar(glyph_)));
        p.setPen(AppColors::textPrimary(b));
        p.setFont(AppFonts::ui(AppFonts::Size::body, AppFonts::kMedium));
        p.drawText(QRect(56, 10, width() - 64, 20), Qt::AlignLeft | Qt::AlignVCenter, text());
        p.setPen(AppColors::textTertiary(b));
        p.setFont(AppFonts::ui(AppFonts::Size::caption));
        p.drawText(QRect(56, 31, width() - 64, 18), Qt::AlignLeft | Qt::AlignVCenter, hint_);
    }
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }

private:
    static constexpr int kWidth = 280;
    char16_t glyph_;
    QString hint_;
};

}  // namespace

QCoro::Task<std::optional<ReportFormat>> TaskExportFormatDialog::ask(QPointer<QWidget> context) {
    if (!context) co_return std::nullopt;
    auto *dialog = new TaskExportFormatDialog(context->window());
    const int code = co_await awaitAnswer(context, dialog);
    if (code == 1) co_return ReportFormat::pdf;
    if (code == 2) co_return ReportFormat::md;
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
    connect(pdf_, &QAbstractButton::clicked, this, [this] { answer(1); });
    connect(md_, &QAbstractButton::clicked, this, [this] { answer(2); });
    open();
}
