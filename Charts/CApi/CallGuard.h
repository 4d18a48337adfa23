// SPDX-License-Identifier: MIT
#pragma once
#include "Charts/CApi/Handles.h"

#include <exception>
#include <string>

namespace Varneth::Charts::CApi {

/// The boundary of every function of q5chart.h that takes a context: the context's last
/// error is cleared, `work` runs, and whatever it throws becomes the last error (a
/// ChartError's kind and text; anything else Q5CHART_ERROR_INTERNAL), so that no exception
/// leaves the library. Returns the last error's code: Q5CHART_OK when `work` succeeded, and
/// Q5CHART_ERROR_PARAMETER at once for a null context.
template <class Work>
int Guarded(Q5ChartContext* context, Work&& work);

/// Stores `value` where the host asked for it: an output of q5chart.h that may be null.
template <class T, class V>
void Put(T* out, const V& value) {
    if (out != nullptr) {
        *out = value;
    }
}

/// Sets the context's last error from the exception being handled.
void KeepFailure(Q5ChartContext& context) noexcept;

/// Throws ChartError (Kind::Parameter): "<what> is missing" for a null pointer.
void Require(const void* pointer, const char* what);

/// Throws ChartError (Kind::Parameter) unless the host's structure `what` says it is of the
/// size this library knows (its `size` member), so that a host built against another form of
/// it is refused instead of read wrong.
template <class Structure>
void RequireSize(const Structure& structure, const char* what) {
    if (structure.size != sizeof(Structure)) {
        throw ChartError(ChartError::Kind::Parameter,
                         std::string(what) + " has the size " + std::to_string(structure.size) +
                             ", not " + std::to_string(sizeof(Structure)) +
                             " (set its size member to sizeof)");
    }
}

template <class Work>
int Guarded(Q5ChartContext* context, Work&& work) {
    if (context == nullptr) {
        return static_cast<int>(ChartError::Kind::Parameter);
    }
    context->code = 0;
    context->text.clear();
    context->call.reset();
    try {
        work();
    } catch (...) {
        KeepFailure(*context);
    }
    return context->code;
}

} // namespace Varneth::Charts::CApi
