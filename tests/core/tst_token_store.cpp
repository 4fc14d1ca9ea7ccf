/*
 * Tests TokenStore, which keeps the token and refresh token as one JSON entry in a SecretBackend
 * that each test picks with setBackend. PeekBackend shares its entry with the test so the stored
 * bytes can be checked. DeadBackend fails every call, and makeKeychainBackend reaches the system
 * credential store. run drives each coroutine to its end, and resetForTests drops what is held, so
 * the next read goes to the backend. DioClient::loadToken is also checked for moving a legacy
 * auth_token.json into the store.
 */
#include "data/network/dio_client.h"
#include "data/network/token_store.h"
#include "test_env.h"
#include "test_main.h"

#include <QFile>
#include <QtTest>

using testenv::run;

namespace {

// A store that cannot be reached, like a desktop without a keyring.
class DeadBackend final : public SecretBackend {
public:
    // Each method throws before its co_return, which only makes the body a coroutine, so whoever
    // awaits it gets Unavailable.
    QCoro::Task<std::optional<QByteArray>> read() override {
        throw Unavailable("no secret service");
        co_return std::nullopt;
    }
    QCoro::Task<> write(QByteArray) override {
        throw Unavailable("no secret service");
        co_return;
    }
    QCoro::Task<> remove() override {
        throw Unavailable("no secret service");
        co_return;
    }
};

// A backend that shares its entry with the test, to look at what is stored.
class PeekBackend final : public SecretBackend {
public:
    // The slot is shared with the test, so each write or remove is visible there as the stored
    // bytes or as an empty optional.
    explicit PeekBackend(std::shared_ptr<std::optional<QByteArray>> slot) : slot_(std::move(slot)) {}
    QCoro::Task<std::optional<QByteArray>> read() override { co_return std::optional<QByteArray>(*slot_); }
    QCoro::Task<> write(QByteArray v) override {
        *slot_ = v;
        co_return;
    }
    QCoro::Task<> remove() override {
        slot_->reset();
        co_return;
    }

private:
    std::shared_ptr<std::optional<QByteArray>> slot_;
};

}  // namespace

class TestTokenStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void writeAndRead() {
        testenv::TestEnv env(false);
        auto slot = std::make_shared<std::optional<QByteArray>>();
        TokenStore::setBackend(std::make_unique<PeekBackend>(slot));
        run(TokenStore::write(QStringLiteral("t1"), QStringLiteral("r1")));
        // The entry is compact JSON with token first and refreshToken second; the byte comparisons
        // below depend on that order.
        QCOMPARE(slot->value_or(QByteArray()), QByteArray(R"({"token":"t1","refreshToken":"r1"})"));
        // A new token without a refresh token keeps the known one.
        run(TokenStore::write(QStringLiteral("t2")));
        // Writing only a token keeps the refresh token already known, r1.
        QCOMPARE(slot->value_or(QByteArray()), QByteArray(R"({"token":"t2","refreshToken":"r1"})"));
        TokenStore::resetForTests();
        // After the reset, both values must come back from the slot.
        QCOMPARE(run(TokenStore::read()).value_or(QString()), QStringLiteral("t2"));
        QCOMPARE(run(TokenStore::readRefreshToken()).value_or(QString()), QStringLiteral("r1"));
        // Reads hand out copies: the remembered values stay.
        QCOMPARE(run(TokenStore::read()).value_or(QString()), QStringLiteral("t2"));
        QCOMPARE(run(TokenStore::readRefreshToken()).value_or(QString()), QStringLiteral("r1"));
        // An empty token deletes the entry and forgets the refresh token.
        run(TokenStore::write(QString()));
        // An empty token removes the entry itself, not just its value.
        QVERIFY(!slot->has_value());
        QVERIFY(!run(TokenStore::readRefreshToken()));
        // No clear file is ever written.
        QVERIFY(!QFile::exists(env.supportFile(QStringLiteral("auth_token.json"))));
    }

    void idTokenSurvives() {
        testenv::TestEnv env(false);
        // The entry starts with an idToken that TokenStore is never given. The write keeps it and
        // places it after the two keys it sets.
        auto slot = std::make_shared<std::optional<QByteArray>>(QByteArray(R"({"token":"a","idToken":"ID"})"));
        TokenStore::setBackend(std::make_unique<PeekBackend>(slot));
        run(TokenStore::write(QStringLiteral("b"), QStringLiteral("r")));
        QCOMPARE(slot->value_or(QByteArray()), QByteArray(R"({"token":"b","refreshToken":"r","idToken":"ID"})"));
    }

    void legacyFileMovesIntoStore() {
        testenv::TestEnv env(false);
        auto slot = std::make_shared<std::optional<QByteArray>>();
        TokenStore::setBackend(std::make_unique<PeekBackend>(slot));
        env.writeSupportFile(QStringLiteral("auth_token.json"), R"({"token":"old","refreshToken":"oldr"})");
        // loadToken takes the values from the legacy file, stores them in the backend and deletes
        // the file.
        run(DioClient::instance().loadToken());
        QCOMPARE(DioClient::instance().token().value_or(QString()), QStringLiteral("old"));
        QCOMPARE(DioClient::instance().refreshToken().value_or(QString()), QStringLiteral("oldr"));
        QVERIFY(!QFile::exists(env.supportFile(QStringLiteral("auth_token.json"))));
        QVERIFY(slot->value_or(QByteArray()).contains("\"oldr\""));
    }

    void withoutStoreTheSessionLivesInMemory() {
        testenv::TestEnv env(false);
        TokenStore::setBackend(std::make_unique<DeadBackend>());
        env.writeSupportFile(QStringLiteral("auth_token.json"), R"({"token":"old"})");
        run(TokenStore::write(QStringLiteral("mem"), QStringLiteral("memr")));
        // With the backend failing, the token is still served from memory.
        QCOMPARE(run(TokenStore::read()).value_or(QString()), QStringLiteral("mem"));
        run(TokenStore::write(QStringLiteral("mem2")));
        // Two writes fail, but the unavailable store is logged only once.
        QCOMPARE(env.logLines().filter(QStringLiteral("credential store unavailable")).size(), 1);
        // A legacy file that could not be moved is kept rather than lost.
        QVERIFY(QFile::exists(env.supportFile(QStringLiteral("auth_token.json"))));
    }

    // The real credential store (Secret Service under the test session's gnome-keyring).
    void keychainRoundTrip() {
        testenv::TestEnv env(false);
        // Both skips test the environment, not the code: one when there is no session bus and one
        // when the write logged that no keyring answered.
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("no D-Bus session (run under scripts/with_session)");
        TokenStore::setBackend(makeKeychainBackend());
        run(TokenStore::write(testenv::kSecretToken, testenv::kSecretRefresh));
        if (!env.logLines().filter(QStringLiteral("credential store unavailable")).isEmpty())
            QSKIP("no keyring in this session");
        TokenStore::resetForTests();
        QCOMPARE(run(TokenStore::read()).value_or(QString()), testenv::kSecretToken);
        // std::nullopt deletes the stored entry, so a read after the reset finds nothing.
        run(TokenStore::write(std::nullopt));
        TokenStore::resetForTests();
        QVERIFY(!run(TokenStore::read()));
        QVERIFY(env.linesWithSecrets().isEmpty());
    }
};

MIREL_TEST_MAIN(TestTokenStore)
#include "tst_token_store.moc"
