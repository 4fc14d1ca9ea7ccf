#pragma once

// What the two binding dialogs (e-mail, Feishu webhook) share: over a layer black at 54 % that
// takes every tap, a card 440 wide and at most 560 high in its middle (radius 18, shadow) with a
// header (accent bar, icon, title, close cross), a scrolling body and a footer row. Neither a tap
// on the layer nor one on the card closes it: only the dialog's buttons, and Escape, which is the
// close cross.

#include "design/widgets/overlay_dialog.h"

#include <QString>

class QAbstractButton;
class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;
class StyledText;

class BindDialog : public OverlayDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 440, kMaxHeight = 560, kRadius = 18, kMargin = 16;

    // `icon` is an emoji drawn as text, or a glyph of the icon font when `iconIsGlyph`.
    BindDialog(QWidget *window, const QString &icon, bool iconIsGlyph, const QString &title);

    void setTitle(const QString &title);
    QString title() const;
    QWidget *card() const { return box(); }
    QWidget *bodyContent() const { return content_; }
    QVBoxLayout *bodyLayout() const { return body_; }
    QHBoxLayout *footerLayout() const { return footer_; }
    QAbstractButton *closeButton() const { return close_; }
    QScrollArea *scrollArea() const { return scroll_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void cancel() override;
    int boxHeightFor(int boxWidth, int room) override;

private:
    QWidget *header_;
    StyledText *title_;
    QAbstractButton *close_;
    QScrollArea *scroll_;
    QWidget *content_;
    QVBoxLayout *body_;
    QWidget *footerBar_;
    QHBoxLayout *footer_;
};
