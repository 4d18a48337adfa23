// SPDX-License-Identifier: MIT
#pragma once
// The library's exception family: one traceable adapter per standard exception class,
// and the library's own classes derived from them.
#include "Utilities/Exceptions/ExceptionAdapter.h"

#include <new>
#include <stdexcept>
#include <typeinfo>

namespace Varneth::Utilities::Exceptions {

#define Q5_DECLARE_ADAPTER(Name, Base)                                                             \
    class Name : public Base {                                                                     \
    public:                                                                                        \
        Name(const std::string& message, const std::string& location) : Base(message, location) {} \
        ~Name() override;                                                                          \
    }

Q5_DECLARE_ADAPTER(LogicException, ExceptionAdapter<std::logic_error>);
Q5_DECLARE_ADAPTER(DomainException, ExceptionAdapter<std::domain_error>);
Q5_DECLARE_ADAPTER(InvalidArgumentException, ExceptionAdapter<std::invalid_argument>);
Q5_DECLARE_ADAPTER(LengthException, ExceptionAdapter<std::length_error>);
Q5_DECLARE_ADAPTER(OutOfRangeException, ExceptionAdapter<std::out_of_range>);
Q5_DECLARE_ADAPTER(RuntimeException, ExceptionAdapter<std::runtime_error>);
Q5_DECLARE_ADAPTER(OverflowException, ExceptionAdapter<std::overflow_error>);
Q5_DECLARE_ADAPTER(UnderflowException, ExceptionAdapter<std::underflow_error>);
Q5_DECLARE_ADAPTER(RangeException, ExceptionAdapter<std::range_error>);
Q5_DECLARE_ADAPTER(BadAllocException, ExceptionAdapter<std::bad_alloc>);
Q5_DECLARE_ADAPTER(BadCastException, ExceptionAdapter<std::bad_cast>);
Q5_DECLARE_ADAPTER(BadTypeidException, ExceptionAdapter<std::bad_typeid>);

Q5_DECLARE_ADAPTER(BusinessException, DomainException);
Q5_DECLARE_ADAPTER(CalculationProblemException, BusinessException);
Q5_DECLARE_ADAPTER(NullPointerException, RuntimeException);
Q5_DECLARE_ADAPTER(ResourceException, RuntimeException);
Q5_DECLARE_ADAPTER(ResourceNotAvailableException, ResourceException);

} // namespace Varneth::Utilities::Exceptions
