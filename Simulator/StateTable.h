// SPDX-License-Identifier: MIT
#pragma once
#include "StateArchive.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace q5sim {

/// The values a state file may give a number: `low` to `high`, both included, never NaN.
/// The default admits every finite number.
struct StateRange {
    double low = -std::numeric_limits<double>::max();
    double high = std::numeric_limits<double>::max();

    bool Holds(double value) const { return value >= low && value <= high; }
    /// Greater than zero.
    static StateRange Positive() {
        return {std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::max()};
    }
};

/// What one structure keeps in a state file: one table of {key, member, range} that the
/// saving and the loading both walk, so that each value is named, placed and checked in one
/// place and the two directions cannot drift apart.
///
/// A key holds one member, or a few numbers of several members in order on one line
/// (Numbers: "limits" is "xMin xMax yMin yMax maxSpeed"), or a list of records of such
/// numbers (Records). A member's type chooses how its value is written (StateArchive):
/// text; a whole number (bool, enum, integer), within `range` and its type's own limits; an
/// unsigned 64-bit counter; a number within `range`; a spectrum; bytes, exactly as many as
/// the member holds; a list of texts (comma-separated, none empty); a list of spectra. A
/// value that is computed rather than held (Computed) is given by a reader and a writer.
///
/// Load walks the table in order and stops at the first value that is missing, malformed or
/// out of range (the archive remembers its key, StateArchive::FirstFailure); the object is
/// then partly loaded and is to be discarded.
template <class T>
class StateTable {
public:
    /// One number of a key that holds several: how it is read from a T and put into one.
    struct Part {
        std::function<double(const T&)> get;
        std::function<void(T&, double)> set;
        StateRange range;
    };
    /// One key: how its value is written from a T and read into one.
    struct Field {
        std::string key;
        std::function<void(const T&, StateArchive&, const std::string&)> save;
        std::function<bool(T&, const StateArchive&, const std::string&)> load;
    };

    StateTable(std::initializer_list<Field> fields) : fields_(fields) {}

    /// Every key, each after `prefix`.
    void Save(const T& object, StateArchive& archive, const std::string& prefix) const {
        for (const Field& field : fields_)
            field.save(object, archive, prefix + field.key);
    }
    bool Load(T& object, const StateArchive& archive, const std::string& prefix) const {
        for (const Field& field : fields_)
            if (!field.load(object, archive, prefix + field.key))
                return false;
        return true;
    }

    // --- fields ------------------------------------------------------------------------------

    /// A member under `key`.
    template <class M>
    static Field Value(const char* key, M T::*member, StateRange range = {}) {
        return Computed<M>(
            key, [member](const T& object) { return object.*member; },
            [member](T& object, M value) { object.*member = std::move(value); }, range);
    }

    /// A value computed from the object and given back to it, written as a member of type V.
    template <class V>
    static Field Computed(const char* key, std::function<V(const T&)> get,
                          std::function<void(T&, V)> set, StateRange range = {}) {
        Field field{key, {}, {}};
        field.save = [get](const T& object, StateArchive& archive, const std::string& name) {
            Write(archive, name, get(object));
        };
        field.load = [get, set, range](T& object, const StateArchive& archive,
                                       const std::string& name) {
            // The object's current value gives what a read needs to know (a size).
            V value = get(object);
            if (!Read(archive, name, value, range))
                return false;
            set(object, std::move(value));
            return true;
        };
        return field;
    }

    /// Several numbers under one key, in order.
    static Field Numbers(const char* key, std::vector<Part> parts) {
        Field field{key, {}, {}};
        field.save = [parts](const T& object, StateArchive& archive, const std::string& name) {
            std::vector<double> values;
            for (const Part& part : parts)
                values.push_back(part.get(object));
            archive.SetNumbers(name, values);
        };
        field.load = [parts](T& object, const StateArchive& archive, const std::string& name) {
            std::vector<double> values;
            if (!archive.GetNumbers(name, values, parts.size()))
                return false;
            for (size_t i = 0; i < parts.size(); ++i)
                if (!parts[i].range.Holds(values[i]))
                    return archive.Reject(name);
            for (size_t i = 0; i < parts.size(); ++i)
                parts[i].set(object, values[i]);
            return true;
        };
        return field;
    }

    /// A list of records under one key: every record the same numbers, one after the other.
    template <class R>
    static Field Records(const char* key, std::vector<R> T::*member,
                         std::vector<typename StateTable<R>::Part> parts) {
        Field field{key, {}, {}};
        field.save = [member, parts](const T& object, StateArchive& archive,
                                     const std::string& name) {
            std::vector<double> values;
            for (const R& record : object.*member)
                for (const auto& part : parts)
                    values.push_back(part.get(record));
            archive.SetNumbers(name, values);
        };
        field.load = [member, parts](T& object, const StateArchive& archive,
                                     const std::string& name) {
            std::vector<double> values;
            if (!archive.GetNumbers(name, values, parts.size(), true))
                return false;
            std::vector<R> records(values.size() / parts.size());
            for (size_t i = 0; i < values.size(); ++i) {
                const auto& part = parts[i % parts.size()];
                if (!part.range.Holds(values[i]))
                    return archive.Reject(name);
                part.set(records[i / parts.size()], values[i]);
            }
            object.*member = std::move(records);
            return true;
        };
        return field;
    }

    /// Spectra by name: the names, in order, under `namesKey` (a list of texts), and each
    /// spectrum under `itemKey` followed by its place in that list ("calibration.0").
    template <size_t N>
    static Field Named(const char* namesKey, const char* itemKey,
                       std::map<std::string, std::array<float, N>> T::*member) {
        const std::string items = itemKey;
        Field field{namesKey, {}, {}};
        field.save = [member, items, namesKey](const T& object, StateArchive& archive,
                                               const std::string& name) {
            const std::string prefix = name.substr(0, name.size() - std::strlen(namesKey));
            std::vector<std::string> names;
            for (const auto& [entry, spectrum] : object.*member) {
                Write(archive, prefix + items + std::to_string(names.size()), spectrum);
                names.push_back(entry);
            }
            Write(archive, name, names);
        };
        field.load = [member, items, namesKey](T& object, const StateArchive& archive,
                                               const std::string& name) {
            const std::string prefix = name.substr(0, name.size() - std::strlen(namesKey));
            std::vector<std::string> names;
            if (!Read(archive, name, names, {}))
                return false;
            std::map<std::string, std::array<float, N>> read;
            for (size_t k = 0; k < names.size(); ++k)
                if (!Read(archive, prefix + items + std::to_string(k), read[names[k]], {}))
                    return false;
            object.*member = std::move(read);
            return true;
        };
        return field;
    }

    // --- parts of Numbers and Records --------------------------------------------------------

    /// A member as one of several numbers.
    template <class M>
    static Part Of(M T::*member, StateRange range = {}) {
        return {[member](const T& object) { return ToNumber(object.*member); },
                [member](T& object, double value) { object.*member = FromNumber<M>(value); },
                range};
    }
    /// A member of a structure the object holds.
    template <class S, class M>
    static Part Of(S T::*outer, M S::*member, StateRange range = {}) {
        return {[outer, member](const T& object) { return ToNumber((object.*outer).*member); },
                [outer, member](T& object, double value) {
                    (object.*outer).*member = FromNumber<M>(value);
                },
                range};
    }
    /// Every element of an array member, in order.
    template <class M, size_t N>
    static std::vector<Part> Each(M (T::*member)[N], StateRange range = {}) {
        std::vector<Part> parts;
        for (size_t i = 0; i < N; ++i)
            parts.push_back({[member, i](const T& object) { return ToNumber((object.*member)[i]); },
                             [member, i](T& object, double value) {
                                 (object.*member)[i] = FromNumber<M>(value);
                             },
                             range});
        return parts;
    }
    /// Element `i` of an array member that is a std::array.
    template <class M, size_t N>
    static Part Element(std::array<M, N> T::*member, size_t i, StateRange range = {}) {
        return {
            [member, i](const T& object) { return ToNumber((object.*member)[i]); },
            [member, i](T& object, double value) { (object.*member)[i] = FromNumber<M>(value); },
            range};
    }

private:
    template <class M>
    static double ToNumber(M value) {
        if constexpr (std::is_enum_v<M>)
            return double(static_cast<std::underlying_type_t<M>>(value));
        else
            return double(value);
    }
    template <class M>
    static M FromNumber(double value) {
        if constexpr (std::is_same_v<M, bool>)
            return value != 0.0;
        else if constexpr (std::is_enum_v<M>)
            return static_cast<M>(static_cast<std::underlying_type_t<M>>(value));
        else
            return static_cast<M>(value);
    }

    // How a value of each type is written and read.
    static void Write(StateArchive& a, const std::string& key, const std::string& value) {
        a.SetText(key, value);
    }
    static bool Read(const StateArchive& a, const std::string& key, std::string& value,
                     const StateRange&) {
        return a.GetText(key, value);
    }

    static void Write(StateArchive& a, const std::string& key, double value) {
        a.SetNumber(key, value);
    }
    static bool Read(const StateArchive& a, const std::string& key, double& value,
                     const StateRange& range) {
        return a.GetNumber(key, value) && (range.Holds(value) || a.Reject(key));
    }

    template <size_t N>
    static void Write(StateArchive& a, const std::string& key, const std::array<float, N>& value) {
        a.SetFloats(key, value.data(), N);
    }
    template <size_t N>
    static bool Read(const StateArchive& a, const std::string& key, std::array<float, N>& value,
                     const StateRange&) {
        return a.GetFloats(key, value.data(), N);
    }

    static void Write(StateArchive& a, const std::string& key, const std::vector<uint8_t>& value) {
        a.SetBytes(key, value.data(), value.size());
    }
    // Exactly as many bytes as the member holds.
    static bool Read(const StateArchive& a, const std::string& key, std::vector<uint8_t>& value,
                     const StateRange&) {
        return a.GetBytes(key, value.data(), value.size());
    }

    static void Write(StateArchive& a, const std::string& key,
                      const std::vector<std::string>& value) {
        std::string text;
        for (const std::string& item : value)
            text += (text.empty() ? "" : ",") + item;
        a.SetText(key, text);
    }
    static bool Read(const StateArchive& a, const std::string& key, std::vector<std::string>& value,
                     const StateRange&) {
        std::string text;
        if (!a.GetText(key, text))
            return false;
        value.clear();
        std::istringstream in(text);
        for (std::string item; std::getline(in, item, ',');)
            value.push_back(item);
        return true;
    }

    template <size_t N>
    static void Write(StateArchive& a, const std::string& key,
                      const std::vector<std::array<float, N>>& value) {
        std::vector<float> all;
        for (const auto& spectrum : value)
            all.insert(all.end(), spectrum.begin(), spectrum.end());
        a.SetFloats(key, all.data(), all.size());
    }
    // Any number of spectra.
    template <size_t N>
    static bool Read(const StateArchive& a, const std::string& key,
                     std::vector<std::array<float, N>>& value, const StateRange&) {
        std::vector<float> floats;
        if (!a.GetFloats(key, floats, N))
            return false;
        value.assign(floats.size() / N, {});
        for (size_t i = 0; i < floats.size(); ++i)
            value[i / N][i % N] = floats[i];
        return true;
    }

    // Whole numbers: bool, enums, integers; an unsigned 64-bit one is a counter.
    template <class M>
    static std::enable_if_t<std::is_integral_v<M> || std::is_enum_v<M>>
    Write(StateArchive& a, const std::string& key, M value) {
        if constexpr (std::is_same_v<M, uint64_t>)
            a.SetUnsigned(key, value);
        else
            a.SetInteger(key, static_cast<int64_t>(value));
    }
    template <class M>
    static std::enable_if_t<std::is_integral_v<M> || std::is_enum_v<M>, bool>
    Read(const StateArchive& a, const std::string& key, M& value, const StateRange& range) {
        if constexpr (std::is_same_v<M, uint64_t>) {
            uint64_t read = 0;
            if (!a.GetUnsigned(key, read) || !range.Holds(double(read)))
                return a.Reject(key);
            value = read;
            return true;
        } else {
            using Whole =
                std::conditional_t<std::is_enum_v<M>, std::underlying_type<M>, std::common_type<M>>;
            using W = typename Whole::type;
            const double low = std::max<double>(range.low, double(std::numeric_limits<W>::min()));
            const double high = std::min<double>(range.high, double(std::numeric_limits<W>::max()));
            return a.GetInRange(key, value, int64_t(low), int64_t(high));
        }
    }

    std::vector<Field> fields_;
};

} // namespace q5sim
