// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>
#include <vector>

namespace Varneth::DeviceDriver::Generic::Configuration {

/// One typed value: undefined (-1), a long (0), a vector of longs (1), a float (2) or a
/// vector of floats (3). Only the vector that the type names holds data.
class Property {
public:
    enum Type : int32_t { Undefined = -1, Long = 0, LongVector = 1, Float = 2, FloatVector = 3 };

    Property();
    explicit Property(int32_t value);
    explicit Property(float value);
    explicit Property(const std::vector<int32_t>& values);
    explicit Property(const std::vector<float>& values);

    void Assign(int32_t value);
    void Assign(float value);
    void Assign(const std::vector<int32_t>& values);
    void Assign(const std::vector<float>& values);

    int32_t GetType() const { return type_; }
    /// First element of the long / float vector; the caller knows the type. An empty vector
    /// fails with OutOfRangeException rather than being read past its end.
    int32_t AsLong() const;
    float AsFloat() const;
    const std::vector<int32_t>& AsLongVector() const { return longs_; }
    const std::vector<float>& AsFloatVector() const { return floats_; }

    /// 4 x the element count of the vector that the type names; 0 when undefined.
    uint32_t SizeOf() const;
    /// Each element as 4 bytes in the requested order (false: least significant first).
    /// Fails with RuntimeException "Invalid configuration data type." when undefined.
    std::vector<uint8_t> AsByteVector(bool bigEndian) const;

    bool operator==(const Property& other) const;
    bool operator!=(const Property& other) const { return !(*this == other); }

private:
    void AssignInternal(const std::vector<float>& values, int32_t type);
    void AssignInternal(const std::vector<int32_t>& values, int32_t type);

    std::vector<float> floats_;
    std::vector<int32_t> longs_;
    int32_t type_;
};

} // namespace Varneth::DeviceDriver::Generic::Configuration
