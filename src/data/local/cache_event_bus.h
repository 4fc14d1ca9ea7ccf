#pragma once

#include <QObject>

// Tells open pages that the caches were cleared; listeners get the event in a later turn of the
// event loop, never inside notifyCacheCleared.
class CacheEventBus : public QObject {
    Q_OBJECT
public:
    static CacheEventBus &instance();
    static void notifyCacheCleared();

Q_SIGNALS:
    void cacheCleared();
};
