/*
 * Keeps the sign-in tokens in process memory, backed by a SecretBackend that holds them as one
 * JSON object: by default the OS credential store through QtKeychain, or an in-memory store set
 * with setBackend. ensureLoaded fills the memory values once per load cycle from the backend, and
 * falls back to a legacy auth_token.json, which it copies into the backend and deletes. All state
 * lives in one function-local static shared by every TokenStore call. A backend failure sets
 * storeUnavailable; from then on, writes change only memory and loading skips the backend until
 * setBackend or resetForTests clears the flag.
 */
#include "data/network/token_store.h"

#include "data/models/json_reader.h"
#include "data/models/json_writer.h"
#include "utils/app_paths.h"
#include "utils/logger.h"

#include <qt6keychain/keychain.h>
#include <QCoro/QCoroSignal>
#include <QFile>

namespace {

// The service and key name the keychain entry, so changing either makes reads miss an entry stored
// under the old names.
const QString kTokenStoreTag = QStringLiteral("TokenStore");
const QString kService = QStringLiteral("Mirel");
const QString kTokenStoreKey = QStringLiteral("auth_token");

// Each operation starts a QtKeychain job and suspends until its finished signal. On read,
// EntryNotFound becomes nullopt; on remove, it counts as success. Any other error throws
// Unavailable.
class KeychainBackend final : public SecretBackend {
public:
    QCoro::Task<std::optional<QByteArray>> read() override {
        auto *job = new QKeychain::ReadPasswordJob(kService);
        job->setKey(kTokenStoreKey);
        // With auto-delete on, the job frees itself after it finishes, so nothing here deletes it.
        job->setAutoDelete(true);
        job->start();
        co_await qCoro(job, &QKeychain::Job::finished);
        if (job->error() == QKeychain::EntryNotFound) co_return std::nullopt;
        // Callers catch this as std::exception and switch to memory-only mode through
        // markUnavailable.
        if (job->error() != QKeychain::NoError) throw Unavailable(job->errorString().toStdString());
        co_return job->binaryData();
    }

    QCoro::Task<> write(QByteArray value) override {
        auto *job = new QKeychain::WritePasswordJob(kService);
        job->setKey(kTokenStoreKey);
        job->setAutoDelete(true);
        job->setBinaryData(value);
        job->start();
        co_await qCoro(job, &QKeychain::Job::finished);
        if (job->error() != QKeychain::NoError) throw Unavailable(job->errorString().toStdString());
    }

    QCoro::Task<> remove() override {
        auto *job = new QKeychain::DeletePasswordJob(kService);
        job->setKey(kTokenStoreKey);
        job->setAutoDelete(true);
        job->start();
        co_await qCoro(job, &QKeychain::Job::finished);
        // Deleting an entry that does not exist is not an error, so signing out with nothing
        // stored does not mark the store unavailable.
        if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
            throw Unavailable(job->errorString().toStdString());
    }
};

// Holds one optional byte array. read yields nullopt before the first write and after remove, and
// no operation throws.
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

// loaded means ensureLoaded has run since the last reset. The three token fields are the in-memory
// copy every read and write works on.
struct TokenStoreState {
    std::unique_ptr<SecretBackend> backend;
    bool storeUnavailable = false;  // session kept in memory only
    bool loaded = false;
    std::optional<QString> token, refreshToken, idToken;
};

TokenStoreState &tokenStoreState() {
    static TokenStoreState instance;
    return instance;
}

// Creates the keychain backend on first use unless setBackend has already installed another.
SecretBackend &backend() {
    TokenStoreState &current = tokenStoreState();
    if (!current.backend) current.backend = makeKeychainBackend();
    return *current.backend;
}

// Only the first failure after the flag was cleared is logged, so repeated failures give one WARN.
void markUnavailable(const std::exception &e) {
    TokenStoreState &current = tokenStoreState();
    if (!current.storeUnavailable) {
        Logger::w(kTokenStoreTag,
                  QStringLiteral("credential store unavailable, the session is kept for this process only: %1")
                      .arg(errorText(e)));
    }
    current.storeUnavailable = true;
}

// A missing or non-string value reads as absent: {"token":5} gives no token.
std::optional<QString> optString(const QJsonObject &o, const QString &key) {
    const QJsonValue value = o.value(key);
    if (value.isString()) return value.toString();
    return std::nullopt;
}

// All three fields are replaced. Bytes that do not parse as a JSON object clear every one of them.
void takeValues(const QByteArray &bytes) {
    TokenStoreState &current = tokenStoreState();
    const auto parsed = json::parse(bytes);
    const QJsonObject object = parsed && parsed->isObject() ? parsed->toObject() : QJsonObject();
    current.token = optString(object, QStringLiteral("token"));
    current.refreshToken = optString(object, QStringLiteral("refreshToken"));
    current.idToken = optString(object, QStringLiteral("idToken"));
}

// token is always written, as an empty string when absent; the other two keys appear only when
// set. For example, token "a" with no refresh token gives {"token":"a"}.
QByteArray content() {
    const TokenStoreState &current = tokenStoreState();
    json::ObjectWriter writer;
    writer.add(u"token", current.token.value_or(QString()));
    if (current.refreshToken) writer.add(u"refreshToken", *current.refreshToken);
    if (current.idToken) writer.add(u"idToken", *current.idToken);
    return writer.bytes();
}

QString legacyPath() {
    return AppPaths::file(QStringLiteral("auth_token.json"));
}

// Loads the memory values once: from the store, else from a legacy file (which then moves).
QCoro::Task<> ensureLoaded() {
    TokenStoreState &current = tokenStoreState();
    if (current.loaded) co_return;
    // Set before the first await, so loading starts at most once per cycle. A second caller
    // arriving while the read is pending sees loaded and returns without waiting.
    current.loaded = true;
    std::optional<QByteArray> stored;
    if (!current.storeUnavailable) {
        try {
            stored = co_await backend().read();
        } catch (const std::exception &e) {
            // A failed read leaves stored empty, so the legacy file can still supply the values
            // below.
            markUnavailable(e);
        }
    }
    if (stored) {
        takeValues(*stored);
    }
    QFile legacy(legacyPath());
    // If the legacy file exists but cannot be opened, it is left in place and nothing is taken
    // from it.
    if (legacy.exists() && legacy.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = legacy.readAll();
        legacy.close();
        // An entry already in the store wins over the legacy file's content.
        if (!stored) takeValues(bytes);
        // When the store already had an entry, the file counts as moved and is deleted below.
        bool moved = stored.has_value();
        // Only a non-empty token is copied into the store; a file without one is just deleted.
        if (!moved && !current.storeUnavailable && current.token && !current.token->isEmpty()) {
            try {
                co_await backend().write(content());
                moved = true;
            } catch (const std::exception &e) {
                markUnavailable(e);
            }
        }
        // Keep the file only while the store cannot take its content, so no session is lost.
        if (moved || !current.token || current.token->isEmpty()) QFile::remove(legacyPath());
    }
}

}  // namespace

std::unique_ptr<SecretBackend> makeKeychainBackend() {
    return std::make_unique<KeychainBackend>();
}
std::unique_ptr<SecretBackend> makeMemoryBackend() {
    return std::make_unique<MemoryBackend>();
}

// Updates memory first, then the store. A null or empty token means sign-out: it clears the
// refresh and id tokens and removes both the store entry and the legacy file. A nullopt
// refreshToken keeps the current one, so write("t2") after write("t1", "r1") still holds "r1".
QCoro::Task<> TokenStore::write(std::optional<QString> token, std::optional<QString> refreshToken) {
    co_await ensureLoaded();
    TokenStoreState &current = tokenStoreState();
    current.token = token;
    if (refreshToken) current.refreshToken = refreshToken;
    const bool empty = !token || token->isEmpty();
    if (empty) {
        current.refreshToken.reset();
        current.idToken.reset();
    }
    // In memory-only mode nothing reaches the store, and the legacy file is not removed either.
    if (current.storeUnavailable) co_return;
    try {
        if (empty) {
            co_await backend().remove();
        } else {
            co_await backend().write(content());
        }
    } catch (const std::exception &e) {
        // A failure keeps the new memory values and sends every later write to memory only.
        markUnavailable(e);
    }
    // Runs after the catch, so on sign-out the legacy file is removed even when the store's remove
    // failed.
    if (empty) QFile::remove(legacyPath());
}

// While the token is absent, each call clears loaded to look in the store (and legacy file) again.
// A present token is returned from memory without touching the store.
QCoro::Task<std::optional<QString>> TokenStore::read() {
    if (!tokenStoreState().token) {
        tokenStoreState().loaded = false;
        co_await ensureLoaded();
    }
    co_return std::optional<QString>(tokenStoreState().token);  // a copy: co_return moves from lvalues
}

// Same pattern for the refresh token. A reload that finds a stored entry replaces all three memory
// values, not just this one.
QCoro::Task<std::optional<QString>> TokenStore::readRefreshToken() {
    if (!tokenStoreState().refreshToken) {
        tokenStoreState().loaded = false;
        co_await ensureLoaded();
    }
    co_return std::optional<QString>(tokenStoreState().refreshToken);
}

// The memory values stay as they are. Clearing loaded makes the next write, or a read whose value
// is absent, load from the new backend.
void TokenStore::setBackend(std::unique_ptr<SecretBackend> b) {
    TokenStoreState &current = tokenStoreState();
    current.backend = std::move(b);
    current.storeUnavailable = false;
    current.loaded = false;
}

// The installed backend object, and whatever it stores, is kept.
void TokenStore::resetForTests() {
    TokenStoreState &current = tokenStoreState();
    current.loaded = false;
    current.storeUnavailable = false;
    current.token.reset();
    current.refreshToken.reset();
    current.idToken.reset();
}
