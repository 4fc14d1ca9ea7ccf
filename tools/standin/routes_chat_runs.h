#pragma once

// Runs on the stand-in agent server that really run: a question sent as a run moves one step each
// time its thread's runs are listed, leaving reasoning, tool calls with their results, a report file
// and a final answer in the shared ChatState. Marker words in the question choose failures.

#include "standin/server.h"

#include <QHash>
#include <QString>

namespace standin {

// The course of each run started here that has not ended yet.
struct ChatRunCourses {
    struct Course {
        QString threadId;
        QString question;
        QString scenario;  // the marker word that chose the course; "" for a normal run
        bool deep = false;
        int step = 0;  // listings seen so far
    };
    QHash<QString, Course> courses;  // run id → course
};

// The demo thread whose agent run is still running.
inline const QString kStandinActiveThreadId = QStringLiteral("5b1f0c2e-8d3a-4f6b-9a21-0c7e4d2f1a06");

void installChatRunRoutes(Server &server);

}  // namespace standin
