/*
 * Holds the settings dialog's state apart from its widgets. The constructor reads the four
 * switches from SettingsStore synchronously, clears loading, emits changed, and then starts a
 * background read of the e-mail preference. The three local switches only write the store and
 * toast. The e-mail switch writes the store, then the server, and reverts if the save fails.
 * emailChanges_ lets the background read give way to switch changes made while it was pending.
 * Server answers are dropped when the signed-in id differs from the one captured before the call.
 */
#include "features/settings/settings_state.h"

#include "data/bootstrap/home_lists_bootstrap.h"
#include "data/local/local_cache.h"
#include "data/network/settings_store.h"
#include "data/providers/user_notifier.h"
#include "design/theme/theme_mode_notifier.h"
#include "design/widgets/toast.h"
#include "features/settings/settings_rules.h"
#include "utils/async.h"
#include "utils/coro_guard.h"
#include "utils/logger.h"

#include <QPointer>
#include <QTimer>
#include <stdexcept>

namespace {

const QString kSettingsStateTag = QStringLiteral("SettingsPage");

void settingsStateToast(const QString &message, ToastType type) {
    ToastNotifier::instance().show(message, type);
}

const std::optional<UserInfo> &settingsStateCurrentUser() {
    return UserNotifier::instance().state();
}

// An answer is told only to the user who asked: after a sign-out, or with someone else signed in,
// it says and changes nothing.
bool settingsStateStillFor(const std::optional<QString> &askedFor, const QString &what) {
    // Compares optional ids, so a request made while signed out still counts as current if nobody
    // has signed in since.
    if (UserNotifier::instance().signedInId() == askedFor) return true;
    Logger::i(kSettingsStateTag, what + QStringLiteral(": 用户已变化，丢弃结果"));
    return false;
}

}  // namespace

// api_ is built from deps_.client after deps_ has been initialised, which relies on deps_ being
// declared first in the class. The default afterFrame uses this object as the timer context, so
// queued work is dropped if the object is destroyed first.
SettingsState::SettingsState(SettingsDeps deps, QObject *parent)
    : QObject(parent), deps_(std::move(deps)), api_(deps_.client ? *deps_.client : DioClient::instance()) {
    if (!deps_.refillLists) deps_.refillLists = &HomeListsBootstrap::runAfterClearCache;
    if (!deps_.afterFrame) deps_.afterFrame = [this](std::function<void()> work) { QTimer::singleShot(0, this, work); };
    const auto &user = settingsStateCurrentUser();
    nickname_ = user ? user->nickname : settingsrules::kNoUserName;
    loadSettings();
}

// If a read throws, the switches keep whatever was assigned before the throw plus their member
// defaults (true, false, true, false). loading_ is cleared either way, so the page always leaves
// its loading layer.
void SettingsState::loadSettings() {
    try {
        systemNotify_ = SettingsStore::getBool(kSystemNotify, true);
        emailNotify_ = SettingsStore::getBool(kEmailNotify, false);
        trayResident_ = SettingsStore::getBool(kTrayResident, true);
        autoStart_ = SettingsStore::getBool(kAutoStart, false);
    } catch (const std::exception &e) {
        Logger::w(kSettingsStateTag, QStringLiteral("_loadSettings failed: ") + errorText(e));
    }
    loading_ = false;
    Q_EMIT changed();
    detach(loadPreferenceFromServer());
}

bool SettingsState::darkSelected() const {
    return ThemeModeNotifier::instance().state() == ThemeMode::dark;
}

// The change counter is captured before the await. For example, if the read starts at 0 and the
// user toggles the e-mail switch (count 1) before the server answers, the answer is ignored but
// the read still counts as settled. A failed read marks it settled only if the object still
// stands.
QCoro::Task<> SettingsState::loadPreferenceFromServer() {
    const int changesBefore = emailChanges_;
    CoroGuard guard(this);
    EmailApi api = api_;
    NotificationPreference preference;
    try {
        preference = co_await api.getNotificationPreference();
    } catch (const std::exception &e) {
        Logger::w(kSettingsStateTag, QStringLiteral("_loadNotificationPreferenceFromServer failed: ") + errorText(e));
        if (guard.stands()) preferenceSettled_ = true;
        co_return;
    }
    guard.check();
    preferenceSettled_ = true;
    // A switch the user changed since the read began stays as the user left it.
    if (emailChanges_ == changesBefore) {
        emailNotify_ = preference.emailNotify;
        SettingsStore::setBool(kEmailNotify, emailNotify_);
    }
    Q_EMIT changed();
}

// changed is emitted before the write, so the view shows the new value whether or not the store
// accepts it.
void SettingsState::storeLocalSwitch(const QString &key, bool on, const QString &onText, const QString &offText) {
    Q_EMIT changed();
    // A failed write shows nothing; the switch keeps the new value.
    if (SettingsStore::setBool(key, on)) settingsStateToast(on ? onText : offText, ToastType::success);
}

void SettingsState::setSystemNotify(bool on) {
    systemNotify_ = on;
    storeLocalSwitch(kSystemNotify, on, QStringLiteral("已开启系统通知"), QStringLiteral("已关闭系统通知"));
}

void SettingsState::setTrayResident(bool on) {
    trayResident_ = on;
    storeLocalSwitch(kTrayResident, on, QStringLiteral("已开启托盘驻留"), QStringLiteral("已关闭托盘驻留"));
}

void SettingsState::setAutoStart(bool on) {
    autoStart_ = on;
    storeLocalSwitch(kAutoStart, on, QStringLiteral("已开启开机自启"), QStringLiteral("已关闭开机自启"));
}

// Turning the switch on without a bound e-mail only toasts and offers the binding dialog.
// Otherwise the change is applied locally first and the server gets all four switch values. If the
// save fails while the object stands, both the member and the store flip back; the error toast is
// shown in any case.
QCoro::Task<> SettingsState::setEmailNotify(bool on) {
    CoroGuard guard(this);
    // A refused tap leaves the switch where it was: no change of the user's, so the opening read
    // still applies.
    if (on && !settingsrules::hasEmail(settingsStateCurrentUser())) {
        settingsStateToast(QStringLiteral("请先绑定邮箱后再开启邮件通知"), ToastType::error);
        if (deps_.openEmailBind)
            deps_.openEmailBind([self = QPointer<SettingsState>(this)] {
                if (self) self->onEmailBound();
            });
        co_return;
    }
    ++emailChanges_;
    emailNotify_ = on;
    SettingsStore::setBool(kEmailNotify, on);
    Q_EMIT changed();
    const NotificationPreference preference{systemNotify_, on, trayResident_, autoStart_};
    EmailApi api = api_;
    const std::optional<QString> askedFor = UserNotifier::instance().signedInId();
    const bool ok = co_await api.saveNotificationPreference(preference);
    if (!settingsStateStillFor(askedFor, QStringLiteral("_setEmailNotify"))) co_return;
    // The toasts follow the user, not the view: they are shown also once the settings went.
    if (ok) {
        settingsStateToast(on ? QStringLiteral("已开启邮件通知") : QStringLiteral("已关闭邮件通知"),
                           ToastType::success);
        co_return;
    }
    if (guard.stands()) {
        emailNotify_ = !on;
        SettingsStore::setBool(kEmailNotify, !on);
        Q_EMIT changed();
    }
    settingsStateToast(QStringLiteral("通知偏好保存失败"), ToastType::error);
}

// Does nothing if the switch is already on. The work is deferred through afterFrame and re-checks
// that the object exists and that the user now has an e-mail. It counts as a user change, so a
// pending opening read will not undo it. It writes only the local store, not the server.
void SettingsState::onEmailBound() {
    if (emailNotify_) return;
    QPointer<SettingsState> self(this);
    deps_.afterFrame([self] {
        if (!self || !settingsrules::hasEmail(settingsStateCurrentUser())) return;
        ++self->emailChanges_;
        self->emailNotify_ = true;
        SettingsStore::setBool(kEmailNotify, true);
        Q_EMIT self->changed();
        settingsStateToast(QStringLiteral("已自动开启邮件通知"), ToastType::success);
    });
}

// Returns without doing anything when the requested selection matches darkSelected. Because the
// system mode reads as light, choosing "浅色" while in system mode keeps the system mode.
void SettingsState::setDarkMode(bool dark) {
    if (dark == darkSelected()) return;
    ThemeModeNotifier::instance().setDark(dark);
    Q_EMIT changed();
    settingsStateToast(dark ? QStringLiteral("已切换为深色主题") : QStringLiteral("已切换为浅色主题"),
                       ToastType::success);
}

void SettingsState::startEditNickname() {
    editing_ = true;
    Q_EMIT changed();
}

// Clips to 20 characters, the same limit the editor enforces.
void SettingsState::setNicknameText(const QString &text) {
    nickname_ = text.left(settingsrules::kNicknameMaxLength);
}

// The name is trimmed first, so "  Bob " is saved as "Bob". Whitespace-only input shows an error
// and leaves editing on. When signed out, only the local text is updated.
void SettingsState::saveNickname() {
    const QString name = nickname_.trimmed();
    if (name.isEmpty()) {
        settingsStateToast(QStringLiteral("昵称不能为空"), ToastType::error);
        return;
    }
    if (const auto &user = settingsStateCurrentUser()) {
        UserInfo renamed = *user;
        renamed.nickname = name;
        UserNotifier::instance().setUser(renamed);
    }
    nickname_ = name;
    editing_ = false;
    Q_EMIT changed();
    settingsStateToast(QStringLiteral("昵称更新成功"), ToastType::success);
}

// Throws away the typed text and restores it from the current user, or "用户" when signed out.
void SettingsState::cancelEditNickname() {
    const auto &user = settingsStateCurrentUser();
    nickname_ = user ? user->nickname : settingsrules::kNoUserName;
    editing_ = false;
    Q_EMIT changed();
}

// Each remove call sits on the left of its &&, so every key is removed even after an earlier
// failure. Any failed removal throws into the catch and shows the error toast. The unread key uses
// the user id, or "unread_count_guest" when signed out. A list refill starts only when a user is
// signed in.
void SettingsState::doClearCache() {
    const auto &user = settingsStateCurrentUser();
    const QString userId = user ? user->userId : QString();
    try {
        LocalCache::clearUserCache(userId);
        bool written = SettingsStore::remove(QStringLiteral("credit_rate"));
        written = SettingsStore::remove(QStringLiteral("recharge_presets")) && written;
        // The shell keeps a signed-out count under "guest".
        const QString unreadKey =
            QStringLiteral("unread_count_") + (userId.isEmpty() ? QStringLiteral("guest") : userId);
        written = SettingsStore::remove(unreadKey) && written;
        if (!written) throw std::runtime_error("settings.json could not be written");
        if (!userId.isEmpty()) detach(deps_.refillLists(userId));
        settingsStateToast(QStringLiteral("本地历史缓存已清理"), ToastType::success);
    } catch (const std::exception &e) {
        Logger::w(kSettingsStateTag, QStringLiteral("_doClearCache failed: ") + errorText(e));
        settingsStateToast(QStringLiteral("清空缓存失败"), ToastType::error);
    }
}
