// SPDX-License-Identifier: MIT
#include "Utilities/Exceptions/Exceptions.h"

namespace Varneth::Utilities::Exceptions {

// Out-of-line destructors anchor each class's type information in one place.
LogicException::~LogicException() = default;
DomainException::~DomainException() = default;
InvalidArgumentException::~InvalidArgumentException() = default;
LengthException::~LengthException() = default;
OutOfRangeException::~OutOfRangeException() = default;
RuntimeException::~RuntimeException() = default;
OverflowException::~OverflowException() = default;
UnderflowException::~UnderflowException() = default;
RangeException::~RangeException() = default;
BadAllocException::~BadAllocException() = default;
BadCastException::~BadCastException() = default;
BadTypeidException::~BadTypeidException() = default;
BusinessException::~BusinessException() = default;
CalculationProblemException::~CalculationProblemException() = default;
NullPointerException::~NullPointerException() = default;
ResourceException::~ResourceException() = default;
ResourceNotAvailableException::~ResourceNotAvailableException() = default;

} // namespace Varneth::Utilities::Exceptions
