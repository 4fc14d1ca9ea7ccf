#pragma once

// What the web-view environment suite reaches inside the web library. The suite cannot link the
// library: the engine would then start before the suite's application object and make its own
// shared OpenGL context, so the suite would pass with the client's broken. It loads the library
// the client's way (WebModule::instance()) and then this probe, which links it and so finds it
// loaded. Profiles and pages are handed over as QObjects; the suite names no web-engine type.

#include <QCoro/QCoroTask>
#include <QString>
#include <chrono>
#include <functional>

class QObject;
class QWidget;

class WebViewProbe {
public:
    virtual ~WebViewProbe() = default;

    // WebViewEnvironmentProvider's calls.
    using Creator = std::function<QCoro::Task<QObject *>(const QString &folder)>;
    virtual QCoro::Task<QObject *> get() = 0;
    virtual QObject *current() = 0;
    virtual QString profileFolder() = 0;
    virtual void setCreator(Creator creator) = 0;
    virtual Creator defaultCreator() = 0;
    virtual void setWait(std::chrono::milliseconds step, int maxSteps) = 0;
    virtual void reset() = 0;

    struct Profile {
        QString storagePath, cachePath;
        bool offTheRecord = true;
    };
    virtual Profile describe(QObject *profile) = 0;

    // A view showing a page of `profile`; the page (a child of the view) emits loadFinished(bool).
    virtual QWidget *newView(QObject *profile, QObject **page) = 0;
    virtual void setHtml(QObject *page, const QString &html) = 0;
    virtual QObject *profileOf(QObject *page) = 0;
};

extern "C" using WebViewProbeEntry = WebViewProbe * ();
