// SPDX-License-Identifier: MIT
// q5chart.h: the version, contexts, their last error and interrupt request.
#include "Charts/CApi/CallGuard.h"

#include <new>

using Varneth::Charts::TableCall;

extern "C" {

Q5CHART_API const char* Q5CHART_CALL q5chart_version(void) {
    return Q5CHART_VERSION_TEXT;
}

Q5CHART_API Q5ChartContext* Q5CHART_CALL q5chart_context_new(void) {
    return new (std::nothrow) Q5ChartContext();
}

Q5CHART_API void Q5CHART_CALL q5chart_context_free(Q5ChartContext* context) {
    delete context;
}

Q5CHART_API int Q5CHART_CALL q5chart_error_code(const Q5ChartContext* context) {
    return context == nullptr ? Q5CHART_ERROR_PARAMETER : context->code;
}

Q5CHART_API const char* Q5CHART_CALL q5chart_error_text(const Q5ChartContext* context) {
    return context == nullptr ? "" : context->text.c_str();
}

Q5CHART_API int Q5CHART_CALL q5chart_error_call(const Q5ChartContext* context,
                                                const char** function, int* code,
                                                const char** lastError, const char** extended) {
    if (context == nullptr || !context->call) {
        return Q5CHART_ERROR_PARAMETER;
    }
    const TableCall& call = *context->call;
    Varneth::Charts::CApi::Put(function, call.function.c_str());
    Varneth::Charts::CApi::Put(code, call.code);
    Varneth::Charts::CApi::Put(lastError, call.lastError.c_str());
    Varneth::Charts::CApi::Put(extended, call.extended.c_str());
    return Q5CHART_OK;
}

Q5CHART_API void Q5CHART_CALL q5chart_interrupt(Q5ChartContext* context) {
    if (context != nullptr) {
        context->interrupt.Request();
    }
}

Q5CHART_API void Q5CHART_CALL q5chart_clear_interrupt(Q5ChartContext* context) {
    if (context != nullptr) {
        context->interrupt.Clear();
    }
}

} // extern "C"
