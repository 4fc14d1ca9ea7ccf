#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <chrono>
#include <functional>

// Only a pointer type here: including this header or linking the core starts no web engine.
class QWebEngineProfile;

// The one embedded-browser environment of the process, its storage in the "WebView2" folder of the
// application-support directory. It is made on the first get() only (the web engine is costly),
// lives for the whole process and is shared by every web view. get() gives none when it cannot be
// made; the caller then opens its web view in the default environment.
class WebViewEnvironmentProvider {
public:
    WebViewEnvironmentProvider() = delete;

    static QCoro::Task<QWebEngineProfile *> get();
    static QWebEngineProfile *current();  // the environment if it exists, without making it
    static QString profileFolder();       // <support>/WebView2

    // A caller that finds another one making the environment waits in steps, at most this many.
    static constexpr std::chrono::milliseconds kWaitStep{100};
    static constexpr int kMaxWaitSteps = 50;

    // Tests: the creation step (folder in, environment out) and shrunk waits.
    using Creator = std::function<QCoro::Task<QWebEngineProfile *>(const QString &folder)>;
    static void setCreatorForTests(Creator creator);
    static Creator defaultCreator();
    static void setWaitForTests(std::chrono::milliseconds step, int maxSteps);
    // Forgets the environment (not deleted) and restores the real creator and waits.
    static void resetForTests();
};
