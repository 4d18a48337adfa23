// SPDX-License-Identifier: MIT
#include "Flash/q5TableFlashData.h"

#include "DeviceDriver/Generic/Utilities/EndianConversion.h"
#include "Utilities/Exceptions/Guard.h"
#include "Utilities/Tools/LexicalCast.h"
#include "q5TableExceptions.h"
#include "q5TableIds.h"

#include <cstring>

namespace Varneth::DeviceDriver::Q5T {

using Generic::Configuration::Properties;
using Generic::Configuration::Property;
using Generic::Utilities::EndianConversion;
using Utilities::Exceptions::ResourceException;
using Utilities::Tools::lexical_cast;

namespace {

constexpr uint16_t SizeId = Ids::BlockSize;
constexpr uint16_t ExtraWordsId = Ids::ExtraWords;
constexpr uint16_t ChecksumId = Ids::Checksum;
constexpr bool LittleEndian = false;

Properties BuildDefaults() {
    Properties defaults;
    const Property none(int32_t{-1});
    for (uint16_t id : {Ids::BlockSize, Ids::BlockVersion, Ids::BlockWriterValue})
        defaults.SetProperty(id, none);
    for (uint16_t id = Ids::FirstMotorSetting; id <= Ids::LastMotorSetting; ++id)
        defaults.SetProperty(id, none);
    for (uint16_t id = Ids::FirstTableSetting; id <= Ids::LastTableSetting; ++id)
        defaults.SetProperty(id, none);
    defaults.SetProperty(Ids::WhiteBase, Property(std::vector<float>(Ids::SpectralValues, 0.0f)));
    defaults.SetProperty(Ids::WhiteBaseTransferTime, none);
    defaults.SetProperty(Ids::CalibratedSerialNumber, none);
    defaults.SetProperty(Ids::CalibratedIntegrationTime, Property(0.0f));
    defaults.SetProperty(Ids::ReservedList,
                         Property(std::vector<int32_t>(Ids::ReservedListLength, -1)));
    for (uint16_t id = Ids::FirstReserved; id <= Ids::LastReserved; ++id)
        defaults.SetProperty(id, none);
    defaults.SetProperty(ChecksumId, none);
    return defaults;
}

std::vector<int32_t> ReadLongs(const uint8_t* source, size_t count) {
    std::vector<int32_t> values(count);
    for (size_t i = 0; i < count; ++i)
        values[i] = EndianConversion::ByteArrayToLong(source + 4 * i, LittleEndian);
    return values;
}

std::vector<float> ReadFloats(const uint8_t* source, size_t count) {
    std::vector<float> values(count);
    // Bit for bit: on 32-bit x86 a float returned by value passes the x87 stack, which
    // turns a signalling NaN into a quiet one, and the block would not be written back as
    // it was read.
    for (size_t i = 0; i < count; ++i) {
        const int32_t word = EndianConversion::ByteArrayToLong(source + 4 * i, LittleEndian);
        std::memcpy(&values[i], &word, sizeof word);
    }
    return values;
}

/// The value of `id` shaped like its default, read from `source`.
Property ReadLike(uint16_t id, const Property& shape, const uint8_t* source) {
    Q5_OPERATION("Varneth::DeviceDriver::Q5T::q5TableFlashData::ParseData");
    switch (shape.GetType()) {
    case Property::Long:
        return Property(ReadLongs(source, 1).front());
    case Property::LongVector:
        return Property(ReadLongs(source, shape.AsLongVector().size()));
    case Property::Float:
        return Property(ReadFloats(source, 1).front());
    case Property::FloatVector:
        return Property(ReadFloats(source, shape.AsFloatVector().size()));
    default:
        throw ResourceException(
            "Unknown default Property (id " + lexical_cast<std::string>(id) + ")", Q5_HERE());
    }
}

} // namespace

q5TableFlashData::q5TableFlashData(const Bytes& bytes) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5TableFlashData::q5TableFlashData")
    ParseData(bytes);
    Q5_CATCH()
}

q5TableFlashData::~q5TableFlashData() = default;

uint32_t q5TableFlashData::GetConfigDataSize(const Bytes& bytes) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5TableFlashData::GetConfigDataSize")
    if (bytes.size() < 4)
        throw EEPromException("Too less flash data.", Q5_HERE());
    const int32_t size = EndianConversion::ByteArrayToLong(bytes.data(), LittleEndian);
    if (size > static_cast<int32_t>(MaximumSize) || size < static_cast<int32_t>(MinimumSize))
        throw EEPromException("Invalid flash size.", Q5_HERE());
    return static_cast<uint32_t>(size);
    Q5_CATCH()
}

const Properties& q5TableFlashData::GetDefaultProperties() {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5TableFlashData::GetDefaultProperties")
    static const Properties defaults = BuildDefaults();
    return defaults;
    Q5_CATCH()
}

void q5TableFlashData::ParseData(const Bytes& bytes) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5TableFlashData::ParseData")
    const uint32_t size = GetConfigDataSize(bytes);
    if (bytes.size() < size)
        throw EEPromException("Too less flash data.", Q5_HERE());
    // Filled aside, so that a failing parse leaves this set as it was.
    Properties parsed;
    parsed.SetProperty(SizeId, Property(static_cast<int32_t>(size)));

    const uint32_t valuesEnd = size - 4;
    const Properties& defaults = GetDefaultProperties();
    uint32_t position = 4;
    for (uint16_t id : defaults.GetPropertyKeys()) {
        if (id == SizeId || id == ChecksumId)
            continue;
        const Property shape = defaults.GetProperty(id);
        // A default reaching into the checksum cannot come from a block this library
        // wrote; its words are kept as extra words rather than read past the values.
        if (shape.SizeOf() > valuesEnd - position)
            break;
        parsed.SetProperty(id, ReadLike(id, shape, bytes.data() + position));
        position += shape.SizeOf();
        if (position >= valuesEnd)
            break;
    }
    if (valuesEnd - position >= 4)
        parsed.SetProperty(
            ExtraWordsId, Property(ReadLongs(bytes.data() + position, (valuesEnd - position) / 4)));
    parsed.SetProperty(ChecksumId, Property(EndianConversion::ByteArrayToLong(
                                       bytes.data() + valuesEnd, LittleEndian)));
    Properties::operator=(parsed);
    Q5_CATCH()
}

Property q5TableFlashData::GetProperty(uint16_t id) const {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5TableFlashData::GetProperty")
    return Properties::GetProperty(id);
    Q5_CATCH()
}

void q5TableFlashData::SetProperty(uint16_t id, const Property& property) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5TableFlashData::SetProperty")
    Properties::SetProperty(id, property);
    Q5_CATCH()
}

q5TableFlashData::Bytes q5TableFlashData::Dump(bool withoutIds) const {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5TableFlashData::Dump")
    Bytes bytes(SizeOf(withoutIds));
    Properties::Dump(bytes.data(), bytes.data() + bytes.size(), withoutIds, LittleEndian);
    return bytes;
    Q5_CATCH()
}

uint32_t q5TableFlashData::CalculateChecksum() const {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5TableFlashData::CalculateChecksum")
    uint32_t sum = 0;
    for (uint16_t id : GetPropertyKeys()) {
        if (id == ChecksumId)
            continue;
        for (uint8_t byte : Properties::GetProperty(id).AsByteVector(true))
            sum -= byte;
    }
    return sum;
    Q5_CATCH()
}

void q5TableFlashData::CheckChecksum() const {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5TableFlashData::CheckChecksum")
    const uint32_t stored = static_cast<uint32_t>(GetProperty(ChecksumId).AsLong());
    if (stored != CalculateChecksum())
        throw EEPromException("Checksum error in flash.", Q5_HERE());
    Q5_CATCH()
}

void q5TableFlashData::UpdateChecksum() {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5TableFlashData::UpdateChecksum")
    Properties rebuilt;
    for (uint16_t id : GetPropertyKeys()) {
        if (id != ChecksumId)
            rebuilt.SetProperty(id, Properties::GetProperty(id));
    }
    Properties::operator=(rebuilt);
    SetProperty(ChecksumId, Property(static_cast<int32_t>(CalculateChecksum())));
    Q5_CATCH()
}

} // namespace Varneth::DeviceDriver::Q5T
