#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>
#include <stdexcept>

// Where the session's secrets rest. The real backend is the OS credential store; tests may use
// the in-memory one.
class SecretBackend {
public:
    // Thrown when no credential store can be reached.
    struct Unavailable : std::runtime_error {
        using std::runtime_error::runtime_error;
    };
    virtual ~SecretBackend() = default;
    virtual QCoro::Task<std::optional<QByteArray>> read() = 0;  // nullopt: no entry
    virtual QCoro::Task<> write(QByteArray value) = 0;
    virtual QCoro::Task<> remove() = 0;
};

std::unique_ptr<SecretBackend> makeKeychainBackend();  // QtKeychain: service "Mirel", key "auth_token"
std::unique_ptr<SecretBackend> makeMemoryBackend();

// The sign-in tokens {"token", "refreshToken", "idToken"}, kept in the credential store. Where no
// store is reachable the session lives for this process only (one WARN). An auth_token.json left by
// an older version is read once, moved into the store and deleted.
class TokenStore {
public:
    TokenStore() = delete;

    static QCoro::Task<> write(std::optional<QString> token, std::optional<QString> refreshToken = std::nullopt);
    static QCoro::Task<std::optional<QString>> read();
    static QCoro::Task<std::optional<QString>> readRefreshToken();

    static void setBackend(std::unique_ptr<SecretBackend> backend);
    // Tests: forget the memory values (the backend keeps its entry).
    static void resetForTests();
};
