// SPDX-License-Identifier: MIT
#include "Utilities/Exceptions/Guard.h"

#include "Utilities/Exceptions/Exceptions.h"
#include "Utilities/Exceptions/Location.h"
#include "Utilities/Exceptions/TypeName.h"

#include <typeinfo>

namespace Varneth::Utilities::Exceptions {

void ThrowAdapted(const std::exception& e, const std::string& location) {
    const std::type_info& type = typeid(e);
    if (type == typeid(std::logic_error))
        throw LogicException(e.what(), location);
    if (type == typeid(std::domain_error))
        throw DomainException(e.what(), location);
    if (type == typeid(std::invalid_argument))
        throw InvalidArgumentException(e.what(), location);
    if (type == typeid(std::length_error))
        throw LengthException(e.what(), location);
    if (type == typeid(std::out_of_range))
        throw OutOfRangeException(e.what(), location);
    if (type == typeid(std::runtime_error))
        throw RuntimeException(e.what(), location);
    if (type == typeid(std::overflow_error))
        throw OverflowException(e.what(), location);
    if (type == typeid(std::underflow_error))
        throw UnderflowException(e.what(), location);
    if (type == typeid(std::range_error))
        throw RangeException(e.what(), location);
    if (type == typeid(std::bad_alloc))
        throw BadAllocException(e.what(), location);
    if (type == typeid(std::bad_cast))
        throw BadCastException(e.what(), location);
    if (type == typeid(std::bad_typeid))
        throw BadTypeidException(e.what(), location);
    throw RuntimeException(TypeName(type) + " " + e.what(), location);
}

std::string Site::Location() const {
    return MakeLocation("", function, file, line);
}

void RethrowWithLocation(const char* function, const char* file, int line) {
    try {
        throw;
    } catch (TraceableException& traceable) {
        traceable.AddLocation(MakeLocation("", function, file, line));
        throw;
    } catch (const std::exception& standard) {
        ThrowAdapted(standard, MakeLocation("", function, file, line));
    } catch (...) {
        throw RuntimeException("unkown exception caught", MakeLocation("", function, file, line));
    }
}

} // namespace Varneth::Utilities::Exceptions
