#pragma once

// The settings dialog without its widgets: the four switches (three kept only in settings.json,
// the e-mail one mirrored to the e-mail channel's push preference), the theme, the nickname
// editor and the cache clear with its list refill. "The view still exists" is the life of this
// object; answers that arrive later change nothing.

#include "data/api/email_api.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <functional>

class DioClient;

struct SettingsDeps {
    DioClient *client = nullptr;  // default: DioClient::instance()
    // Opens the e-mail binding dialog; `onBound` runs after a successful binding.
    std::function<void(std::function<void()> onBound)> openEmailBind;
    // The list refill after a cache clear; default: HomeListsBootstrap::runAfterClearCache.
    std::function<QCoro::Task<>(QString userId)> refillLists;
    // Runs `work` after the next frame; default: a zero timer.
    std::function<void(std::function<void()> work)> afterFrame;
};

class SettingsState : public QObject {
    Q_OBJECT
public:
    static inline const QString kSystemNotify = QStringLiteral("system_notify");
    static inline const QString kEmailNotify = QStringLiteral("email_notify");
    static inline const QString kTrayResident = QStringLiteral("tray_resident");
    static inline const QString kAutoStart = QStringLiteral("auto_start");

    // Fills the nickname editor from the signed-in user, then reads the switches; the e-mail
    // preference read starts in the background.
    explicit SettingsState(SettingsDeps deps = {}, QObject *parent = nullptr);

    // ---- state ----
    bool isLoading() const { return loading_; }
    bool systemNotify() const { return systemNotify_; }
    bool emailNotify() const { return emailNotify_; }
    bool trayResident() const { return trayResident_; }
    bool autoStart() const { return autoStart_; }
    bool isEditing() const { return editing_; }
    const QString &nicknameText() const { return nickname_; }
    // "深色" is selected only for the dark mode; the system mode shows "浅色".
    bool darkSelected() const;

    // ---- input ----
    void setSystemNotify(bool on);
    void setTrayResident(bool on);
    void setAutoStart(bool on);
    QCoro::Task<> setEmailNotify(bool on);
    void setDarkMode(bool dark);
    void startEditNickname();
    void setNicknameText(const QString &text);
    void saveNickname();
    void cancelEditNickname();
    // Deletes the user's caches and the settings that go with them, then starts the list refill
    // (after the user confirmed).
    void doClearCache();

    // The read of the e-mail preference; creation starts one.
    QCoro::Task<> loadPreferenceFromServer();
    // The read started at creation has answered.
    bool preferenceSettled() const { return preferenceSettled_; }
    // After a binding dialog reported success.
    void onEmailBound();

Q_SIGNALS:
    void changed();

private:
    void loadSettings();
    void storeLocalSwitch(const QString &key, bool on, const QString &onText, const QString &offText);

    SettingsDeps deps_;
    EmailApi api_;
    bool loading_ = true;
    bool systemNotify_ = true, emailNotify_ = false, trayResident_ = true, autoStart_ = false;
    bool preferenceSettled_ = false;
    bool editing_ = false;
    QString nickname_;
    // Counts the changes of the e-mail switch made here; the opening read gives way to them.
    int emailChanges_ = 0;
};
