#include "platform/web_module.h"

#include "utils/logger.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLibrary>
#include <QOpenGLContext>

QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);
Q_GUI_EXPORT QOpenGLContext *qt_gl_global_share_context();
QT_END_NAMESPACE

namespace {
WebModule *&slot() {
    static WebModule *module = nullptr;
    return module;
}

QOpenGLContext *ownShareContext = nullptr;

void dropShareContext() {
    if (qt_gl_global_share_context() == ownShareContext) qt_gl_set_global_share_context(nullptr);
    delete ownShareContext;
    ownShareContext = nullptr;
}

// The web engine draws through OpenGL contexts shared with one global context. Loaded after the
// application object, it finds none and crashes at its first profile; Qt::AA_ShareOpenGLContexts
// before the application object would make one at every start, loading the OpenGL driver (tens of
// megabytes and a slower splash) for sessions that never open a web view. So the context is made
// here, the way the engine itself makes it when it is started after the application object.
void shareOpenGLContexts() {
    if (qt_gl_global_share_context() || !qobject_cast<QGuiApplication *>(QCoreApplication::instance())) return;
    ownShareContext = new QOpenGLContext;
    ownShareContext->setFormat(QSurfaceFormat::defaultFormat());
    // Installed even when it cannot be created: the engine reads the global context at its first
    // profile and crashes on none, while an uncreated one it takes for failed OpenGL and goes on
    // (tst_webview_environment_without_opengl).
    if (!ownShareContext->create())
        Logger::w(QStringLiteral("WebModule"), QStringLiteral("shared OpenGL context could not be created"));
    qt_gl_set_global_share_context(ownShareContext);
    qAddPostRoutine(dropShareContext);
}
}  // namespace

WebModule *WebModule::instance() {
    if (slot()) return slot();
    static bool tried = false;
    if (tried) return nullptr;
    tried = true;
    shareOpenGLContexts();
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
