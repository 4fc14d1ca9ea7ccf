#pragma once

// The frame of the two binding dialogs (e-mail, Feishu webhook): a layer over the whole window,
// black at 54 %, that takes every tap, and a card 440 wide and at most 560 high in its middle
// (radius 18, shadow) with a header (accent bar, icon, title, close cross), a scrolling body and a
// footer row. Neither a tap on the layer nor one on the card closes it: only the dialog's buttons.

#include "design/widgets/window_overlay.h"

#include <QString>

class QAbstractButton;
class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;
class StyledText;

class BindDialogFrame : public WindowOverlay {
    Q_OBJECT
public:
    static constexpr int kWidth = 440, kMaxHeight = 560, kRadius = 18, kMargin = 16;

    // `icon` is an emoji drawn as text, or a glyph of the icon font when `iconIsGlyph`.
    BindDialogFrame(QWidget *window, const QString &icon, bool iconIsGlyph, const QString &title);

    // Shows the dialog over the window and takes the keyboard focus.
    void open();

    void setTitle(const QString &title);
    QString title() const;
    QWidget *card() const { return card_; }
    QWidget *bodyContent() const { return content_; }
    QVBoxLayout *bodyLayout() const { return body_; }
    QHBoxLayout *footerLayout() const { return footer_; }
    QAbstractButton *closeButton() const { return close_; }
    QScrollArea *scrollArea() const { return scroll_; }

    // Lays the card out again after its content changed size.
    void relayout();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *card_;
    QWidget *header_;
    StyledText *title_;
    QAbstractButton *close_;
    QScrollArea *scroll_;
    QWidget *content_;
    QVBoxLayout *body_;
    QWidget *footerBar_;
    QHBoxLayout *footer_;
};
