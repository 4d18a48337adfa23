// SPDX-License-Identifier: MIT
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace q5sim {

/// Named values of a saved world, as one line of text each: "key value". Numbers are
/// written so that they read back exactly (and always with '.' for the decimal point);
/// byte strings as hex; text with every blank, '%' and control character escaped as %XX.
///
/// The getters answer false for a missing or malformed value and remember the first key
/// that failed, so that a reader can chain them and still say what was wrong.
class StateArchive {
public:
    /// The first line of every file, with the format's version.
    static constexpr const char* Header = "q5sim-state 1";

    void SetText(const std::string& key, const std::string& value);
    void SetInteger(const std::string& key, int64_t value);
    void SetUnsigned(const std::string& key, uint64_t value);
    void SetNumber(const std::string& key, double value);
    void SetNumbers(const std::string& key, const std::vector<double>& values);
    void SetFloats(const std::string& key, const float* values, size_t count);
    void SetBytes(const std::string& key, const uint8_t* bytes, size_t count);

    bool Has(const std::string& key) const { return values_.count(key) != 0; }
    bool GetText(const std::string& key, std::string& value) const;
    bool GetInteger(const std::string& key, int64_t& value) const;
    bool GetUnsigned(const std::string& key, uint64_t& value) const;
    bool GetNumber(const std::string& key, double& value) const;
    bool GetNumbers(const std::string& key, std::vector<double>& values) const;
    /// Exactly `count` numbers, or a multiple of `count` when `multiple` is set.
    bool GetNumbers(const std::string& key, std::vector<double>& values, size_t count,
                    bool multiple = false) const;
    /// Exactly `count` values.
    bool GetFloats(const std::string& key, float* values, size_t count) const;
    /// Any number of values that is a multiple of `multiple`.
    bool GetFloats(const std::string& key, std::vector<float>& values, size_t multiple) const;
    /// Exactly `count` bytes.
    bool GetBytes(const std::string& key, uint8_t* bytes, size_t count) const;
    /// Any number of bytes.
    bool GetBytes(const std::string& key, std::vector<uint8_t>& bytes) const;

    /// Integers in a range, for the many small fields.
    template <class T>
    bool GetInRange(const std::string& key, T& value, int64_t low, int64_t high) const {
        int64_t read = 0;
        if (!GetInteger(key, read) || read < low || read > high)
            return Failed(key);
        value = static_cast<T>(read);
        return true;
    }

    /// For a value that reads but that the reader cannot take: false, and remembered.
    bool Reject(const std::string& key) const { return Failed(key); }
    /// The key of the first failed getter; empty when none failed.
    const std::string& FirstFailure() const { return failed_; }

    std::string Text() const;
    /// False, with the line at fault, for text that is not an archive of this format.
    static bool Parse(const std::string& text, StateArchive& archive, std::string& error);

private:
    bool Failed(const std::string& key) const;
    const std::string* Find(const std::string& key) const;

    std::map<std::string, std::string> values_;
    mutable std::string failed_;
};

} // namespace q5sim
