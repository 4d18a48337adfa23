// SPDX-License-Identifier: MIT
#pragma once
// The handler pattern every named operation of the library wraps its body in, its
// qualified name written once, at the top:
//
//     void q5Table::Initialize() {
//         Q5_GUARD("Varneth::DeviceDriver::Q5T::q5Table::Initialize")
//         ...body...
//         throw TableException("...", Q5_HERE());
//         ...
//         Q5_CATCH()
//     }
//
// A traceable failure leaving the body gets this operation's location appended and is
// thrown on as the same object; a standard exception is re-made as its traceable adapter;
// anything else becomes a RuntimeException "unkown exception caught". Q5_HERE() is a
// location in the operation for a failure raised right there; a helper that raises for its
// caller takes a Site (Q5_SITE()). Location texts are built only when an exception passes.
// A part of an operation that raises under the operation's name says so with
// Q5_OPERATION(name).
#include <cstddef>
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

/// Where a failure is raised: an operation's name, a file and a line; its text is made only
/// for a failure that is thrown.
struct Site {
    const char* function;
    const char* file;
    int line;
    std::string Location() const;
};

/// Outside any guarded operation: Q5_HERE() and Q5_CATCH() need a name there.
struct NoOperation {};

/// The name a location carries: the one written at the macro, else the operation's.
template <size_t N>
const char* OperationName(const char* operation, const char (&written)[N]) {
    return N > 1 ? written : operation;
}
template <size_t N>
const char* OperationName(NoOperation, const char (&written)[N]) {
    static_assert(N > 1, "outside a Q5_GUARD, a location needs the operation's name");
    return written;
}

} // namespace Varneth::Utilities::Exceptions

/// The name every location of this scope names, unless one says otherwise.
inline constexpr ::Varneth::Utilities::Exceptions::NoOperation q5Operation{};

/// A part of an operation, raising under that operation's name (its own has no guard).
#define Q5_OPERATION(qualifiedName) static constexpr const char* q5Operation = qualifiedName

/// The start of an operation's guarded body; its name goes in once, here.
#define Q5_GUARD(qualifiedName)                                                                    \
    Q5_OPERATION(qualifiedName);                                                                   \
    try {

/// The end of a guarded body: the handler pattern, with the operation's location.
#define Q5_CATCH(...)                                                                              \
    }                                                                                              \
    catch (...) {                                                                                  \
        ::Varneth::Utilities::Exceptions::RethrowWithLocation(                                     \
            ::Varneth::Utilities::Exceptions::OperationName(q5Operation, "" __VA_ARGS__),          \
            __FILE__, __LINE__);                                                                   \
    }

/// A location for a failure raised right here by the operation.
#define Q5_HERE(...)                                                                               \
    ::Varneth::Utilities::Exceptions::MakeLocation(                                                \
        "", ::Varneth::Utilities::Exceptions::OperationName(q5Operation, "" __VA_ARGS__),          \
        __FILE__, __LINE__)

/// A site for a helper that raises for the operation.
#define Q5_SITE()                                                                                  \
    ::Varneth::Utilities::Exceptions::Site {                                                       \
        q5Operation, __FILE__, __LINE__                                                            \
    }
