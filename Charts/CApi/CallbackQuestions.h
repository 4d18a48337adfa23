// SPDX-License-Identifier: MIT
#pragma once
#include "Charts/Reading/ChartTeacher.h"
#include "q5chart.h"

namespace Varneth::Charts::CApi {

/// Teaching's questions over the host's callbacks of Q5ChartTeachCallbacks (none: the
/// instrument's button alone answers).
class CallbackQuestions : public TeachingQuestions {
public:
    explicit CallbackQuestions(const Q5ChartTeachCallbacks* callbacks) : callbacks_(callbacks) {}

    void Ask(int index, const ChartPatch& patch, const std::string& where) override;
    bool Answered(int milliseconds) override;
    void Taught(int index, const ChartPatch& patch, const Point& at) override;

private:
    const Q5ChartTeachCallbacks* callbacks_;
};

} // namespace Varneth::Charts::CApi
