#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace standin {

// The notices of the bell, newest first, as the server lists them.
struct BellState {
    QJsonArray notices;
    BellState();

    int unreadCount() const;
    int indexOf(const QString &id) const;  // by the text form of "id"; -1 when absent
};

}  // namespace standin
