#pragma once

// The fields of the cron-task form: the field frame, the button-like field boxes, the themed
// drop-down and the choice marks.

#include "design/tokens/app_fonts.h"
#include "design/tokens/task_palette.h"
#include "design/widgets/color_token.h"
#include "design/widgets/styled_text.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QWidget>
#include <optional>

// A text of the form in the interface font.
StyledText *taskFormText(const QString &t, qreal size, ColorToken color, QWidget *parent,
                         int weight = AppFonts::kRegular);

// The frame of one field: the label, a red " *", the message in red, and the field below.
class TaskFormField : public QWidget {
    Q_OBJECT
public:
    TaskFormField(const QString &label, QWidget *child, QWidget *parent = nullptr);
    void setError(const std::optional<QString> &error);
    QString errorText() const;
    QWidget *child() const { return child_; }

private:
    StyledText *error_;
    QWidget *child_;
};

// A box that looks like a field and acts like a button (stocks, time, dates), drawn from
// TaskPalette::FieldBoxStyle.
class TaskFieldBox : public QAbstractButton {
    Q_OBJECT
public:
    TaskFieldBox(char16_t glyph, const QString &placeholder, QWidget *parent = nullptr);
    void setValue(const QString &value);  // empty: the placeholder
    QString value() const { return value_; }
    void setTrailing(QWidget *trailing);  // kept at the right end, inside the box
    QSize sizeHint() const override;
    static constexpr int kHeight = TaskPalette::kFieldHeight;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    char16_t glyph_;
    QString placeholder_, value_;
    QWidget *trailing_ = nullptr;
};

// A drop-down in the field look with the theme's chevron in place of the platform's arrow.
class TaskComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TaskComboBox(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A radio choice (round) or a check box drawn from TaskPalette::ChoiceMarkStyle: the mark, then
// the label.
class TaskChoiceMark : public QAbstractButton {
    Q_OBJECT
public:
    TaskChoiceMark(const QString &label, bool round, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool round_;
};
