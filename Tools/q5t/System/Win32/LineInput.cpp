// SPDX-License-Identifier: MIT
#include "System/LineInput.h"

#include <chrono>
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <thread>

namespace Varneth::Tools::q5t {

namespace {

// Windows cannot wait on a pipe or a console for a line with a time limit as poll does:
// a thread of its own reads the lines and hands them over. It is left running when q5t
// is done, blocked in its read until the process ends.
class StandardInput : public LineInput {
public:
    StandardInput() : state_(std::make_shared<State>()) {
        std::thread([state = state_] {
            std::string line;
            while (std::getline(std::cin, line)) {
                std::lock_guard<std::mutex> lock(state->mutex);
                ++state->lines;
                state->changed.notify_all();
            }
            std::lock_guard<std::mutex> lock(state->mutex);
            state->closed = true;
            state->changed.notify_all();
        }).detach();
    }

    Result Wait(int milliseconds) override {
        std::unique_lock<std::mutex> lock(state_->mutex);
        state_->changed.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                 [this] { return state_->lines > 0 || state_->closed; });
        if (state_->lines > 0) {
            --state_->lines;
            return Result::Line;
        }
        return state_->closed ? Result::Closed : Result::Timeout;
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        int lines = 0;
        bool closed = false;
    };
    std::shared_ptr<State> state_;
};

} // namespace

std::unique_ptr<LineInput> LineInput::Standard() {
    return std::make_unique<StandardInput>();
}

} // namespace Varneth::Tools::q5t
