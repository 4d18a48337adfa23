// SPDX-License-Identifier: MIT
#include "Flash/q5TableFlashDataHandle.h"

#include "Communication/q5TableComFlash.h"
#include "Flash/q5TableFlashBackup.h"
#include "Flash/q5TableFlashBlockCheck.h"
#include "Utilities/Exceptions/Guard.h"
#include "Utilities/Tools/DateTime.h"
#include "q5TableExceptions.h"
#include "q5TableIds.h"

#include <algorithm>
#include <cmath>

namespace Varneth::DeviceDriver::Q5T {

using Communication::q5TableComManager;
using Generic::Configuration::Property;
using Utilities::Tools::DateTime;
using Utilities::Tools::SmartPointer;

namespace {

constexpr uint32_t StoredBlock = 2;
constexpr uint32_t NewBlock = 3;
constexpr uint32_t ConfigurationUnlockBlock = 1;
constexpr uint32_t Retries = 2;
constexpr uint32_t FirstRead = 256;
constexpr uint32_t MaximumBlockSize = q5TableFlashData::MaximumSize;
constexpr uint32_t SectorSize = Communication::q5TableComFlash::SectorSize;
constexpr size_t ProgramUnit = 512;
constexpr uint16_t SizeId = Ids::BlockSize;
constexpr uint16_t VersionId = Ids::BlockVersion;
constexpr uint16_t WriterValueId = Ids::BlockWriterValue;
constexpr uint16_t WhiteBaseId = Ids::WhiteBase;
constexpr uint16_t WhiteBaseTimeId = Ids::WhiteBaseTransferTime;
constexpr size_t WhiteBaseLength = Ids::SpectralValues;

/// "V1.2" for 12, least significant byte first. Labels of 100 and more have no room for
/// the "V" and keep all three digits instead ("25.5").
int32_t VersionLabel(uint8_t version) {
    const auto digit = [](int value) { return static_cast<uint32_t>('0' + value % 10); };
    const uint32_t first = version < 100 ? 'V' : digit(version / 100);
    const uint32_t label =
        first | digit(version / 10) << 8 | uint32_t{'.'} << 16 | digit(version) << 24;
    return static_cast<int32_t>(label);
}

} // namespace

q5TableFlashDataHandle::q5TableFlashDataHandle(SmartPointer<q5TableComManager> connection)
    : connection_(connection) {}

q5TableFlashDataHandle::~q5TableFlashDataHandle() = default;

q5TableFlashData q5TableFlashDataHandle::LoadFromFlash() {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5TableFlashDataHandle::LoadFromFlash")
    damage_.clear();
    const auto flash = connection_->GetFlash();
    uint8_t status = 0;
    uint32_t address = 0;
    int32_t second = 0;
    try {
        flash->ConfigDataBlockStatus(StoredBlock, status, address, second, true);
    } catch (const FirmwareException& e) {
        damage_ = std::string("Invalid configuration data (") + e.what() + ").";
        throw FirmwareException(damage_, Q5_HERE());
    }
    q5TableFlashData::Bytes bytes = flash->ReadMemory(address, FirstRead, Retries);
    try {
        const uint32_t size = q5TableFlashData::GetConfigDataSize(bytes);
        if (size > MaximumBlockSize)
            throw EEPromException("Invalid property size.", Q5_HERE());
        if (bytes.size() < size) {
            const auto read = static_cast<uint32_t>(bytes.size());
            const q5TableFlashData::Bytes rest =
                flash->ReadBigMemory(address + read, size - read, Retries);
            bytes.insert(bytes.end(), rest.begin(), rest.end());
        }
        q5TableFlashData data(bytes);
        data.CheckChecksum();
        return data;
    } catch (const EEPromException& e) {
        damage_ = e.what();
        throw;
    }
    Q5_CATCH()
}

void q5TableFlashDataHandle::KeepCurrentBlock(const q5TableFlashBackup& backup) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5TableFlashDataHandle::KeepCurrentBlock")
    SmartPointer<q5TableFlashData> current = cache_;
    // Why the table's block is none to keep: missing, damaged or not read at all, or one the
    // controller cannot start with.
    std::string unusable;
    try {
        if (current.IsNull())
            current = SmartPointer<q5TableFlashData>(new q5TableFlashData(LoadFromFlash()));
    } catch (const FirmwareException& e) {
        unusable = std::string("the table's block does not load (") + e.what() + ")";
    } catch (const EEPromException& e) {
        unusable = std::string("the table's block does not load (") + e.what() + ")";
    }
    if (unusable.empty()) {
        try {
            q5TableFlashBlockCheck::ControllerSettings(*current);
        } catch (const EEPromException& e) {
            unusable = std::string("the table's block is unusable (") + e.what() + ")";
        }
    }
    if (unusable.empty()) {
        backup.Save(*current);
        return;
    }
    // The copy kept before stays: it is what repairs this write if it is cut short. Without
    // one, nothing on the host could, and the write is refused.
    backup.RequirePrevious(unusable);
    Q5_CATCH()
}

q5TableFlashData q5TableFlashDataHandle::GetCachedFlashData() {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5TableFlashDataHandle::GetCachedFlashData")
    if (cache_.IsNull()) {
        SmartPointer<q5TableFlashData> loaded(new q5TableFlashData(LoadFromFlash()));
        loaded->CheckChecksum();
        cache_ = loaded;
    }
    return *cache_;
    Q5_CATCH()
}

void q5TableFlashDataHandle::WriteToFlash(q5TableFlashData& data) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5TableFlashDataHandle::WriteToFlash")
    const auto flash = connection_->GetFlash();
    uint8_t version = 0;
    uint32_t address = 0;
    int32_t writerValue = 0;
    flash->ConfigDataBlockStatus(NewBlock, version, address, writerValue, true);
    data.SetProperty(VersionId, Property(VersionLabel(version)));
    data.SetProperty(WriterValueId, Property(writerValue));
    data.UpdateChecksum();
    q5TableFlashData::Bytes bytes = data.Dump(true);
    if (bytes.empty())
        throw EEPromException("Flash data is empty.", Q5_HERE());
    // The reader finds the checksum through the stored length: a block whose values no
    // longer fill exactly that length would read back as corrupt, so it is not written.
    if (bytes.size() != static_cast<uint32_t>(data.GetProperty(SizeId).AsLong()))
        throw EEPromException("Flash data does not match its block size.", Q5_HERE());
    bytes.resize(bytes.size() + ProgramUnit - bytes.size() % ProgramUnit, 0xFF);
    if (bytes.size() > MaximumBlockSize)
        throw EEPromException("Flash data is too big.", Q5_HERE());
    if (address % SectorSize != 0)
        throw EEPromException("Config data are not in one sector.", Q5_HERE());

    // Until the new block is written whole, the host's copy of the current one is the only
    // sound block left: a write cut short is repaired from it at the next opening, even by
    // another process.
    const q5TableFlashBackup backup(connection_->GetSerialNumber());
    KeepCurrentBlock(backup);

    // From here on the flash may change, so the next read must go to the table.
    cache_ = nullptr;
    connection_->GetMisc()->Reset(true);
    flash->Unlock(ConfigurationUnlockBlock);
    const auto sector = static_cast<uint16_t>(address / SectorSize);
    flash->PrepareSector(sector, sector);
    flash->EraseSector(sector, sector);
    flash->WriteToFlash(bytes, address, Retries);
    flash->Lock();
    // The copy follows the table only once the table holds the new block whole; until then
    // the block kept before is the sound one.
    const q5TableFlashData::Bytes written = data.Dump(true);
    if (LoadFromFlash().Dump(true) != written)
        throw EEPromException("Flash data read back differs from the data written.", Q5_HERE());
    try {
        backup.Save(data);
    } catch (const std::exception&) {
        // The block is in the table; the copy of the block before it stays valid and is
        // saved anew before the next write.
    }
    Q5_CATCH()
}

void q5TableFlashDataHandle::CheckWhiteData(const std::vector<float>& values) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5TableFlashDataHandle::CheckWhiteData")
    if (values.size() != WhiteBaseLength)
        throw WhiteBaseException("Invalid white data length.", Q5_HERE());
    if (std::find(values.begin(), values.end(), 0.0f) != values.end())
        throw WhiteBaseException("White data contains zero values.", Q5_HERE());
    // Every reading is scaled by these values: a negative, infinite or NaN one would turn
    // every later measurement into nonsense.
    if (!std::all_of(values.begin(), values.end(),
                     [](float v) { return std::isfinite(v) && v > 0.0f; }))
        throw WhiteBaseException("White data contains invalid values.", Q5_HERE());
    Q5_CATCH()
}

void q5TableFlashDataHandle::GetWhitebaseCorrection(std::vector<float>& values, uint32_t& time) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5TableFlashDataHandle::GetWhitebaseCorrection")
    const q5TableFlashData data = GetCachedFlashData();
    const std::vector<float> white = data.GetProperty(WhiteBaseId).AsFloatVector();
    CheckWhiteData(white);
    const int32_t transferTime = data.GetProperty(WhiteBaseTimeId).AsLong();
    values = white;
    time = static_cast<uint32_t>(transferTime);
    Q5_CATCH()
}

void q5TableFlashDataHandle::SynchronizeWhitebases(const std::vector<float>& values) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5TableFlashDataHandle::SynchronizeWhitebases")
    const DateTime now;
    CheckWhiteData(values);
    q5TableFlashData data = GetCachedFlashData();
    data.SetProperty(WhiteBaseId, Property(values));
    data.SetProperty(WhiteBaseTimeId, Property(static_cast<int32_t>(now.GetTime())));
    WriteToFlash(data);
    Q5_CATCH()
}

} // namespace Varneth::DeviceDriver::Q5T
