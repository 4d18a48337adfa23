// SPDX-License-Identifier: MIT
#include "Charts/CApi/CallGuard.h"

#include <new>

namespace Varneth::Charts::CApi {

void KeepFailure(Q5ChartContext& context) noexcept {
    try {
        try {
            throw;
        } catch (const ChartError& error) {
            context.code = static_cast<int>(error.GetKind());
            context.text = error.what();
            context.call = error.Call();
        } catch (const std::bad_alloc&) {
            context.code = static_cast<int>(ChartError::Kind::Internal);
            context.text = "out of memory";
        } catch (const std::exception& error) {
            context.code = static_cast<int>(ChartError::Kind::Internal);
            context.text = error.what();
        } catch (...) {
            context.code = static_cast<int>(ChartError::Kind::Internal);
            context.text = "a failure of unknown kind";
        }
    } catch (...) {
        // Copying a text ran out of memory: the code alone tells.
        context.code = static_cast<int>(ChartError::Kind::Internal);
        context.text.clear();
    }
}

void Require(const void* pointer, const char* what) {
    if (pointer == nullptr) {
        throw ChartError(ChartError::Kind::Parameter, std::string(what) + " is missing");
    }
}

} // namespace Varneth::Charts::CApi
