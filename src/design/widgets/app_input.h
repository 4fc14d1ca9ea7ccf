#pragma once

#include <QSize>
#include <QWidget>
#include <optional>

class QLineEdit;
class StyledText;

// A labelled single-line input: the label, 6 px, and a filled field with the hint, an optional
// trailing view and the typed text. The field's QLineEdit is the text controller.
class AppInput : public QWidget {
    Q_OBJECT
public:
    struct SizeLimits {
        QSize minimum;
        QSize maximum;
    };

    AppInput(const QString &label, const QString &hint, bool obscure = false, QWidget *trailing = nullptr,
             std::optional<SizeLimits> trailingLimits = std::nullopt, QWidget *parent = nullptr);

    // The one password field of the client: the text hidden as "•" and an eye at its end (the
    // trailing view) that shows or hides it; the label stays above however the field is filled.
    static AppInput *password(const QString &label, const QString &hint, QWidget *parent = nullptr);

    QLineEdit *field() const { return field_; }
    QString text() const;
    void setText(const QString &text);
    QWidget *trailing() const { return trailing_; }
    StyledText *labelView() const { return label_; }
    QWidget *fieldBox() const { return box_; }
    void setObscure(bool obscure);

    static constexpr qreal kLabelSize = 13, kTextSize = 14;
    static constexpr int kLabelGap = 6;
    static inline const QChar kObscureChar = QChar(0x2022);

private:
    StyledText *label_;
    QWidget *box_;
    QLineEdit *field_;
    QWidget *trailing_;
};
