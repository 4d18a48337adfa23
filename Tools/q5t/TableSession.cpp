// SPDX-License-Identifier: MIT
#include "TableSession.h"

#include "HostError.h"
#include "InterruptSignals.h"
#include "Numbers.h"

namespace Varneth::Tools::q5t {

namespace {
// The text Q5_GetOption("LastError") answers after a call that succeeded.
const char* const NoError = "no error";
} // namespace

Unit ParseUnit(const std::string& text) {
    if (text == "mm") {
        return Unit::Millimetre;
    }
    if (text == "in") {
        return Unit::Inch;
    }
    if (text == "table") {
        return Unit::TableUnit;
    }
    throw HostError("unknown unit '" + text + "' (use mm, in or table)", ExitUsage);
}

const char* UnitName(Unit unit) {
    switch (unit) {
    case Unit::Millimetre:
        return "mm";
    case Unit::Inch:
        return "in";
    case Unit::TableUnit:
        return "table";
    }
    return "?";
}

int UnitDecimals(Unit unit) {
    switch (unit) {
    case Unit::Inch:
        return 4;
    case Unit::TableUnit:
        return 1;
    case Unit::Millimetre:
        break;
    }
    return 2;
}

std::string FormatPoint(const Point& point, Unit unit) {
    return FormatFixed(point.x, UnitDecimals(unit)) + " " +
           FormatFixed(point.y, UnitDecimals(unit)) + " " + UnitName(unit);
}

double FromTableUnits(double value, Unit unit) {
    switch (unit) {
    case Unit::TableUnit:
        return value;
    case Unit::Inch:
        return value * 0.1 / 25.4;
    case Unit::Millimetre:
        break;
    }
    return value * 0.1;
}

Json PointJson(const Point& point, Unit unit) {
    Json object = Json::Object();
    object.Set("x", Json::Number(point.x, UnitDecimals(unit)))
        .Set("y", Json::Number(point.y, UnitDecimals(unit)))
        .Set("unit", Json::String(UnitName(unit)));
    return object;
}

void TableSession::Check(int code, const char* function) {
    // An interrupt that came during the call stops q5t now that the call has ended.
    InterruptSignals::ThrowIfInterrupted();
    if (code != Q5_ERROR_NONE) {
        Fail(function, code);
    }
}

void TableSession::Fail(const std::string& function, int code) {
    // Both keys describe the previous call, so they must come straight after it.
    std::string lastError = library_.GetOption("LastError");
    std::string extended = library_.GetOption("ExtendedErrorInformation");
    throw CallError(function, code, lastError, extended);
}

std::string TableSession::GetOption(const std::string& key) {
    std::string value = library_.GetOption(key.c_str());
    InterruptSignals::ThrowIfInterrupted();
    if (value.empty()) {
        // "" is also what a failed call answers: only the last error tells them apart.
        if (std::string(library_.GetOption("LastError")) != NoError) {
            try {
                Fail("Q5_GetOption(\"" + key + "\")", CallError::NoCode);
            } catch (CallError& error) {
                error.SetOptionKey(key);
                throw;
            }
        }
    }
    return value;
}

std::string TableSession::Version() {
    std::string version = GetOption("Q5TVersion");
    version.erase(version.find_last_not_of(' ') + 1);
    return version;
}

void TableSession::SetOption(const std::string& key, const std::string& value) {
    const int code = library_.SetOption(key.c_str(), value.c_str());
    if (code != Q5_ERROR_NONE) {
        try {
            Fail("Q5_SetOption(\"" + key + "\", \"" + value + "\")", code);
        } catch (CallError& error) {
            error.SetOptionKey(key);
            throw;
        }
    }
}

void TableSession::SetUnit(Unit unit) {
    // The unit has no option key of its own: it is the table property 5030.
    SetOption("5030", std::to_string(static_cast<int>(unit)));
}

std::string TableSession::Instrumentation() {
    try {
        return "instrument " + GetOption("Q5TQ5SerialNumber") + " on table " +
               GetOption("Q5TSerialNumber");
    } catch (const CallError&) {
        return "";
    }
}

int TableSession::TableConnection() {
    const int code = library_.IsTableConnected();
    InterruptSignals::ThrowIfInterrupted();
    return code;
}

void TableSession::Home() {
    Check(library_.GoToHomePosition(), "Q5_GoToHomePosition");
}

void TableSession::Move(const Point& target) {
    Check(library_.SetPosition(static_cast<float>(target.x), static_cast<float>(target.y)),
          "Q5_SetPosition");
}

Point TableSession::Position() {
    float x = 0.0f;
    float y = 0.0f;
    Check(library_.GetPosition(&x, &y), "Q5_GetPosition");
    return Point{x, y};
}

void TableSession::Calibrate() {
    // The instrument calibrates on what lies under it, and the library does not move it
    // there: a head left over the chart by an earlier run would take the chart for white.
    Home();
    Check(library_.Calibrate(), "Q5_Calibrate");
}

bool TableSession::KeyPressed() {
    // 1 is pressed and 0 not; anything else is a failure's code.
    const int code = library_.KeyPressed();
    if (code != 1) {
        Check(code, "Q5_KeyPressed");
    }
    return code == 1;
}

std::vector<MeasuredPatch> TableSession::ScanRow(const Point& start, const Point& end, int row) {
    Check(library_.Scan(static_cast<float>(start.x), static_cast<float>(start.y),
                        static_cast<float>(end.x), static_cast<float>(end.y)),
          "Q5_Scan");
    SetColourOptions();
    int count = library_.GetNumberOfAvailableSamples();
    if (count < 0) {
        Fail("Q5_GetNumberOfAvailableSamples", CallError::NoCode);
    }
    std::vector<MeasuredPatch> patches;
    for (int index = 0; index < count; ++index) {
        patches.push_back(ReadPatch(index, row));
    }
    return patches;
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
    Check(library_.TriggerMeasurement(), "Q5_TriggerMeasurement");
    SetColourOptions();
    return ReadPatch(0, 0);
}

TableSession::Densities TableSession::ReadDensities(int index) {
    Densities densities;
    Check(library_.GetDensities(densities.values.data(), &densities.selected, index),
          "Q5_GetDensities");
    return densities;
}

MeasuredPatch TableSession::ReadPatch(int index, int row) {
    float spectrum[SpectralBands] = {};
    Check(library_.GetSpectrum(spectrum, index), "Q5_GetSpectrum");
    float lab[3] = {};
    Check(library_.GetTriStimulus(lab, index), "Q5_GetTriStimulus");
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

void TableSession::SynchronizeWhitebases(std::vector<float> whiteBase) {
    if (whiteBase.size() != SpectralBands) {
        throw HostError("a white base has " + std::to_string(SpectralBands) + " values, not " +
                            std::to_string(whiteBase.size()),
                        ExitUsage);
    }
    Check(library_.SynchronizeWhitebases(whiteBase.data()), "Q5_SynchronizeWhitebases");
}

} // namespace Varneth::Tools::q5t
