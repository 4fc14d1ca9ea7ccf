/*
 * A process-wide bus that posts the cache-cleared signal to the event loop rather than emitting it
 * in place.
 */
#include "data/local/cache_event_bus.h"

#include <QMetaObject>

CacheEventBus &CacheEventBus::instance() {
    static CacheEventBus *bus = new CacheEventBus();
    return *bus;
}

void CacheEventBus::notifyCacheCleared() {
    QMetaObject::invokeMethod(
        &instance(), [] { Q_EMIT instance().cacheCleared(); }, Qt::QueuedConnection);
}
