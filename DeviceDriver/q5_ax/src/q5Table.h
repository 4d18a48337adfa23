// SPDX-License-Identifier: MIT
#pragma once
#include "Communication/q5TableComManager.h"
#include "DeviceDriver/Generic/Configuration/Property.h"
#include "DeviceDriver/Generic/EventListener.h"
#include "Flash/q5TableFlashDataHandle.h"
#include "Position.h"
#include "Utilities/Tools/SmartPointer.h"
#include "q5TableProperties.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Varneth::DeviceDriver::Q5T {

class q5TableScanHandle;

/// When set (option "Q5TUseableWithoutQ5"), no instrument is searched for on the table.
bool GetUseableWithoutQ5();
void SetUseableWithoutQ5(bool useable);

/// The controller of one scanning table: opens and readies it, finds the instrument in its
/// head, moves and homes the head, and offers the table's properties. Positions are in
/// table units.
class q5Table : public Generic::EventListener {
public:
    /// Stores both, then Initialize.
    q5Table(Generic::EventListener* listener, uint16_t tableIndex);
    /// Releases the hold, foil off, foil button on (failures swallowed), then UnInitialize.
    ~q5Table() override;
    q5Table(const q5Table&) = delete;
    q5Table& operator=(const q5Table&) = delete;

    /// Opens and readies the table. When the controller cannot start because its
    /// configuration block is missing or damaged, the block is written back from the host's
    /// copy (q5TableFlashBackup) when that copy is valid, and the opening goes on.
    void Initialize();
    void UnInitialize();
    /// True once Initialize ran to its end; false after UnInitialize or a failed Initialize.
    bool IsOpen() const { return open_; }
    void TableToReadyMode(bool retried);
    bool IsTableConnected();
    bool IsActiveQ5ConnectedToTable();
    bool IsCurrentQ5Connected2Table();
    std::string SwitchQ5SDK2TableQ5();
    void SetupQ5();
    void PrepareCurrentQ5ForTable();

    Position GetPosition();
    void SetPosition(const Position& position);
    void GoToHomePosition();

    Generic::Configuration::Property GetProperty(uint16_t id);
    void SetProperty(uint16_t id, const Generic::Configuration::Property& property);
    bool HasProperty(uint16_t id);
    /// The type of the value under `id` without reading the table: the stored value's type,
    /// Long for the values read from the table (all of them are longs), Undefined for an id
    /// the table does not have.
    int32_t GetPropertyType(uint16_t id);
    Generic::Configuration::Property GetFlashProperty(uint16_t id);
    /// The cached configuration block.
    q5TableFlashData GetFlashData();
    Generic::Configuration::Property GetFluctuatingProperty(uint16_t id);
    void SetFluctuatingProperty(uint16_t id, const Generic::Configuration::Property& property);

    void MessageFromDevice(int32_t a, int32_t b) override;

    void Calibrate();
    void CalibrateWithPlacementCheck();
    void WhiteTileDirtCheck();
    void SetCorrecturVectorInQ5SDK();
    void ResetCorrecturVectorInQ5SDK();
    void SynchronizeWhitebases(const std::vector<float>& whiteBase);

    void Scan(const Position& start, const Position& end);
    /// Where each sample of the last scan was taken, in table units from the scan's start as
    /// the ramp data give them, separated by blanks; "" when no scan measured.
    std::string GetScanSamplePositions() const;

    /// What the last opening that found a table's block missing or damaged did about it,
    /// since the library was loaded or reset: restored it from the host's copy, or why it
    /// could not. Empty when no opening found one.
    static std::string GetFlashRepair();
    static void ClearFlashRepair();

    uint16_t GetTableIndex() const { return tableIndex_; }
    /// The serial number of the instrument found on the table; empty before.
    const std::string& GetQ5SerialNumber() const { return q5SerialNumber_; }
    Utilities::Tools::SmartPointer<Communication::q5TableComManager> GetComManager() const {
        return comManager_;
    }

private:
    /// Steps of Initialize once the link is open: ready mode, the instrument, the limits.
    void BringUp();
    /// After a failure of BringUp: when there is a copy of the block on the host and the
    /// failure concerned the block in flash (its load found it missing or damaged, or the
    /// controller's initialisation said it has none it can start with), writes the copy back
    /// once it checks out; true when it did. Reads nothing from the table without a copy or
    /// for any other failure. Never throws.
    bool RepairConfigurationBlock();
    /// After a failed flash write: opens the table again (which repairs its block), or
    /// leaves it closed when that fails, so that the next call opens it from the start.
    /// Never throws.
    void ReopenAfterFailedWrite();

    uint16_t tableIndex_;
    Generic::EventListener* listener_;
    q5TableProperties properties_;
    std::string q5SerialNumber_;
    Utilities::Tools::SmartPointer<Communication::q5TableComManager> comManager_;
    Utilities::Tools::SmartPointer<q5TableFlashDataHandle> flashDataHandle_;
    Utilities::Tools::SmartPointer<q5TableScanHandle> scanHandle_;
    bool open_ = false;
};

} // namespace Varneth::DeviceDriver::Q5T
