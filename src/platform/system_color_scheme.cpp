/*
 * Keeps the desktop's dark preference in `dark_`, read once when the singleton is first built and
 * kept current in two ways. On Windows an application-wide event filter catches ThemeChange, and
 * `refresh()` reads the registry again. On Linux the portal's SettingChanged D-Bus signal delivers
 * the new value directly to `onPortalSettingChanged`. Both paths emit `changed` only when the
 * answer differs from the one held.
 */
#include "platform/system_color_scheme.h"

#include <QCoreApplication>
#include <QEvent>
#include <QVariant>

#ifdef Q_OS_WIN
#include <QSettings>
#else
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#endif

namespace {
#ifndef Q_OS_WIN
const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kPortalInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
const QString kColorScheme = QStringLiteral("color-scheme");
// The portal answers at once when it runs; an absent one must not hold up the first frame.
constexpr int kPortalTimeoutMs = 500;

// The portal wraps the value in one or two variants, depending on its version.
uint unwrapUint(QVariant v) {
    // At most three wrapping layers are removed, and the loop stops at the first plain value. For
    // example, a QDBusVariant holding a QDBusArgument that holds uint 1 takes two passes; the
    // third pass finds the uint and breaks.
    for (int i = 0; i < 3; ++i) {
        if (v.userType() == qMetaTypeId<QDBusVariant>()) {
            v = v.value<QDBusVariant>().variant();
        } else if (v.userType() == qMetaTypeId<QDBusArgument>()) {
            const QDBusArgument arg = v.value<QDBusArgument>();
            QDBusVariant inner;
            arg >> inner;
            v = inner.variant();
        } else {
            break;
        }
    }
    // A value that does not convert to an unsigned number reads as 0 (no preference), which
    // `portalValueMeansDark` counts as light.
    bool ok = false;
    const uint value = v.toUInt(&ok);
    return ok ? value : 0;
}
#endif
}  // namespace

SystemColorScheme &SystemColorScheme::instance() {
    // Built on the first call only, so the event filter is installed only if a QCoreApplication
    // already exists at that moment.
    static SystemColorScheme *scheme = new SystemColorScheme();
    return *scheme;
}

SystemColorScheme::SystemColorScheme() {
    dark_ = readDesktop();
    if (QCoreApplication::instance()) QCoreApplication::instance()->installEventFilter(this);
#ifndef Q_OS_WIN
    // The match is by service, path and interface only; the slot itself drops every group and key
    // other than appearance/color-scheme.
    QDBusConnection::sessionBus().connect(kPortalService, kPortalPath, kPortalInterface,
                                          QStringLiteral("SettingChanged"), this,
                                          SLOT(onPortalSettingChanged(QString, QString, QDBusVariant)));
#endif
}

void SystemColorScheme::refresh() {
    const bool dark = readDesktop();
    // Emitting only on a real change keeps repeated ThemeChange events from reaching listeners.
    if (dark == dark_) return;
    dark_ = dark;
    Q_EMIT changed(dark_);
}

bool SystemColorScheme::eventFilter(QObject *watched, QEvent *event) {
    // Windows announces a changed colour preference as a theme change of the application.
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ThemeChange) refresh();
    return QObject::eventFilter(watched, event);
}

#ifndef Q_OS_WIN
void SystemColorScheme::onPortalSettingChanged(const QString &group, const QString &key, const QDBusVariant &value) {
    if (group != kAppearance || key != kColorScheme) return;
    const bool dark = portalValueMeansDark(unwrapUint(value.variant()));
    if (dark == dark_) return;
    dark_ = dark;
    Q_EMIT changed(dark_);
}
#endif

bool SystemColorScheme::readDesktop() {
#ifdef Q_OS_WIN
    const QSettings personalize(
        QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize"),
        QSettings::NativeFormat);
    const QVariant light = personalize.value(QStringLiteral("AppsUseLightTheme"));
    // A missing value reads as light; only an explicit 0 for AppsUseLightTheme means dark.
    return light.isValid() && light.toInt() == 0;
#else
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    QDBusMessage call =
        QDBusMessage::createMethodCall(kPortalService, kPortalPath, kPortalInterface, QStringLiteral("Read"));
    call << kAppearance << kColorScheme;
    // Blocks the calling thread for at most `kPortalTimeoutMs`; the constructor runs this, so an
    // absent portal delays startup by that much.
    const QDBusMessage reply = bus.call(call, QDBus::Block, kPortalTimeoutMs);
    // An error reply, a timeout or an empty answer all count as light.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
    return portalValueMeansDark(unwrapUint(reply.arguments().constFirst()));
#endif
}
