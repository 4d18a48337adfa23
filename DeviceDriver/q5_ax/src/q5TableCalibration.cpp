// SPDX-License-Identifier: MIT
// Calibration on the table: the placement and dirt checks, the white correction, and the
// synchronisation of the white bases.
#include "q5Table.h"

#include "Utilities/Exceptions/Guard.h"
#include "Utilities/Tools/BestEffort.h"
#include "Utilities/Tools/Clock.h"
#include "Utilities/Tools/LexicalCast.h"
#include "ostrel.h"
#include "q5Bridge.h"
#include "q5OptionGuard.h"
#include "q5TableExceptions.h"
#include "q5TableIds.h"
#include "q5table.h"

#include <cmath>

namespace Varneth::DeviceDriver::Q5T {

using Generic::Configuration::Property;
using Utilities::Exceptions::ResourceException;
using Utilities::Tools::Clock;
using Utilities::Tools::lexical_cast;

namespace {

const char* const CorrectionName = "q5AxCorrection";

// Runs of blanks separate once; blanks at either end give no token.
std::vector<std::string> SplitAtBlanks(const std::string& text) {
    std::vector<std::string> tokens;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t start = text.find_first_not_of(' ', pos);
        if (start == std::string::npos)
            break;
        const size_t end = text.find(' ', start);
        tokens.push_back(text.substr(start, end == std::string::npos ? end : end - start));
        pos = end == std::string::npos ? text.size() : end;
    }
    return tokens;
}

} // namespace

void q5Table::Calibrate() {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5Table::Calibrate")
    q5OptionGuard modeGuard("MeasurementMode");
    PrepareCurrentQ5ForTable();
    q5Bridge& sdk = q5Bridge::Instance();
    const std::string mode = sdk.Q5_GetOption("MeasurementMode");
    if (mode != "SingleReflectance" && mode != "ScanningReflectance") {
        sdk.Q5_Calibrate();
        return;
    }
    sdk.Q5_SetOption("MeasurementMode", "ScanningReflectance");
    if (properties_.GetProperty(Ids::PlacementCheck).AsLong() != 0)
        CalibrateWithPlacementCheck();
    else
        sdk.Q5_Calibrate();
    // The instrument needs this long between two calibrations on the tile.
    Clock::Sleep(1500);
    sdk.Q5_SetOption("MeasurementMode", "SingleReflectance");
    sdk.Q5_Calibrate();
    if (properties_.GetProperty(Ids::DirtCheck).AsLong() != 0) {
        // The check's tile readings must not be left behind as samples.
        q5SpectraGuard emptySamples(false, true);
        WhiteTileDirtCheck();
    }
    Q5_CATCH()
}

void q5Table::CalibrateWithPlacementCheck() {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5Table::CalibrateWithPlacementCheck")
    // A head that does not sit flat on the tile sends less light back, so the instrument
    // integrates longer than it did when it was last calibrated on this table.
    q5Bridge& sdk = q5Bridge::Instance();
    sdk.Q5_Calibrate();
    q5TableFlashData flash = flashDataHandle_->GetCachedFlashData();
    const int32_t storedSerial = flash.GetProperty(Ids::CalibratedSerialNumber).AsLong();
    float storedTime = flash.GetProperty(Ids::CalibratedIntegrationTime).AsFloat();
    if (std::isnan(storedTime))
        storedTime = 0.0f;
    const int32_t currentSerial = lexical_cast<int32_t>(sdk.Q5_GetOption("SerialNumber"));
    const float currentTime = lexical_cast<float>(sdk.Q5_GetOption("IntegrationTime"));
    const bool known = storedSerial > 0 && storedSerial == currentSerial && storedTime > 0.0f;
    const float reference = known ? storedTime : currentTime;
    if (properties_.GetProperty(Ids::PlacementTolerance).AsFloat() * reference < currentTime)
        throw Q5CalibrationFailedException("Ostrel not placed properly.", Q5_HERE());
    if (storedSerial == currentSerial && std::fabs(currentTime - storedTime) <= storedTime * 0.1f)
        return;
    flash.SetProperty(Ids::CalibratedSerialNumber, Property(currentSerial));
    flash.SetProperty(Ids::CalibratedIntegrationTime, Property(currentTime));
    try {
        flashDataHandle_->WriteToFlash(flash);
    } catch (...) {
        // The controller was restarted and its block may be gone with the write.
        ReopenAfterFailedWrite();
        throw;
    }
    // Writing the flash restarts the controller.
    TableToReadyMode(false);
    Q5_CATCH()
}

void q5Table::WhiteTileDirtCheck() {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5Table::WhiteTileDirtCheck")
    q5OptionGuard spaceGuard("ColorSpaceDescription.Type");
    q5OptionGuard illuminationGuard("Colorimetric.Illumination");
    q5OptionGuard observerGuard("Colorimetric.Observer");
    q5Bridge& sdk = q5Bridge::Instance();
    sdk.Q5_SetOption("MeasurementMode", "SingleReflectance");
    sdk.Q5_SetOption("ColorSpaceDescription.Type", "CIELab");
    sdk.Q5_SetOption("Colorimetric.Illumination", "D50");
    sdk.Q5_SetOption("Colorimetric.Observer", "TwoDegree");

    float first[3] = {};
    sdk.Q5_TriggerMeasurement();
    sdk.Q5_GetTriStimulus(first, 0);

    const Position start = GetPosition();
    Position second(0.0, properties_.GetProperty(Ids::DirtCheckOffset).AsLong(),
                    Position::TableUnit, 0.0);
    second += start;
    double deltaE = 0.0;
    try {
        SetPosition(second);
        float other[3] = {};
        sdk.Q5_TriggerMeasurement();
        sdk.Q5_GetTriStimulus(other, 0);
        deltaE = std::sqrt(std::pow(double(first[0]) - other[0], 2) +
                           std::pow(double(first[1]) - other[1], 2) +
                           std::pow(double(first[2]) - other[2], 2));
    } catch (...) {
        // Back to where the check began, motors free; the first failure is the one to report.
        Utilities::Tools::BestEffort([&] { SetPosition(start); });
        Utilities::Tools::BestEffort([&] { comManager_->GetMotors()->HoldPosition(false); });
        throw;
    }
    SetPosition(start);
    comManager_->GetMotors()->HoldPosition(false);
    properties_.SetProperty(Ids::DirtDeltaE, Property(static_cast<float>(deltaE)));
    if (properties_.GetProperty(Ids::DirtThreshold).AsFloat() < deltaE)
        throw Q5CalibrationFailedException(Q5_MESSAGE_WHITE_BASE_DIRTY, Q5_HERE());
    Q5_CATCH()
}

void q5Table::SetCorrecturVectorInQ5SDK() {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5Table::SetCorrecturVectorInQ5SDK")
    std::vector<float> white(Ids::SpectralValues, 1.0f);
    uint32_t transferTime = 0;
    flashDataHandle_->GetWhitebaseCorrection(white, transferTime);
    q5Bridge& sdk = q5Bridge::Instance();
    const std::vector<std::string> reference = SplitAtBlanks(sdk.Q5_GetOption("1100"));
    if (reference.size() != Ids::SpectralValues || white.size() != Ids::SpectralValues)
        throw ResourceException("Invalid Ostrel white reference", Q5_HERE());
    // The instrument calibrates as if the tile were its own white; this maps its white
    // reference onto what the factory measured for this table's tile.
    std::vector<float> correction(Ids::SpectralValues);
    for (size_t i = 0; i < Ids::SpectralValues; ++i) {
        const float value = lexical_cast<float>(reference[i]);
        if (value == 0.0f)
            throw ResourceException("Invalid Ostrel white reference (division by zero)", Q5_HERE());
        correction[i] = white[i] / value;
    }
    OstrelCorrectionRecord record{1, CorrectionName, correction.data()};
    sdk.Q5_Private(0, &record);
    Q5_CATCH()
}

void q5Table::ResetCorrecturVectorInQ5SDK() {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5Table::ResetCorrecturVectorInQ5SDK")
    OstrelCorrectionRecord record{0, CorrectionName, nullptr};
    q5Bridge::Instance().Q5_Private(0, &record);
    Q5_CATCH()
}

void q5Table::SynchronizeWhitebases(const std::vector<float>& whiteBase) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5Table::SynchronizeWhitebases")
    try {
        flashDataHandle_->SynchronizeWhitebases(whiteBase);
    } catch (...) {
        // The table is reopened whatever happened to the flash (a block the write left
        // damaged is repaired from the host's copy then); the synchronisation's own failure
        // is the one to report.
        ReopenAfterFailedWrite();
        throw;
    }
    UnInitialize();
    try {
        Initialize();
    } catch (...) {
        UnInitialize();
        throw;
    }
    Q5_CATCH()
}

} // namespace Varneth::DeviceDriver::Q5T
