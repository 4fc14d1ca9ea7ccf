#pragma once

// Stand-ins for the system's folder picker and "open with the default program", installed for
// the life of a fixture.

#include "platform/folder_picker.h"
#include "platform/system_opener.h"

#include <QStringList>
#include <optional>
#include <stdexcept>

class FakeFolderPicker : public FolderPicker {
public:
    FakeFolderPicker() { FolderPicker::setForTests(this); }
    ~FakeFolderPicker() override { FolderPicker::setForTests(nullptr); }

    std::optional<QString> answer;  // none: the user cancels
    bool fails = false;
    QStringList titles;  // one per call

    QCoro::Task<std::optional<QString>> pickFolder(QString title) override {
        titles << title;
        if (fails) throw std::runtime_error("picker crashed");
        // A copy: QCoro's co_return moves from an lvalue it is given.
        std::optional<QString> chosen = answer;
        co_return chosen;
    }
};

class FakeOpener : public SystemOpener {
public:
    FakeOpener() { SystemOpener::setForTests(this); }
    ~FakeOpener() override { SystemOpener::setForTests(nullptr); }

    Result result;
    bool fails = false;
    QStringList opened;

    QCoro::Task<Result> openFile(QString path) override {
        opened << path;
        if (fails) throw std::runtime_error("cannot start the open request");
        Result r = result;
        co_return r;
    }
};
