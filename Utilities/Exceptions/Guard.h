#pragma once
// The handler pattern every named operation of the library wraps its body in:
//
//     void q5Table::Initialize() {
//         Q5_TRY
//         ...body...
//         Q5_CATCH("Varneth::DeviceDriver::Q5T::q5Table::Initialize")
//     }
//
// A traceable failure leaving the body gets this operation's location appended and is
// thrown on as the same object; a standard exception is re-made as its traceable adapter;
// anything else becomes a RuntimeException "unkown exception caught". The location text is
// built only when an exception passes.
#include <exception>
#include <string>

#include "Utilities/Exceptions/Location.h"

namespace Varneth::Utilities::Exceptions {

/// Called from inside a catch block: applies the handler pattern to the exception being
/// handled and throws the result. Never returns.
[[noreturn]] void RethrowWithLocation(const char* function, const char* file, int line);

/// The traceable form of a standard exception caught at a guard, thrown with the given
/// location: the matching adapter for the twelve standard classes, otherwise a
/// RuntimeException whose message is the type's name, a blank and what().
[[noreturn]] void ThrowAdapted(const std::exception& exception, const std::string& location);

} // namespace Varneth::Utilities::Exceptions

#define Q5_TRY try {
#define Q5_CATCH(qualifiedName)                                                                    \
    }                                                                                              \
    catch (...) {                                                                                  \
        ::Varneth::Utilities::Exceptions::RethrowWithLocation(qualifiedName, __FILE__, __LINE__);  \
    }

/// A location for a failure raised right here by the operation of that name.
#define Q5_HERE(qualifiedName)                                                                     \
    ::Varneth::Utilities::Exceptions::MakeLocation("", qualifiedName, __FILE__, __LINE__)
