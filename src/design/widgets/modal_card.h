#pragma once

// The small modal dialogs of the settings dialog and the MCP manager (API key, key help, password
// form): a dimmed layer over the whole window with a card in its middle holding a title, a body
// and a row of buttons. A tap outside the card, or Escape, closes it, as does close() and the
// going of the view that opened it (closeWith).

#include "design/widgets/window_overlay.h"

#include <QPointer>

class BaseDialog;
class QHBoxLayout;
class QVBoxLayout;
class StyledText;

// The settings and MCP dialogs close only through their close and footer buttons: taps on the
// dimmed area around the box are taken here and close nothing.
void holdDimTaps(BaseDialog *dialog);

class ModalCard : public WindowOverlay {
    Q_OBJECT
public:
    // `contentWidth` is the body's width; the card adds its padding (narrower windows shrink it).
    ModalCard(QWidget *window, const QString &title, int contentWidth, const QString &titleGlyph = {});

    void open();
    // Hides the dialog and deletes it later; emits closed once.
    void close();
    bool isClosed() const { return closed_; }

    QWidget *card() const { return card_; }
    QVBoxLayout *bodyLayout() const { return body_; }
    QHBoxLayout *buttonsLayout() const { return buttons_; }
    QString title() const;
    void setTitle(const QString &title);
    // Lays the card out again after its content changed size.
    void relayout();

    static constexpr int kPadding = 24, kRadius = 14, kMargin = 16;

    // The shown dialogs of one kind over a window (tests find them here).
    template <class T>
    static QList<T *> shownIn(QWidget *window) {
        QList<T *> out;
        for (T *d : window->findChildren<T *>(Qt::FindDirectChildrenOnly)) {
            if (d->isVisible() && !d->isClosed()) out << d;
        }
        return out;
    }

Q_SIGNALS:
    void closed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void ownerGone() override { close(); }

private:
    int contentWidth_;
    QWidget *card_;
    StyledText *title_;
    QVBoxLayout *body_;
    QHBoxLayout *buttons_;
    bool closed_ = false;
};
