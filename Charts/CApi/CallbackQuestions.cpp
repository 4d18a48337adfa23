// SPDX-License-Identifier: MIT
#include "Charts/CApi/CallbackQuestions.h"

#include "Charts/ChartError.h"

#include <chrono>
#include <thread>

namespace Varneth::Charts::CApi {

void CallbackQuestions::Ask(int index, const ChartPatch& patch, const std::string& where) {
    if (callbacks_ != nullptr && callbacks_->ask != nullptr) {
        callbacks_->ask(callbacks_->user, index, patch.Location().c_str(), where.c_str());
    }
}

bool CallbackQuestions::Answered(int milliseconds) {
    if (callbacks_ == nullptr || callbacks_->answered == nullptr) {
        // The button alone answers: the teacher looks at it after this wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        return false;
    }
    const int answer = callbacks_->answered(callbacks_->user, milliseconds);
    if (answer < 0) {
        throw ChartError(ChartError::Kind::Interrupted, "the teaching was stopped");
    }
    return answer > 0;
}

void CallbackQuestions::Taught(int index, const ChartPatch& patch, const Point& at) {
    if (callbacks_ != nullptr && callbacks_->taught != nullptr) {
        callbacks_->taught(callbacks_->user, index, patch.Location().c_str(), at.x, at.y);
    }
}

} // namespace Varneth::Charts::CApi
