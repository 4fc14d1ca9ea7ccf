/*
 * Makes the single QWebEngineProfile of the process on demand and hands it out as a coroutine
 * result. Its state lives in file-scope variables: a weak pointer to the profile, a flag set while
 * a creation is under way, and the creator and wait settings that tests may swap and resetForTests
 * restores. get() returns an existing profile at once, makes one through the creator when none
 * exists, or, when another call is already making it, polls until it appears or the wait runs out.
 */
#include "platform/web_view_environment.h"

#include "utils/app_paths.h"
#include "utils/async.h"
#include "utils/logger.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QWebEngineProfile>
#include <stdexcept>

namespace {
const QString kTag = QStringLiteral("WebViewEnvironmentProvider");

// A QPointer: once the profile is deleted it reads null, and the next get() makes a new one.
QPointer<QWebEngineProfile> environment;
bool creating = false;
std::chrono::milliseconds waitStep = WebViewEnvironmentProvider::kWaitStep;
int maxWaitSteps = WebViewEnvironmentProvider::kMaxWaitSteps;

QCoro::Task<QWebEngineProfile *> createProfile(const QString &folder) {
    // A named profile keeps its data on disk; both of its folders live in the WebView2 folder.
    auto *profile = new QWebEngineProfile(QStringLiteral("WebView2"), QCoreApplication::instance());
    profile->setPersistentStoragePath(folder);
    profile->setCachePath(folder + QStringLiteral("/Cache"));
    co_return profile;
}

WebViewEnvironmentProvider::Creator creator = createProfile;
}  // namespace

QString WebViewEnvironmentProvider::profileFolder() {
    return QDir::toNativeSeparators(AppPaths::supportDir() + QDir::separator() + QStringLiteral("WebView2"));
}

QWebEngineProfile *WebViewEnvironmentProvider::current() {
    return environment.data();
}

QCoro::Task<QWebEngineProfile *> WebViewEnvironmentProvider::get() {
    if (environment) co_return environment.data();
    if (creating) {
        // With the defaults a waiter sleeps at most 50 × 100 ms = 5 s; when the other creation
        // fails or takes longer, this caller gets null.
        for (int step = 0; step < maxWaitSteps && !environment; ++step) co_await sleepMs(waitStep);
        co_return environment.data();
    }
    creating = true;
    try {
        const QString folder = profileFolder();
        // A failed mkpath or a null from the creator lands in the catch, which logs and returns
        // null; creating is cleared on both paths so a later get() tries again.
        if (!QDir().mkpath(folder)) throw std::runtime_error("cannot create " + folder.toStdString());
        QWebEngineProfile *made = co_await creator(folder);
        if (!made) throw std::runtime_error("no environment made");
        environment = made;
        Logger::i(kTag, QStringLiteral("WebView2 环境已创建，UDF=") + folder);
        creating = false;
        co_return made;
    } catch (const std::exception &e) {
        Logger::e(kTag, QStringLiteral("WebView2 环境创建失败，回退默认环境"), errorText(e), Logger::currentStack());
    }
    creating = false;
    co_return nullptr;
}

void WebViewEnvironmentProvider::setCreatorForTests(Creator c) {
    creator = std::move(c);
}
WebViewEnvironmentProvider::Creator WebViewEnvironmentProvider::defaultCreator() {
    return createProfile;
}

void WebViewEnvironmentProvider::setWaitForTests(std::chrono::milliseconds step, int steps) {
    waitStep = step;
    maxWaitSteps = steps;
}

void WebViewEnvironmentProvider::resetForTests() {
    environment = nullptr;
    creating = false;
    creator = createProfile;
    waitStep = kWaitStep;
    maxWaitSteps = kMaxWaitSteps;
}
