// SPDX-License-Identifier: MIT
// The table's side of a scan; the scan handle does the work.
#include "q5Table.h"

#include "Utilities/Exceptions/Guard.h"
#include "q5TableCoordinates.h"
#include "q5TableIds.h"
#include "q5TableScanHandle.h"

#include <string>

namespace Varneth::DeviceDriver::Q5T {

void q5Table::Scan(const Position& start, const Position& end) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5Table::Scan")
    PrepareCurrentQ5ForTable();
    scanHandle_->SetScanDelay(
        SaturateTo<uint16_t>(properties_.GetProperty(Ids::ScanDelay).AsLong()));
    // A negative mode must stay refused, not become "none".
    const int32_t recognition = properties_.GetProperty(Ids::RecognitionAlgorithm).AsLong();
    scanHandle_->SetRecognitionMode(recognition < 0 ? 255 : SaturateTo<uint8_t>(recognition));
    // Speeds go to the motor commands as the host set them, so that a refusal names them.
    scanHandle_->Scan(start, end, properties_.GetProperty(Ids::VisorCoordinates).AsLong() == 1,
                      properties_.GetProperty(Ids::MoveSpeed).AsLong(),
                      properties_.GetProperty(Ids::ScanSpeed).AsLong());
    Q5_CATCH()
}

std::string q5Table::GetScanSamplePositions() const {
    std::string text;
    for (const uint16_t position : scanHandle_->GetSamplePositions()) {
        text += (text.empty() ? "" : " ") + std::to_string(position);
    }
    return text;
}

} // namespace Varneth::DeviceDriver::Q5T
