#include "test_env.h"

#include "data/local/local_cache.h"
#include "data/network/dio_client.h"
#include "data/network/settings_store.h"
#include "data/network/token_store.h"
#include "update/update_bootstrap.h"
#include "utils/app_paths.h"
#include "utils/atomic_file.h"
#include "utils/clock.h"
#include "utils/latest_write.h"
#include "utils/logger.h"
#include "utils/resources.h"

#include <QFile>
#include <QTest>

namespace testenv {

TestEnv::TestEnv(bool startServer) : lines_(std::make_shared<QStringList>()) {
    initAppResources();
    AppPaths::setSupportDirForTests(support_.path());
    AtomicFile::setFaultForTests({});
    oldCwd_ = QDir::currentPath();
    QDir::setCurrent(work_.path());
    SettingsStore::resetForTests();
    LocalCache::resetForTests();
    TokenStore::setBackend(makeMemoryBackend());
    TokenStore::resetForTests();
    Clock::setNowForTests({});
    LatestWrite::resetForTests();
    UpdateBootstrap::startupCheckEnabled = false;
    // The observer captures its own copy of the shared pointer, so it never refers back to this
    // object.
    auto lines = lines_;
    observer_ = Logger::addObserver([lines](const QString &line) { lines->append(line); });
    DioClient &client = DioClient::instance();
    client.onUnauthorized = nullptr;
    client.isLoginShown = nullptr;
    run(client.setToken(std::nullopt));
    client.setUserId(std::nullopt);
    if (startServer) {
        server_ = std::make_unique<standin::Server>();
        server_->listenLocal();
        client.setBaseUrl(server_->baseUrl());
    } else {
        client.setBaseUrl(QUrl());
    }
    // Lines logged during set-up are dropped, so a test reads only its own.
    lines_->clear();
}

TestEnv::~TestEnv() {
    Logger::removeObserver(observer_);
    // Every suite is scanned: no log line may ever carry one of the test secrets.
    const QStringList leaked = linesWithSecrets();
    if (!leaked.isEmpty())
        QTest::qFail(qPrintable(QStringLiteral("secret in log: ") + leaked.first()), __FILE__, __LINE__);
    Clock::setNowForTests({});
    AtomicFile::setFaultForTests({});
    QDir::setCurrent(oldCwd_);
    AppPaths::setSupportDirForTests(QString());
}

QStringList TestEnv::linesWithSecrets(const QStringList &extra) const {
    QStringList secrets{kSecretToken, kSecretRefresh, kSecretPassword};
    secrets << extra;
    QStringList out;
    for (const QString &line : std::as_const(*lines_)) {
        for (const QString &s : std::as_const(secrets)) {
            // An empty secret is skipped, since every line contains the empty string.
            if (!s.isEmpty() && line.contains(s)) {
                out << line;
                break;
            }
        }
    }
    return out;
}

void TestEnv::writeSupportFile(const QString &name, const QByteArray &bytes) const {
    QFile f(supportFile(name));
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
}

QByteArray TestEnv::readSupportFile(const QString &name) const {
    QFile f(supportFile(name));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

bool drainPosted() {
    bool reached = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&reached] { reached = true; }, Qt::QueuedConnection);
    // The queued lambda runs after the events posted before it; false means it had not run within
    // 5000 ms.
    return QTest::qWaitFor([&reached] { return reached; }, 5000);
}

}  // namespace testenv
