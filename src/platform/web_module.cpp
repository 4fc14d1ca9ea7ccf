#include "platform/web_module.h"

#include "utils/logger.h"

#include <QCoreApplication>
#include <QLibrary>

namespace {
WebModule *&slot() {
    static WebModule *module = nullptr;
    return module;
}
}  // namespace

WebModule *WebModule::instance() {
    if (slot()) return slot();
    static bool tried = false;
    if (tried) return nullptr;
    tried = true;
    QLibrary library(QCoreApplication::applicationDirPath() + QStringLiteral("/mirelweb"));
    auto entry = reinterpret_cast<MirelWebModuleEntry *>(library.resolve("mirel_web_module"));
    if (!entry) {
        Logger::w(QStringLiteral("WebModule"),
                  QStringLiteral("web view library unavailable: %1").arg(library.errorString()));
        return nullptr;
    }
    slot() = entry();
    return slot();
}

void WebModule::setForTests(WebModule *module) {
    slot() = module;
}
