// The web view library's side of WebModule (built into mirelweb, not the core).
#include "features/auth/wechat_login_dialog.h"
#include "platform/web_module.h"
#include "platform/web_view_environment.h"

#include <QPointer>

namespace {

class WebModuleImpl final : public WebModule {
public:
    QCoro::Task<QWidget *> openWeChatDialog(WeChatDialogArgs args) override {
        // Held weakly across the await: the owner may be deleted while the environment is made,
        // and then no dialog opens and null comes back.
        QPointer<QWidget> owner(args.owner);
        QWebEngineProfile *profile = co_await WebViewEnvironmentProvider::get();
        if (!owner) co_return nullptr;
        // The profile is null when the environment could not be made; the dialog lies over the
        // owner's top-level window.
        auto *dialog = new WeChatLoginDialog(owner->window(), args.authUrl, profile, std::move(args.isResult));
        dialog->closeWith(owner);
        // Each callback is moved into a lambda whose context object is the dialog, so the
        // connection ends with the dialog; an empty callback is skipped.
        QObject::connect(dialog, &WeChatLoginDialog::resultReached, dialog,
                         [cb = std::move(args.onResult)](const QUrl &url) {
                             if (cb) cb(url);
                         });
        QObject::connect(dialog, &WeChatLoginDialog::closed, dialog, [cb = std::move(args.onClosed)] {
            if (cb) cb();
        });
        co_return dialog;
    }
};

}  // namespace

extern "C" Q_DECL_EXPORT WebModule *mirel_web_module() {
    // A function-local static, so every call returns the same module.
    static WebModuleImpl module;
    return &module;
}
