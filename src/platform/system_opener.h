#pragma once

// Opening a file with the system's default program for its type, behind a small interface so
// tests replace it. The path goes to the system's open-document operation as data; no command
// line is ever built from it.

#include <QCoro/QCoroTask>
#include <QString>

class SystemOpener {
public:
    struct Result {
        int code = 0;   // 0: opened
        QString error;  // the system's message otherwise
    };
    virtual ~SystemOpener() = default;
    // Raises when the request cannot be made at all.
    virtual QCoro::Task<Result> openFile(QString path) = 0;

    static SystemOpener &current();
    // Tests: this opener answers instead of the system's; nullptr restores it.
    static void setForTests(SystemOpener *opener);
};
