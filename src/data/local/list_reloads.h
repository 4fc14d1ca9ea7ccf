#pragma once

// A page that reloads a cached list by itself when the caches are cleared says so here, by the
// list's cache key, so that the list refill after the same clear waits for that reload instead of
// asking the server for the list a second time. A clear forgets the reloads of the clear before.

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

class ListReload : public QObject {
    Q_OBJECT
public:
    bool ended() const { return ended_; }
    bool succeeded() const { return succeeded_; }
    // The reload answered (true) or failed; a reload dropped before it ended counts as failed.
    void end(bool succeeded);

Q_SIGNALS:
    void finished();

private:
    bool ended_ = false;
    bool succeeded_ = false;
};

// The page's side of a reload: it ends the reload, or its going does (as failed).
class ListReloadHandle {
public:
    explicit ListReloadHandle(std::shared_ptr<ListReload> reload) : reload_(std::move(reload)) {}
    ~ListReloadHandle() { reload_->end(false); }
    ListReloadHandle(const ListReloadHandle &) = delete;
    ListReloadHandle &operator=(const ListReloadHandle &) = delete;
    void end(bool succeeded) { reload_->end(succeeded); }

private:
    std::shared_ptr<ListReload> reload_;
};

namespace ListReloads {

// The page's reload of `key` after the last clear.
std::unique_ptr<ListReloadHandle> begin(const QString &key);
// Waits for the reload of `key` after the last clear: whether it succeeded, or none when no page
// reloads that list.
QCoro::Task<std::optional<bool>> wait(QString key);
void forgetAll();

}  // namespace ListReloads
