#pragma once

// The two small dialogs of the MCP manager: entering a server's API key, and how to apply for
// one. Both close on a tap outside them.

#include "design/widgets/modal_card.h"

#include <QUrl>
#include <functional>
#include <optional>

class AccentButton;
class AppInput;
class QAbstractButton;
class QLabel;
class QLineEdit;
class QVBoxLayout;

// "配置 API Key" / "编辑 API Key": the server's description and a hidden key field. "保存" asks to
// save the trimmed key (a blank field does nothing) and shows a spinner until the host closes the
// dialog; "取消" stays usable.
class ApiKeyInputDialog : public ModalCard {
    Q_OBJECT
public:
    ApiKeyInputDialog(QWidget *window, const QString &description, bool hasKey);

    QLineEdit *keyField() const;
    AccentButton *saveButton() const { return save_; }
    AccentButton *cancelButton() const { return cancel_; }
    bool isSaving() const { return saving_; }

    void submit();

    static constexpr int kFieldWidth = 400;

Q_SIGNALS:
    void saveRequested(const QString &key);

private:
    AppInput *field_;
    AccentButton *cancel_;
    AccentButton *save_;
    bool saving_ = false;
};

// "API Key 申请帮助": the steps for the server, the application link and the support address, and
// the notes. Opening goes through `openUrl` and only for an http(s) key URL or the mailto: link.
class ApiKeyHelpDialog : public ModalCard {
    Q_OBJECT
public:
    ApiKeyHelpDialog(QWidget *window, const QString &name, const std::optional<QString> &keyUrl,
                     std::function<bool(const QUrl &)> openUrl);

    QString stepsText() const;
    QString notesText() const;
    // The parts, for tests: absent when not shown (the mail link and copy without a support address).
    QAbstractButton *keyLink() const { return keyLink_; }
    QAbstractButton *openButton() const { return open_; }
    QWidget *contactHint() const { return contactHint_; }
    QAbstractButton *mailLink() const { return mailLink_; }
    QAbstractButton *copyButton() const { return copy_; }
    QAbstractButton *doneButton() const { return done_; }

    void openKeyUrl();
    void openMail();
    void copyAddress();

    static constexpr int kBodyWidth = 480;
    static inline int copiedNoticeMs = 1000;  // tests shorten it

private:
    QWidget *buildBody();
    QWidget *buildLinkBox(QWidget *content);
    void addKeyUrlRow(QWidget *box, QVBoxLayout *boxCol);
    void addMailRow(QWidget *box, QVBoxLayout *boxCol);

    QString name_;
    std::optional<QString> keyUrl_;
    QString address_;
    std::function<bool(const QUrl &)> openUrl_;
    QLabel *steps_;
    QLabel *notes_;
    QAbstractButton *keyLink_ = nullptr;
    QAbstractButton *open_ = nullptr;
    QWidget *contactHint_ = nullptr;
    QAbstractButton *mailLink_ = nullptr;
    QAbstractButton *copy_ = nullptr;
    QAbstractButton *done_;
};

// A short dark notice at the bottom of a window that goes by itself after `ms`.
void showBottomNotice(QWidget *window, const QString &text, int ms);
