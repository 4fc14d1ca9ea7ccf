#pragma once

// "MCP 管理": the MCP servers the service offers with the user's configuration of each, their
// on/off switches, and the key and help dialogs of servers that need the user's own API key. The
// home shell builds it once, hidden; it loads when built, after every cache clear and after every
// successful save, and keeps its rows while hidden.

#include "features/mcp/mcp_manage_state.h"
#include "layout/scaffold_parts.h"

#include <QStyledItemDelegate>
#include <QUrl>
#include <QWidget>
#include <functional>

class BaseDialog;
class QListView;
class QStackedWidget;
class ApiKeyInputDialog;
class ApiKeyHelpDialog;

// One server: the puzzle-piece tile, the name (with "默认开启" for a built-in server) over its
// description, for a server that needs a key the "?" help button and the key button, and the
// switch, measured and painted from SettingsPalette::McpRowStyle. The switch reacts only where
// McpManageState::switchUsable says so.
class McpServerRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    struct Parts {
        QRect card, tile, help, key, toggle;
        int textLeft = 0, textRight = 0;
    };
    // Where the parts of `row` lie when it is drawn in `rect`; help and key are empty for a server
    // that needs no key.
    static Parts partsOf(const QRect &rect, const McpServerDisplay &row);
    static QString keyButtonText(const McpServerDisplay &row);  // "编辑 Key" or "配置 Key"

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

Q_SIGNALS:
    void helpRequested(const QString &name);
    void keyRequested(const QString &name);
    void toggleRequested(const QString &name, bool enabled);

private:
    enum class Part { none, help, key, toggle };
    static Part partAt(const QRect &rect, const McpServerDisplay &row, const QPoint &pos);
    QString pressedName_;
    Part pressedPart_ = Part::none;
};

class McpManagePage : public OverlayPage {
    Q_OBJECT
public:
    struct Deps {
        McpManageDeps state;
        std::function<bool(const QUrl &)> openUrl;  // default: the system's handler
    };

    explicit McpManagePage(QWidget *parent = nullptr, Deps deps = {});

    static constexpr int kWidth = 560, kHeight = 680;

    McpManageState &state() const { return *state_; }
    BaseDialog *dialog() const { return dialog_; }
    QListView *listView() const { return list_; }
    bool showsSpinner() const;
    bool showsEmpty() const;
    bool showsList() const;
    QStringList shownNames() const;
    // A row's parts in the list viewport's coordinates; empty when the row is not shown.
    McpServerRowDelegate::Parts rowParts(const QString &name) const;

    // What the row's buttons do.
    ApiKeyInputDialog *openKeyDialog(const QString &name);
    ApiKeyHelpDialog *openHelpDialog(const QString &name);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildBody();
    QWidget *buildEmptyPane();
    QWidget *buildListPage();
    void sync();

    Deps deps_;
    McpManageState *state_;
    BaseDialog *dialog_;
    QStackedWidget *body_;
    QListView *list_;
    McpServerRowDelegate *delegate_;
};
