// SPDX-License-Identifier: MIT
#pragma once
#include <string>

namespace Varneth::DeviceDriver::Q5T {

/// Reads an instrument SDK option at construction and sets it back at destruction, on
/// every path.
class q5OptionGuard {
public:
    explicit q5OptionGuard(const std::string& key);
    ~q5OptionGuard();
    q5OptionGuard(const q5OptionGuard&) = delete;
    q5OptionGuard& operator=(const q5OptionGuard&) = delete;

private:
    std::string key_;
    std::string value_;
};

} // namespace Varneth::DeviceDriver::Q5T
