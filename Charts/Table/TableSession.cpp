// SPDX-License-Identifier: MIT
#include "Charts/Table/TableSession.h"

#include <sstream>

namespace Varneth::Charts {

namespace {
// The text Q5_GetOption("LastError") answers after a call that succeeded.
const char* const NoError = "no error";
} // namespace

void TableSession::ThrowIfInterrupted() {
    if (interrupt_ != nullptr && interrupt_->Requested()) {
        throw ChartError(ChartError::Kind::Interrupted, "interrupted");
    }
}

void TableSession::Raise(const TableCall& call) {
    throw ChartError(call);
}

void TableSession::Check(int code, const char* function) {
    // An interrupt that came during the call stops the work now that the call has ended.
    ThrowIfInterrupted();
    if (code != Q5_ERROR_NONE) {
        Fail(function, code);
    }
}

void TableSession::Fail(const std::string& function, int code, const std::string& optionKey) {
    Fail(FailedCall(function, code, optionKey));
}

TableCall TableSession::FailedCall(const std::string& function, int code,
                                   const std::string& optionKey) {
    // Both keys describe the previous call, so they must come straight after it.
    TableCall call;
    call.function = function;
    call.code = code;
    call.lastError = driver_.GetOption("LastError");
    call.extended = driver_.GetOption("ExtendedErrorInformation");
    call.optionKey = optionKey;
    return call;
}

void TableSession::Fail(const TableCall& call) {
    Raise(call);
    // A Raise of a host's that returns breaks its contract: the library's failure then.
    throw ChartError(call);
}

std::optional<std::string> TableSession::TryGetOption(const std::string& key) {
    std::string value = driver_.GetOption(key.c_str());
    ThrowIfInterrupted();
    // "" is also what a failed call answers: only the last error tells them apart.
    if (value.empty() && std::string(driver_.GetOption("LastError")) != NoError) {
        return std::nullopt;
    }
    return value;
}

std::string TableSession::GetOption(const std::string& key) {
    std::optional<std::string> value = TryGetOption(key);
    if (!value) {
        Fail("Q5_GetOption(\"" + key + "\")", TableCall::NoCode, key);
    }
    return *value;
}

std::string TableSession::Version() {
    std::string version = GetOption("Q5TVersion");
    version.erase(version.find_last_not_of(' ') + 1);
    return version;
}

void TableSession::SetOption(const std::string& key, const std::string& value) {
    const int code = driver_.SetOption(key.c_str(), value.c_str());
    if (code != Q5_ERROR_NONE) {
        Fail("Q5_SetOption(\"" + key + "\", \"" + value + "\")", code, key);
    }
}

void TableSession::SetUnit(Unit unit) {
    // The unit has no option key of its own: it is the table property 5030.
    SetOption("5030", std::to_string(static_cast<int>(unit)));
}

std::string TableSession::Instrumentation() {
    const std::optional<std::string> instrument = TryGetOption("Q5TQ5SerialNumber");
    const std::optional<std::string> table =
        instrument ? TryGetOption("Q5TSerialNumber") : std::nullopt;
    return table ? "instrument " + *instrument + " on table " + *table : "";
}

int TableSession::TableConnection() {
    const int code = driver_.IsTableConnected();
    ThrowIfInterrupted();
    return code;
}

void TableSession::Home() {
    Check(driver_.GoToHomePosition(), "Q5_GoToHomePosition");
}

void TableSession::Move(const Point& target) {
    Check(driver_.SetPosition(static_cast<float>(target.x), static_cast<float>(target.y)),
          "Q5_SetPosition");
}

Point TableSession::Position() {
    float x = 0.0f;
    float y = 0.0f;
    Check(driver_.GetPosition(&x, &y), "Q5_GetPosition");
    return Point{x, y};
}

void TableSession::Calibrate() {
    const int code = TryCalibrate();
    if (code != Q5_ERROR_NONE) {
        Fail("Q5_Calibrate", code);
    }
}

int TableSession::TryCalibrate() {
    // The instrument calibrates on what lies under it, and the driver does not move it
    // there: a head left over the chart by an earlier run would take the chart for white.
    Home();
    const int code = driver_.Calibrate();
    // An interrupt that came during the call stops the work now that the call has ended.
    ThrowIfInterrupted();
    return code;
}

bool TableSession::KeyPressed() {
    // 1 is pressed and 0 not; anything else is a failure's code.
    const int code = driver_.KeyPressed();
    if (code != 1) {
        Check(code, "Q5_KeyPressed");
    }
    return code == 1;
}

std::vector<MeasuredPatch> TableSession::ScanRow(const Point& start, const Point& end, int row) {
    Check(driver_.Scan(static_cast<float>(start.x), static_cast<float>(start.y),
                       static_cast<float>(end.x), static_cast<float>(end.y)),
          "Q5_Scan");
    SetColourOptions();
    int count = driver_.GetNumberOfAvailableSamples();
    if (count < 0) {
        Fail("Q5_GetNumberOfAvailableSamples", TableCall::NoCode);
    }
    std::vector<MeasuredPatch> patches;
    for (int index = 0; index < count; ++index) {
        patches.push_back(ReadPatch(index, row));
    }
    return patches;
}

TableSession::ScanSamples TableSession::ScanWithoutRecognition(const Point& start,
                                                               const Point& end) {
    const char* const key = "Q5TRecognitionAlgorithm";
    const std::string before = GetOption(key);
    SetOption(key, "0");
    ScanSamples scan;
    try {
        scan.samples = ScanRow(start, end, 0);
        const std::optional<std::string> positions = TryGetOption("Q5TScanSamplePositions");
        std::istringstream numbers(positions.value_or(""));
        for (double position = 0.0; numbers >> position;) {
            scan.positions.push_back(position);
        }
        if (!positions || !numbers.eof() || scan.positions.size() != scan.samples.size()) {
            throw ChartError(ChartError::Kind::Reading,
                             "the table does not say where the " +
                                 std::to_string(scan.samples.size()) +
                                 " samples of the scan were taken (Q5TScanSamplePositions: " +
                                 std::to_string(scan.positions.size()) + " positions)");
        }
    } catch (...) {
        // The scan's failure is the one to tell: the recognition is set back regardless.
        driver_.SetOption(key, before.c_str());
        throw;
    }
    SetOption(key, before);
    return scan;
}

void TableSession::SetColourOptions() {
    if (!colourOptionsSet_) {
        // The files promise CIELAB under D50 and the 2 degree observer, whatever the
        // instrument was set to before.
        SetOption("ColorSpaceDescription.Type", "CIELab");
        SetOption("Colorimetric.Illumination", "D50");
        SetOption("Colorimetric.Observer", "TwoDegree");
        colourOptionsSet_ = true;
    }
}

MeasuredPatch TableSession::MeasureHere() {
    Check(driver_.TriggerMeasurement(), "Q5_TriggerMeasurement");
    SetColourOptions();
    return ReadPatch(0, 0);
}

TableSession::Densities TableSession::ReadDensities(int index) {
    Densities densities;
    Check(driver_.GetDensities(densities.values.data(), &densities.selected, index),
          "Q5_GetDensities");
    return densities;
}

MeasuredPatch TableSession::ReadPatch(int index, int row) {
    float spectrum[SpectralBands] = {};
    Check(driver_.GetSpectrum(spectrum, index), "Q5_GetSpectrum");
    float lab[3] = {};
    Check(driver_.GetTriStimulus(lab, index), "Q5_GetTriStimulus");
    MeasuredPatch patch;
    patch.row = row;
    patch.column = index;
    patch.name = RowName(row) + std::to_string(index + 1);
    for (int band = 0; band < SpectralBands; ++band) {
        patch.spectrum[band] = spectrum[band];
    }
    for (int i = 0; i < 3; ++i) {
        patch.lab[i] = lab[i];
    }
    return patch;
}

} // namespace Varneth::Charts
