#include "utils/resources.h"

#include <QtGlobal>

static void initAssets() {
    Q_INIT_RESOURCE(assets);
    Q_INIT_RESOURCE(fonts);
}

void initAppResources() {
    static const bool done = (initAssets(), true);
    Q_UNUSED(done);
}
