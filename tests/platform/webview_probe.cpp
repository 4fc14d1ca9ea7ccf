// The web library's side of WebViewProbe: plain forwards to the provider and the engine's classes.
#include "webview_probe.h"

#include "platform/web_view_environment.h"

#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace {

using Provider = WebViewEnvironmentProvider;

// Returns null both for a null object and for any object that is not a QWebEngineProfile, so every
// caller below has to cope with a null result.
QWebEngineProfile *asProfile(QObject *object) {
    return qobject_cast<QWebEngineProfile *>(object);
}

class Probe final : public WebViewProbe {
public:
    // Awaits the provider's profile and hands it back as a plain QObject, so the suite gets the
    // profile without naming a web-engine type.
    QCoro::Task<QObject *> get() override {
        QWebEngineProfile *profile = co_await Provider::get();
        co_return profile;
    }
    QObject *current() override { return Provider::current(); }
    QString profileFolder() override { return Provider::profileFolder(); }
    void setCreator(Creator creator) override {
        // Wraps the suite's creator, which yields a QObject, into the profile-yielding form the
        // provider takes; if the creator makes something that is not a profile, the provider
        // receives null.
        Provider::setCreatorForTests([creator](const QString &folder) -> QCoro::Task<QWebEngineProfile *> {
            QObject *made = co_await creator(folder);
            co_return asProfile(made);
        });
    }
    Creator defaultCreator() override {
        return [](const QString &folder) -> QCoro::Task<QObject *> {
            QWebEngineProfile *made = co_await Provider::defaultCreator()(folder);
            co_return made;
        };
    }
    void setWait(std::chrono::milliseconds step, int maxSteps) override { Provider::setWaitForTests(step, maxSteps); }
    void reset() override { Provider::resetForTests(); }

    // A null or non-profile object describes as the default Profile: empty paths and offTheRecord
    // true.
    Profile describe(QObject *object) override {
        QWebEngineProfile *profile = asProfile(object);
        if (!profile) return {};
        return {profile->persistentStoragePath(), profile->cachePath(), profile->isOffTheRecord()};
    }

    QWidget *newView(QObject *profile, QObject **page) override {
        // The page is made a child of the view, so deleting the view also deletes the page; `page`
        // must point at storage the caller can write to.
        auto *view = new QWebEngineView();
        auto *made = new QWebEnginePage(asProfile(profile), view);
        view->setPage(made);
        *page = made;
        return view;
    }
    void setHtml(QObject *page, const QString &html) override {
        if (auto *p = qobject_cast<QWebEnginePage *>(page)) p->setHtml(html);
    }
    QObject *profileOf(QObject *page) override {
        auto *p = qobject_cast<QWebEnginePage *>(page);
        return p ? p->profile() : nullptr;
    }
};

}  // namespace

// An unmangled, exported entry point of the WebViewProbeEntry type, which the suite can look up by
// name once the library is loaded; the function-local static gives every caller the same probe for
// the life of the process.
extern "C" Q_DECL_EXPORT WebViewProbe *mirel_webview_probe() {
    static Probe probe;
    return &probe;
}
