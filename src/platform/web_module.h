#pragma once

#include <QCoro/QCoroTask>
#include <QUrl>
#include <functional>

class QWidget;

// The embedded browser lives in a library of its own (mirelweb), loaded the first time a web view
// is needed: the web engine costs tens of megabytes the moment it is loaded, so a session that
// never opens one never pays for it.
class WebModule {
public:
    struct WeChatDialogArgs {
        QWidget *owner = nullptr;  // the view that opens it: the dialog lies over its window and goes with it
        QUrl authUrl;
        std::function<bool(const QUrl &url, bool mainFrame)> isResult;  // a navigation to intercept
        std::function<void(const QUrl &url)> onResult;                  // the result page was reached
        std::function<void()> onClosed;                                 // closed without a result
    };

    virtual ~WebModule() = default;
    // Opens the WeChat sign-in dialog in the shared browser environment (the default one when that
    // cannot be made); the dialog deletes itself when it closes.
    virtual QCoro::Task<QWidget *> openWeChatDialog(WeChatDialogArgs args) = 0;

    // The module, loaded on the first call; null (with one WARN) when it cannot be loaded.
    static WebModule *instance();
    static void setForTests(WebModule *module);
};

// The library's entry point.
extern "C" using MirelWebModuleEntry = WebModule * ();
