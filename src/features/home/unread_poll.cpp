#include "features/home/unread_poll.h"

#include "data/api/notification_api.h"
#include "data/network/dio_client.h"
#include "data/network/settings_store.h"
#include "data/providers/user_notifier.h"
#include "features/home/shell_timers.h"
#include "utils/async.h"
#include "utils/coro_guard.h"

#include <QGuiApplication>
#include <QPointer>
#include <algorithm>
#include <limits>

UnreadPoll::UnreadPoll(DioClient &client, std::shared_ptr<ShellTimers> timers, QObject *parent)
    : QObject(parent), client_(client), timers_(std::move(timers)) {}

UnreadPoll::~UnreadPoll() = default;

QString UnreadPoll::key() {
    return QStringLiteral("unread_count_") + UserNotifier::instance().userKey(QStringLiteral("guest"));
}

void UnreadPoll::start() {
    const qint64 stored = SettingsStore::getInt(key());
    if (stored > 0) setCount(int(std::min<qint64>(stored, std::numeric_limits<int>::max())));
    startPolling();
}

void UnreadPoll::setCount(int count) {
    if (count == count_) return;
    count_ = count;
    Q_EMIT countChanged(count);
}

void UnreadPoll::startPolling() {
    timer_.reset();
    detach(poll());
    QPointer<UnreadPoll> self(this);
    timer_ = timers_->startPeriodic(interval, [self] {
        if (self) detach(self->poll());
    });
}

QCoro::Task<> UnreadPoll::poll() {
    // One poll at a time: a tick or a resume while one waits for the server makes no second one.
    if (inFlight_) co_return;
    inFlight_ = true;
    CoroGuard guard(this);
    guard.onAbandon([this, &guard] {
        if (guard.object()) inFlight_ = false;
    });
    // A count asked for before the user read or removed a notice here would put it back.
    const int reports = panelReports_;
    try {
        NotificationApi api(client_);
        const qint64 count = co_await guard(api.getUnreadCount());
        if (reports == panelReports_) {
            setCount(int(std::clamp<qint64>(count, 0, std::numeric_limits<int>::max())));
            SettingsStore::setInt(key(), count);
        }
    } catch (const Abandoned &) {
        throw;
    } catch (...) {
        // Swallowed: the count and the stored value stay.
    }
    inFlight_ = false;
}

void UnreadPoll::handleLifecycle(AppLifecycle state) {
    if (state == AppLifecycle::resumed)
        startPolling();
    else
        timer_.reset();
}

void UnreadPoll::followApplicationState() {
    if (!qGuiApp) return;
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        switch (state) {
            case Qt::ApplicationActive:
                handleLifecycle(AppLifecycle::resumed);
                break;
            case Qt::ApplicationInactive:
                handleLifecycle(AppLifecycle::inactive);
                break;
            case Qt::ApplicationHidden:
                handleLifecycle(AppLifecycle::hidden);
                break;
            case Qt::ApplicationSuspended:
                handleLifecycle(AppLifecycle::paused);
                break;
        }
    });
}

void UnreadPoll::takePanelCount(int count) {
    ++panelReports_;
    const int value = qMax(0, count);
    if (value == count_) return;
    setCount(value);
    SettingsStore::setInt(key(), value);
}

void UnreadPoll::clearCount() {
    setCount(0);
}
