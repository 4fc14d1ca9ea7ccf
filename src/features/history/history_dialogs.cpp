#include "features/history/history_dialogs.h"

#include "design/theme/app_theme.h"
#include "design/tokens/app_colors.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/app_icons.h"
#include "design/tokens/history_palette.h"
#include "design/widgets/styled_text.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

using HistoryDialogsStyle = HistoryPalette::HistoryPageStyle;

class SheetEntry : public QAbstractButton {
public:
    SheetEntry(const QString &glyph, const QString &label, int tone, QWidget *parent)
        : QAbstractButton(parent), glyph_(glyph), tone_(tone) {
        setText(label);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_Hover);
        setFixedHeight(52);
    }
    enum { plain, accent, danger };

protected:
    void paintEvent(QPaintEvent *) override {
        const HistoryDialogsStyle style = HistoryDialogsStyle::of(AppTheme::brightnessOf(this));
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (underMouse()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(AppColors::surfaceHover(this));
            painter.drawRoundedRect(QRectF(rect()).adjusted(8, 2, -8, -2), 10, 10);
        }
        painter.setFont(AppFonts::icons(20));
        painter.setPen(tone_ == danger ? style.danger : tone_ == accent ? style.accent : style.sheetIcon);
        painter.drawText(QRect(24, 0, 24, height()), Qt::AlignCenter, glyph_);
        painter.setFont(AppFonts::ui(15));
        painter.setPen(tone_ == danger ? style.danger : style.sheetText);
        painter.drawText(QRect(64, 0, width() - 80, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }

private:
    QString glyph_;
    int tone_;
};

class SheetBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override {
        const HistoryDialogsStyle style = HistoryDialogsStyle::of(AppTheme::brightnessOf(this));
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        const QRectF r = QRectF(rect());
        path.addRoundedRect(r.adjusted(0, 0, 0, 20), 20, 20);  // rounded at the top only
        painter.setClipRect(r);
        painter.fillPath(path, style.sheetFill);
        painter.setPen(Qt::NoPen);
        painter.setBrush(style.sheetHandle);
        painter.drawRoundedRect(QRectF(width() / 2.0 - 18, 10, 36, 4), 2, 2);
    }
};

// The dialog's buttons: "取消" on the hover fill, "确定" in blue.
class DialogButton : public QAbstractButton {
public:
    DialogButton(const QString &text, bool primary, QWidget *parent) : QAbstractButton(parent), primary_(primary) {
        setText(text);
        setCursor(Qt::PointingHandCursor);
        setFont(AppFonts::ui(13, primary ? AppFonts::kSemiBold : AppFonts::kMedium));
        setAttribute(Qt::WA_Hover);
    }
    QSize sizeHint() const override { return {QFontMetrics(font()).horizontalAdvance(text()) + 36, 36}; }

protected:
    void paintEvent(QPaintEvent *) override {
        const HistoryDialogsStyle style = HistoryDialogsStyle::of(AppTheme::brightnessOf(this));
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (primary_ || underMouse()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(primary_ ? style.button : AppColors::surfaceHover(this));
            painter.drawRoundedRect(QRectF(rect()), 10, 10);
        }
        painter.setFont(font());
        painter.setPen(primary_ ? style.onButton : AppColors::textSecondary(this));
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }

private:
    bool primary_;
};

// The field's box: fill and border, blue while focused.
class HistoryDialogsFieldBox : public QWidget {
public:
    HistoryDialogsFieldBox(QLineEdit *field, QWidget *parent) : QWidget(parent), field_(field) {
        field->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) update();
        return QWidget::eventFilter(watched, event);
    }
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool focused = field_->hasFocus();
        painter.setPen(QPen(focused ? AppColors::brandBlue() : AppColors::borderSubtle(this), focused ? 1.5 : 1));
        painter.setBrush(AppTheme::of(this).inputFill);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 10, 10);
    }

private:
    QLineEdit *field_;
};

}  // namespace

// ---- action sheet ----

HistoryActionSheet::HistoryActionSheet(QWidget *window, bool pinned) : WindowOverlay(window) {
    setObjectName(QStringLiteral("HistoryActionSheet"));
    sheet_ = new SheetBox(this);
    auto *col = new QVBoxLayout(sheet_);
    col->setContentsMargins(0, 24, 0, 16);
    col->setSpacing(0);
    entries_ << new SheetEntry(AppIcons::glyph(58286), QStringLiteral("重命名"), SheetEntry::plain, sheet_)
             << new SheetEntry(AppIcons::glyph(58338, pinned),
                               pinned ? QStringLiteral("取消置顶") : QStringLiteral("置顶对话"), SheetEntry::accent,
                               sheet_)
             << new SheetEntry(AppIcons::glyph(58534), QStringLiteral("删除对话"), SheetEntry::danger, sheet_);
    const Action actions[] = {Action::rename, Action::togglePin, Action::remove};
    for (int i = 0; i < entries_.size(); ++i) {
        col->addWidget(entries_[i]);
        const Action action = actions[i];
        connect(entries_[i], &QAbstractButton::clicked, this, [this, action] {
            close();
            Q_EMIT chosen(action);
        });
    }
    present();
}

QAbstractButton *HistoryActionSheet::entry(Action action) const {
    return entries_.value(int(action));
}

void HistoryActionSheet::close() {
    hide();
    deleteLater();
}

void HistoryActionSheet::resizeEvent(QResizeEvent *) {
    const int width = qMin(640, this->width());
    const int height = sheet_->sizeHint().height();
    sheet_->setGeometry((this->width() - width) / 2, this->height() - height, width, height);
}

void HistoryActionSheet::mousePressEvent(QMouseEvent *event) {
    event->accept();
    if (!sheet_->geometry().contains(event->position().toPoint())) close();
}

void HistoryActionSheet::keyPressEvent(QKeyEvent *event) {
    event->accept();
    if (event->key() == Qt::Key_Escape) close();
}

// ---- rename dialog ----

RenameHistoryDialog::RenameHistoryDialog(QWidget *window, const QString &title) : WindowOverlay(window) {
    setObjectName(QStringLiteral("RenameHistoryDialog"));
    box_ = new QWidget(this);
    auto *col = new QVBoxLayout(box_);
    col->setContentsMargins(24, 22, 24, 18);
    col->setSpacing(16);
    col->addWidget(new StyledText(QStringLiteral("重命名对话"), AppFonts::ui(16, AppFonts::kSemiBold),
                                  tokenOf(AppColors::textPrimary), box_));
    field_ = new QLineEdit(title, box_);
    field_->setFrame(false);
    field_->setFont(AppFonts::ui(14));
    field_->setPlaceholderText(QStringLiteral("请输入新名称"));
    field_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0px; }"));
    auto *fieldBox = new HistoryDialogsFieldBox(field_, box_);
    auto *inner = new QHBoxLayout(fieldBox);
    inner->setContentsMargins(14, 10, 14, 10);
    field_->setParent(fieldBox);  // the box exists only now; it watches the field's focus
    inner->addWidget(field_);
    col->addWidget(fieldBox);
    auto *row = new QHBoxLayout();
    row->setSpacing(8);
    row->addStretch(1);
    cancel_ = new DialogButton(QStringLiteral("取消"), false, box_);
    confirm_ = new DialogButton(QStringLiteral("确定"), true, box_);
    row->addWidget(cancel_);
    row->addWidget(confirm_);
    col->addLayout(row);
    connect(cancel_, &QAbstractButton::clicked, this, [this] { finish(false); });
    connect(confirm_, &QAbstractButton::clicked, this, [this] { finish(true); });
    connect(field_, &QLineEdit::returnPressed, this, [this] { finish(true); });
    present();
    field_->setFocus();
    field_->selectAll();
}

void RenameHistoryDialog::finish(bool accept) {
    if (done_) return;
    done_ = true;
    const QString text = field_->text().trimmed();
    hide();
    deleteLater();
    if (accept)
        Q_EMIT accepted(text);
    else
        Q_EMIT rejected();
}

void RenameHistoryDialog::paintEvent(QPaintEvent *event) {
    WindowOverlay::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(box_->geometry()), 14, 14);
    painter.fillPath(path, AppColors::surface(this));
}

void RenameHistoryDialog::resizeEvent(QResizeEvent *) {
    const int width = qMin(380, this->width() - 48);
    const int height = box_->sizeHint().height();
    box_->setGeometry((this->width() - width) / 2, (this->height() - height) / 2, width, height);
}

void RenameHistoryDialog::mousePressEvent(QMouseEvent *event) {
    event->accept();
    if (!box_->geometry().contains(event->position().toPoint())) finish(false);
}

void RenameHistoryDialog::keyPressEvent(QKeyEvent *event) {
    event->accept();
    if (event->key() == Qt::Key_Escape) finish(false);
}
