#pragma once

// "绑定飞书群机器人": binds a Feishu group's custom bot by its webhook URL. The server checks the
// webhook by posting a test message to the group. The URL is a secret of the group: it goes to
// the server in the request body only and is never logged.

#include "data/network/dio_client.h"
#include "features/notices/bind_dialog_frame.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <functional>
#include <optional>

class AccentButton;
class AppButton;
class AppInput;
class QLineEdit;
class StyledText;

namespace feishuwebhook {

// Every webhook of a Feishu group bot begins with this.
inline const QString kPrefix = QStringLiteral("https://open.feishu.cn/open-apis/bot/v2/hook/");

// The rule of the URL field, checked on "立即绑定": a message, or none when the URL may be sent.
// The comparison is exact (case-sensitive) on the text without surrounding blanks.
std::optional<QString> validate(const QString &text);

}  // namespace feishuwebhook

class FeishuWebhookBindDialog : public BindDialogFrame {
    Q_OBJECT
public:
    // Built hidden over `window`; open() shows it. onClose is the host's (it deletes the dialog);
    // onBound is called after a successful binding, before onClose.
    FeishuWebhookBindDialog(QWidget *window, std::function<void()> onClose, std::function<void()> onBound,
                            DioClient *client = nullptr);

    static QPointer<FeishuWebhookBindDialog> openOver(QWidget *context, std::function<void()> onBound,
                                                      std::function<void()> closed = {});

    QCoro::Task<> handleBind();
    bool isBinding() const { return binding_; }

    QLineEdit *urlField() const;
    AppButton *bindButton() const { return bind_; }
    QAbstractButton *cancelButton() const;
    QString errorText() const;  // empty when none is shown

private:
    void close();
    void sync();

    std::function<void()> onClose_, onBound_;
    DioClient &client_;
    bool binding_ = false;
    AppInput *url_;
    StyledText *error_;
    AccentButton *cancel_;
    AppButton *bind_;
};
