#pragma once

// History rows, a fixed clock and a recorder of the history views' signals, for the sidebar,
// the history page and their pictures.

#include "data/models/conversation_models.h"
#include "features/home/shell_views.h"

#include <QDateTime>
#include <QList>
#include <QStringList>
#include <QTimeZone>

namespace historyfixture {

// 2025-03-10 12:00 at UTC+8: the "now" of every case here.
inline QDateTime now() {
    return QDateTime(QDate(2025, 3, 10), QTime(12, 0), QTimeZone(8 * 3600));
}

inline HistItem row(const QString &id, const QString &title, const QString &time = {}, bool pinned = false,
                    const QString &mode = QStringLiteral("chat"), bool agentDirect = false) {
    HistItem item;
    item.id = id;
    item.threadId = id;
    item.title = title;
    item.time = time;
    item.pinned = pinned;
    item.mode = mode;
    item.isAgentDirect = agentDirect;
    return item;
}

// A time `seconds` before now, as the server writes it (UTC with an offset).
inline QString ago(qint64 seconds) {
    return now().addSecs(-seconds).toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz000+00:00"));
}

inline QList<HistItem> sampleRows() {
    return {row(QStringLiteral("t1"), QStringLiteral("贵州茅台估值分析"), ago(90), true, QStringLiteral("agent")),
            row(QStringLiteral("t2"), QStringLiteral("宁德时代 Q3 财报解读"), ago(25 * 60), false,
                QStringLiteral("agent"), true),
            row(QStringLiteral("t3"), QStringLiteral("Report 2025 半导体行业景气度跟踪与主要公司对比"), ago(3 * 3600)),
            row(QStringLiteral("t4"), QStringLiteral("招商银行分红"), ago(26 * 3600), false, QStringLiteral("agent")),
            row(QStringLiteral("t5"), QStringLiteral("美联储议息会议影响"), ago(40 * 24 * 3600)),
            row(QStringLiteral("t6"), QStringLiteral("没有时间的对话"))};
}

// Every signal of a history view, written down as "name:args".
struct Recorder {
    QStringList calls;
    void listen(HistoryListView *view) {
        QObject::connect(view, &HistoryListView::newChatRequested, view,
                         [this] { calls << QStringLiteral("newChat"); });
        QObject::connect(view, &HistoryListView::selected, view,
                         [this](const QString &id) { calls << QStringLiteral("select:") + id; });
        QObject::connect(view, &HistoryListView::pinToggled, view, [this](const QString &id, bool pinned) {
            calls << QStringLiteral("pin:%1:%2").arg(id, pinned ? QStringLiteral("true") : QStringLiteral("false"));
        });
        QObject::connect(view, &HistoryListView::renameRequested, view,
                         [this](const QString &id, const QString &title) {
                             calls << QStringLiteral("rename:%1:%2").arg(id, title);
                         });
        QObject::connect(view, &HistoryListView::deleteRequested, view,
                         [this](const QString &id) { calls << QStringLiteral("delete:") + id; });
    }
    void listen(SidebarView *view) {
        listen(static_cast<HistoryListView *>(view));
        QObject::connect(view, &SidebarView::navRequested, view,
                         [this](PageKey page) { calls << QStringLiteral("nav:%1").arg(pageIndex(page)); });
        const auto record = [this, view](void (SidebarView::*signal)(), const QString &name) {
            QObject::connect(view, signal, view, [this, name] { calls << name; });
        };
        QObject::connect(view, &SidebarView::overlayRequested, view, [this](Overlay overlay) {
            static const OverlayMap<QString> names{{QStringLiteral("accountCenter"), QStringLiteral("mcp"),
                                                    QStringLiteral("channels"), QStringLiteral("settings"),
                                                    QStringLiteral("about")}};
            calls << names[overlay];
        });
        record(&SidebarView::logoutRequested, QStringLiteral("logout"));
    }
};

}  // namespace historyfixture

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace historyfixture {

// The pointer moved to `pos` of `widget` with no button down (QTest skips a move to where the
// pointer already is, which the next window of a case would be).
inline void hoverAt(QWidget *widget, const QPoint &pos) {
    QMouseEvent move(QEvent::MouseMove, QPointF(pos), QPointF(widget->mapToGlobal(pos)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

}  // namespace historyfixture
