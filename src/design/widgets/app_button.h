#pragma once

#include "design/tokens/app_button_style.h"

#include <QAbstractButton>
#include <functional>

class BoxShadowEffect;
class QVariantAnimation;

// The primary button: the brand gradient with its glows while enabled, the grey high surface when
// not. It is enabled when it is not loading and has an onPressed; a loading button shows a spinner
// in place of its icon and label and ignores taps.
class AppButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit AppButton(const QString &label, std::function<void()> onPressed = {}, QWidget *parent = nullptr);

    QString label() const { return text(); }
    void setLabel(const QString &label);
    void setOnPressed(std::function<void()> onPressed);  // empty: no callback, the button is grey
    bool isLoading() const { return loading_; }
    void setLoading(bool loading);
    QString iconGlyph() const { return glyph_; }
    void setIconGlyph(const QString &glyph);  // empty: no icon

    // Enabled in the design's sense: not loading and with an onPressed.
    bool isActive() const { return !loading_ && onPressed_; }

    static constexpr int kMinHeight = AppButtonStyle::kMinHeight;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    AppButtonStyle style() const;

    std::function<void()> onPressed_;
    bool loading_ = false;
    QString glyph_;
    BoxShadowEffect *glow_ = nullptr;
    QVariantAnimation *spin_ = nullptr;
};
