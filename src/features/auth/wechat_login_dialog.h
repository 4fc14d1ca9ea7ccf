#pragma once

#include "design/widgets/overlay_dialog.h"

#include <QUrl>
#include <QWidget>
#include <functional>

class QAbstractButton;
class QVBoxLayout;
class QWebEngineProfile;

// The modal WeChat QR dialog over the whole window: header, the embedded browser and a footer. A
// tap beside it closes nothing. Every navigation of the browser is offered to `isResult` first; a
// result page is never loaded: the dialog reports it and closes.
class WeChatLoginDialog : public OverlayDialog {
    Q_OBJECT
public:
    static inline const QByteArray kUserAgent =
        "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 "
        "Safari/537.36";

    // profile: the shared environment, or null for the default one.
    WeChatLoginDialog(QWidget *window, const QUrl &authUrl, QWebEngineProfile *profile,
                      std::function<bool(const QUrl &url, bool mainFrame)> isResult);
    // Closes without a result (the close button).
    void dismiss() override;

Q_SIGNALS:
    void resultReached(const QUrl &url);
    void closed();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QAbstractButton *addHeader(QVBoxLayout *column);
    QWidget *buildBrowser(const QUrl &authUrl, QWebEngineProfile *profile,
                          std::function<bool(const QUrl &url, bool mainFrame)> isResult);
    void addFooter(QVBoxLayout *column);

    QWidget *browser_ = nullptr;
    bool done_ = false;
};
