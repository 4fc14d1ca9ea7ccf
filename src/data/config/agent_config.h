#pragma once

// The fixed display order of the built-in research agents.

#include <QList>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <functional>

class AgentConfig {
public:
    AgentConfig() = delete;

    // The built-in agents, in display order.
    static const QStringList &orderedNames();
    // Index in the fixed order (exact, case-sensitive), or -1.
    static int sortIndex(const QString &name);
    // The display name when it is not empty, else the name.
    static QString displayName(const QString &name, const QString &displayName) {
        return displayName.isEmpty() ? name : displayName;
    }
    // A sorted copy: built-in agents in their order, then the others in the order they came.
    template <class T>
    static QList<T> sort(const QList<T> &items, const std::function<QString(const T &)> &nameOf) {
        QList<T> out = items;
        std::stable_sort(out.begin(), out.end(), [&nameOf](const T &a, const T &b) {
            const int ia = sortIndex(nameOf(a));
            const int ib = sortIndex(nameOf(b));
            if (ia < 0) return false;
            if (ib < 0) return true;
            return ia < ib;
        });
        return out;
    }
};
