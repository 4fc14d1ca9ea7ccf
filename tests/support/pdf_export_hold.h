#pragma once

// Holds every PDF export on its own thread (MdToPdfConverter::save) that starts while the hold
// lives at the end of its first page, until released (at the latest when the hold goes), so that a
// test acts while an export is surely midway.

#include "utils/pdf/md_to_pdf_converter.h"

#include <condition_variable>
#include <memory>
#include <mutex>

class PdfExportHold {
public:
    PdfExportHold() {
        MdToPdfConverter::setStepHookForTests([state = state_](const MdToPdfConverter::Progress &p) {
            if (p.pagesWritten.load() != 1) return;
            std::unique_lock lock(state->mutex);
            ++state->waiting;
            state->changed.wait(lock, [&] { return state->released; });
            --state->waiting;
        });
    }
    ~PdfExportHold() {
        release();
        MdToPdfConverter::setStepHookForTests({});
    }
    PdfExportHold(const PdfExportHold &) = delete;
    PdfExportHold &operator=(const PdfExportHold &) = delete;

    // How many exports wait at their first page now.
    int waiting() const {
        std::lock_guard lock(state_->mutex);
        return state_->waiting;
    }
    void release() {
        {
            std::lock_guard lock(state_->mutex);
            state_->released = true;
        }
        state_->changed.notify_all();
    }

private:
    struct State {
        mutable std::mutex mutex;
        std::condition_variable changed;
        bool released = false;
        int waiting = 0;
    };
    // Shared with the hook, which an export's thread keeps as long as it runs.
    std::shared_ptr<State> state_ = std::make_shared<State>();
};
