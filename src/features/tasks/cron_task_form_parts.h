#pragma once

// The pieces of the cron-task form: the field frame, the button-like field boxes, the themed
// drop-down and choice marks, the stock chips and their box, and the submit button.

#include "design/tokens/app_fonts.h"
#include "design/widgets/color_token.h"
#include "design/widgets/styled_text.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QVBoxLayout>
#include <QWidget>
#include <optional>

class TaskMiniButton;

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

// A box that looks like a field and acts like a button (stocks, time, dates).
class TaskFieldBox : public QAbstractButton {
    Q_OBJECT
public:
    TaskFieldBox(char16_t glyph, const QString &placeholder, QWidget *parent = nullptr);
    void setValue(const QString &value);  // empty: the placeholder
    QString value() const { return value_; }
    void setTrailing(QWidget *trailing);  // kept at the right end, inside the box
    QSize sizeHint() const override { return {200, kHeight}; }
    static constexpr int kHeight = 46;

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

// A radio choice (round) or a check box drawn from the tokens: the mark, then the label.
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

// A chosen stock: its name and a small cross.
class CronStockChip : public QWidget {
    Q_OBJECT
public:
    CronStockChip(const QString &label, QWidget *parent = nullptr);
    TaskMiniButton *removeButton() const { return remove_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TaskMiniButton *remove_;
};

// The stock box: the chips in `content()`, or the placeholder "点击选择自选股".
class CronStockBox : public QAbstractButton {
    Q_OBJECT
public:
    explicit CronStockBox(QWidget *parent = nullptr);
    QWidget *content() const { return content_; }
    void setEmpty(bool empty);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // As high as the rows its chips wrap onto at that width.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *content_;
    QVBoxLayout *flow_;
    bool empty_ = true;
};
