#pragma once

// The small modal dialogs of the settings dialog and the MCP manager (API key, key help, password
// form): on the dialog frame, a card in the window's middle holding a title, a body and a row of
// buttons. A tap outside the card, or Escape, closes it, as does close() and the going of the
// view that opened it (closeWith).

#include "design/widgets/overlay_dialog.h"

#include <QPointer>

class QHBoxLayout;
class QVBoxLayout;
class StyledText;

class ModalCard : public OverlayDialog {
    Q_OBJECT
public:
    // `contentWidth` is the body's width; the card adds its padding (narrower windows shrink it).
    ModalCard(QWidget *window, const QString &title, int contentWidth, const QString &titleGlyph = {});

    // Hides the dialog and deletes it later; emits closed once.
    void close();
    bool isClosed() const { return isAnswered(); }

    QWidget *card() const { return box(); }
    QVBoxLayout *bodyLayout() const { return body_; }
    QHBoxLayout *buttonsLayout() const { return buttons_; }
    QString title() const;
    void setTitle(const QString &title);

    static constexpr int kPadding = 24, kRadius = 14, kMargin = 16;

Q_SIGNALS:
    void closed();

protected:
    void dismiss() override { close(); }

private:
    StyledText *title_;
    QVBoxLayout *body_;
    QHBoxLayout *buttons_;
};
