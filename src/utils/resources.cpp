/*
 * Registers the packaged assets resource once, however often it's called.
 */
#include "utils/resources.h"

#include <QtGlobal>

static void initAssets() { Q_INIT_RESOURCE(assets); }

void initAppResources() {
    static const bool done = (initAssets(), true);
    Q_UNUSED(done);
}
