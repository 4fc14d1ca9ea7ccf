#pragma once

// The models a question can go with: the cached catalogue at once, then the server's, and the one
// the questions name (the first found). One catalogue serves every thread the page shows.

#include "features/chat/chat_backend.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>

class ChatModelCatalogue : public QObject {
public:
    // `changed` follows every change of the list or of the chosen model.
    ChatModelCatalogue(std::shared_ptr<ChatBackend> backend, std::shared_ptr<ChatStore> store,
                       std::function<void()> changed);

    QCoro::Task<> load();
    // The cache was cleared: the list goes and is loaded anew.
    void reload();

    const QList<ModelInfo> &models() const { return models_; }
    const std::optional<QString> &selectedName() const { return selectedName_; }

private:
    std::shared_ptr<ChatBackend> backend_;
    std::shared_ptr<ChatStore> store_;
    std::function<void()> changed_;
    QList<ModelInfo> models_;
    std::optional<QString> selectedName_;
};
