// The stand-in REST server as a program, for demos: build/bin/standin_server --port 0 --port-file F
#include "standin/server.h"

#include <QCommandLineParser>
#include <QFile>
#include <QGuiApplication>
#include <cstdio>

int main(int argc, char *argv[]) {
    // The captcha is drawn with QPainter, which needs a GUI application; no window is ever shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1 (0: any free port)."),
                      QStringLiteral("port"), QStringLiteral("0")});
    parser.addOption(
        {QStringLiteral("port-file"), QStringLiteral("Write the chosen port to this file."), QStringLiteral("file")});
    parser.process(app);

    standin::Server server;
    const quint16 port = server.listenLocal(quint16(parser.value(QStringLiteral("port")).toUInt()));
    if (port == 0) {
        std::fprintf(stderr, "standin_server: cannot listen\n");
        return 1;
    }
    std::printf("standin_server listening on %s\n", qPrintable(server.baseUrl().toString()));
    std::fflush(stdout);
    if (parser.isSet(QStringLiteral("port-file"))) {
        QFile f(parser.value(QStringLiteral("port-file")));
        if (f.open(QIODevice::WriteOnly)) f.write(QByteArray::number(port));
    }
    return app.exec();
}
