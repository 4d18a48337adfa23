// SPDX-License-Identifier: MIT
#include "q5OptionGuard.h"

#include "Utilities/Exceptions/Guard.h"
#include "Utilities/Tools/BestEffort.h"
#include "q5Bridge.h"

namespace Varneth::DeviceDriver::Q5T {

q5OptionGuard::q5OptionGuard(const std::string& key) : key_(key) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5OptionGuard::q5OptionGuard")
    value_ = q5Bridge::Instance().Q5_GetOption(key_);
    Q5_CATCH()
}

q5OptionGuard::~q5OptionGuard() {
    // Runs while a failure may be unwinding: restoring is best effort and never throws.
    Utilities::Tools::BestEffort([this] { q5Bridge::Instance().Q5_SetOption(key_, value_); });
}

} // namespace Varneth::DeviceDriver::Q5T
