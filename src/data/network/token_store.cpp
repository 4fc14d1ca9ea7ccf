#include "data/network/token_store.h"

#include "data/models/json_reader.h"
#include "data/models/json_writer.h"
#include "utils/app_paths.h"
#include "utils/logger.h"

#include <qt6keychain/keychain.h>
#include <QCoro/QCoroSignal>
#include <QFile>

namespace {

const QString kTag = QStringLiteral("TokenStore");
const QString kService = QStringLiteral("Mirel");
const QString kKey = QStringLiteral("auth_token");

class KeychainBackend final : public SecretBackend {
public:
    QCoro::Task<std::optional<QByteArray>> read() override {
        auto *job = new QKeychain::ReadPasswordJob(kService);
        job->setKey(kKey);
        job->setAutoDelete(true);
        job->start();
        co_await qCoro(job, &QKeychain::Job::finished);
        if (job->error() == QKeychain::EntryNotFound) co_return std::nullopt;
        if (job->error() != QKeychain::NoError) throw Unavailable(job->errorString().toStdString());
        co_return job->binaryData();
    }

    QCoro::Task<> write(QByteArray value) override {
        auto *job = new QKeychain::WritePasswordJob(kService);
        job->setKey(kKey);
        job->setAutoDelete(true);
        job->setBinaryData(value);
        job->start();
        co_await qCoro(job, &QKeychain::Job::finished);
        if (job->error() != QKeychain::NoError) throw Unavailable(job->errorString().toStdString());
    }

    QCoro::Task<> remove() override {
        auto *job = new QKeychain::DeletePasswordJob(kService);
        job->setKey(kKey);
        job->setAutoDelete(true);
        job->start();
        co_await qCoro(job, &QKeychain::Job::finished);
        if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
            throw Unavailable(job->errorString().toStdString());
    }
};

class MemoryBackend final : public SecretBackend {
public:
    QCoro::Task<std::optional<QByteArray>> read() override { co_return std::optional<QByteArray>(value_); }
    QCoro::Task<> write(QByteArray value) override {
        value_ = std::move(value);
        co_return;
    }
    QCoro::Task<> remove() override {
        value_.reset();
        co_return;
    }

private:
    std::optional<QByteArray> value_;
};

struct State {
    std::unique_ptr<SecretBackend> backend;
    bool storeUnavailable = false;  // session kept in memory only
    bool loaded = false;
    std::optional<QString> token, refreshToken, idToken;
};

State &state() {
    static State s;
    return s;
}

SecretBackend &backend() {
    State &s = state();
    if (!s.backend) s.backend = makeKeychainBackend();
    return *s.backend;
}

void markUnavailable(const std::exception &e) {
    State &s = state();
    if (!s.storeUnavailable) {
        Logger::w(kTag, QStringLiteral("credential store unavailable, the session is kept for this process only: %1")
                            .arg(QString::fromStdString(e.what())));
    }
    s.storeUnavailable = true;
}

std::optional<QString> optString(const QJsonObject &o, const QString &key) {
    const QJsonValue v = o.value(key);
    if (v.isString()) return v.toString();
    return std::nullopt;
}

void takeValues(const QByteArray &bytes) {
    State &s = state();
    const auto parsed = json::parse(bytes);
    const QJsonObject o = parsed && parsed->isObject() ? parsed->toObject() : QJsonObject();
    s.token = optString(o, QStringLiteral("token"));
    s.refreshToken = optString(o, QStringLiteral("refreshToken"));
    s.idToken = optString(o, QStringLiteral("idToken"));
}

QByteArray content() {
    const State &s = state();
    json::ObjectWriter w;
    w.add(u"token", s.token.value_or(QString()));
    if (s.refreshToken) w.add(u"refreshToken", *s.refreshToken);
    if (s.idToken) w.add(u"idToken", *s.idToken);
    return w.bytes();
}

QString legacyPath() {
    return AppPaths::file(QStringLiteral("auth_token.json"));
}

// Loads the memory values once: from the store, else from a legacy file (which then moves).
QCoro::Task<> ensureLoaded() {
    State &s = state();
    if (s.loaded) co_return;
    s.loaded = true;
    std::optional<QByteArray> stored;
    if (!s.storeUnavailable) {
        try {
            stored = co_await backend().read();
        } catch (const std::exception &e) {
            markUnavailable(e);
        }
    }
    if (stored) {
        takeValues(*stored);
    }
    QFile legacy(legacyPath());
    if (legacy.exists() && legacy.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = legacy.readAll();
        legacy.close();
        if (!stored) takeValues(bytes);
        bool moved = stored.has_value();
        if (!moved && !s.storeUnavailable && s.token && !s.token->isEmpty()) {
            try {
                co_await backend().write(content());
                moved = true;
            } catch (const std::exception &e) {
                markUnavailable(e);
            }
        }
        // Keep the file only while the store cannot take its content, so no session is lost.
        if (moved || !s.token || s.token->isEmpty()) QFile::remove(legacyPath());
    }
}

}  // namespace

std::unique_ptr<SecretBackend> makeKeychainBackend() {
    return std::make_unique<KeychainBackend>();
}
std::unique_ptr<SecretBackend> makeMemoryBackend() {
    return std::make_unique<MemoryBackend>();
}

QCoro::Task<> TokenStore::write(std::optional<QString> token, std::optional<QString> refreshToken) {
    co_await ensureLoaded();
    State &s = state();
    s.token = token;
    if (refreshToken) s.refreshToken = refreshToken;
    const bool empty = !token || token->isEmpty();
    if (empty) {
        s.refreshToken.reset();
        s.idToken.reset();
    }
    if (s.storeUnavailable) co_return;
    try {
        if (empty) {
            co_await backend().remove();
        } else {
            co_await backend().write(content());
        }
    } catch (const std::exception &e) {
        markUnavailable(e);
    }
    if (empty) QFile::remove(legacyPath());
}

QCoro::Task<std::optional<QString>> TokenStore::read() {
    if (!state().token) {
        state().loaded = false;
        co_await ensureLoaded();
    }
    co_return std::optional<QString>(state().token);  // a copy: co_return moves from lvalues
}

QCoro::Task<std::optional<QString>> TokenStore::readRefreshToken() {
    if (!state().refreshToken) {
        state().loaded = false;
        co_await ensureLoaded();
    }
    co_return std::optional<QString>(state().refreshToken);
}

void TokenStore::setBackend(std::unique_ptr<SecretBackend> b) {
    State &s = state();
    s.backend = std::move(b);
    s.storeUnavailable = false;
    s.loaded = false;
}

void TokenStore::resetForTests() {
    State &s = state();
    s.loaded = false;
    s.storeUnavailable = false;
    s.token.reset();
    s.refreshToken.reset();
    s.idToken.reset();
}
