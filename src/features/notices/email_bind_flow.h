#pragma once

// The e-mail binding dialog without its widgets: the two faces (bind form, bound view), the field
// texts and their messages, the code request with its resend countdown, the binding and the
// unbinding. The dialog only draws this state and forwards input to it.
//
// "The dialog is still open" is the life of this object. A binding or an unbinding that the server
// confirms after the dialog went still updates the signed-in user and shows its toast (a binding
// also calls onBound); nothing else happens after the dialog is gone. An answer that arrives once
// the user who asked has signed out changes nobody and shows nothing.

#include "data/api/email_api.h"
#include "design/widgets/tickers.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class DioClient;

namespace emailbind {

// The address rule: empty after trimming, or not of the form name@domain.tld.
std::optional<QString> validateEmail(const QString &text);
// The code rule: empty, not 6 characters, or not exactly six digits 0-9.
std::optional<QString> validateCode(const QString &text);
// The countdown after a code request: the server's seconds, or 30 without any, kept within 5 to 3600.
int resendSeconds(std::optional<qint64> serverSeconds);

inline constexpr int kDefaultSeconds = 30, kMinSeconds = 5, kMaxSeconds = 3600;

}  // namespace emailbind

// The flow's three requests. By default EmailApi over the client; tests may put their own in.
class EmailBindCalls {
public:
    virtual ~EmailBindCalls() = default;
    virtual QCoro::Task<EmailBindResult> sendCode(QString email) = 0;
    virtual QCoro::Task<EmailBindResult> bindEmail(QString email, QString code) = 0;
    virtual QCoro::Task<EmailBindResult> unbindEmail() = 0;
};

struct EmailBindDeps {
    DioClient *client = nullptr;            // default: DioClient::instance()
    std::shared_ptr<Tickers> tickers;       // default: QTimer
    std::shared_ptr<EmailBindCalls> calls;  // default: EmailApi over `client`
};

class EmailBindFlow : public QObject {
    Q_OBJECT
public:
    static inline std::chrono::milliseconds tickInterval{1000};

    // The face is chosen here, from the signed-in user's e-mail at this moment.
    EmailBindFlow(std::function<void()> onClose, std::function<void()> onBound, EmailBindDeps deps = {},
                  QObject *parent = nullptr);
    ~EmailBindFlow() override;

    // ---- state ----
    bool showsBoundView() const { return !boundAddress_.isEmpty(); }
    QString title() const;  // "绑定邮箱" or "邮箱管理"
    const QString &boundAddress() const { return boundAddress_; }
    const QString &address() const { return address_; }
    const QString &code() const { return code_; }
    // Field messages, shown once the form was validated.
    const std::optional<QString> &addressError() const { return addressError_; }
    const std::optional<QString> &codeError() const { return codeError_; }
    bool isSending() const { return sending_; }
    bool isBinding() const { return binding_; }
    bool isUnbinding() const { return unbinding_; }
    int countdown() const { return countdown_; }
    const QString &lastSentAddress() const { return lastSentAddress_; }
    QString codeButtonText() const;
    bool codeButtonEnabled() const { return !sending_ && countdown_ == 0 && !binding_; }

    // ---- input ----
    void setAddress(const QString &text);
    void setCode(const QString &text);
    QCoro::Task<> sendCode();
    QCoro::Task<> bind();
    QCoro::Task<> unbind();
    void close();

Q_SIGNALS:
    void changed();
    // The flow changed a field's text itself (the code is cleared after an unbinding).
    void codeReset();

private:
    bool validateForm();
    void startCountdown(int seconds);
    void resetCountdown();
    void tick();

    std::function<void()> onClose_, onBound_;
    EmailBindDeps deps_;
    QString address_, code_;
    std::optional<QString> addressError_, codeError_;
    bool formValidated_ = false;
    bool sending_ = false, binding_ = false, unbinding_ = false;
    int countdown_ = 0;
    std::unique_ptr<Ticker> ticker_;
    QString boundAddress_;
    QString lastSentAddress_;
};
