#pragma once

// History rows built from server threads, the placeholder row of a thread just created, and the
// display order of the rows. Shared by the home shell and the list refill.

#include "data/models/conversation_models.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace HistoryRows {

// id and thread id from the thread; time: updated-at, else created-at, else ""; pinned when the
// metadata "pinned" is true or the number 1.
HistItem fromThread(const Thread &thread, bool active);
// The agent a thread was opened with: the metadata "agent_name" of an agent-direct thread,
// trimmed; none when empty.
std::optional<QString> agentOf(const Thread &thread);

// "新对话", mode "chat", stamped with the local time given.
HistItem placeholder(const QString &threadId, const QDateTime &nowLocal);
// yyyy-MM-dd HH:mm:ss.mmm, then three digits of microseconds when they are not zero.
QString placeholderTime(const QDateTime &local);

// A row's time as microseconds since the epoch. The server writes ISO times with an offset and
// up to six fraction digits ("2025-06-01T10:00:00.123456+00:00"); the placeholder writes local
// time with a space. Both compare as the instants they name; anything else has no time.
std::optional<qint64> timeMicros(const QString &text);

// Pinned rows first; within each group the latest time first; rows without a time last. Stable:
// rows that compare equal keep their order.
void sort(QList<HistItem> &rows);

}  // namespace HistoryRows
