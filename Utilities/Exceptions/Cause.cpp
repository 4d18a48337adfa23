// SPDX-License-Identifier: MIT
#include "Utilities/Exceptions/Cause.h"

#include "Utilities/Exceptions/TraceableException.h"
#include "Utilities/Exceptions/TypeName.h"

namespace Varneth::Utilities::Exceptions {

Cause::Cause() : type_(&typeid(Cause)), empty_(true) {}

Cause::Cause(const std::type_info& type, std::vector<std::string> trace, std::string message)
    : type_(&type), trace_(std::move(trace)), message_(std::move(message)), empty_(false) {}

Cause Cause::Of(const std::exception& exception) {
    std::vector<std::string> trace;
    if (auto traceable = dynamic_cast<const TraceableException*>(&exception))
        trace = traceable->Trace();
    return Cause(typeid(exception), std::move(trace), exception.what());
}

std::string Cause::TypeName() const {
    return Exceptions::TypeName(*type_);
}

} // namespace Varneth::Utilities::Exceptions
