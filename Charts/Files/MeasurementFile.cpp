// SPDX-License-Identifier: MIT
#include "Charts/Files/MeasurementFile.h"

#include "Charts/ChartError.h"
#include "Charts/Files/It8Document.h"
#include "Charts/Model/NumberText.h"

#include <algorithm>
#include <cmath>
#include <ctime>

namespace Varneth::Charts {

namespace {

const char* const XyzFields[3] = {"XYZ_X", "XYZ_Y", "XYZ_Z"};
const char* const LabFields[3] = {"LAB_L", "LAB_A", "LAB_B"};

std::string SpectralField(int band) {
    return "SPEC_" + std::to_string(FirstWavelength + band * WavelengthStep);
}

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

} // namespace

std::vector<bool> MeasurementFile::CompleteStrips(const ChartLayout& layout,
                                                  const ChartMeasurements& measured) {
    std::vector<bool> complete(static_cast<std::size_t>(layout.Strips()), true);
    for (const ChartPatch& patch : layout.Patches()) {
        if (!patch.spacer && measured.count(patch.id) == 0) {
            complete[patch.strip] = false;
        }
    }
    return complete;
}

void MeasurementFile::Write(const std::string& path, const ChartLayout& layout,
                            const MeasurementConditions& conditions,
                            const ChartMeasurements& measured) {
    It8Document document(SheetType);
    document.SetKeyword("DESCRIPTOR", conditions.layout.empty()
                                          ? std::string("Chart read on the table")
                                          : "Chart " + conditions.layout + " read on the table");
    document.SetKeyword("ORIGINATOR", "q5t read-chart");
    document.SetKeyword("CREATED", FormatIsoTime(std::time(nullptr)));
    document.SetKeyword("DEVICE_CLASS", "OUTPUT");
    document.SetKeyword("COLOR_REP", layout.Space().colorRep + "_XYZ");
    if (!conditions.layout.empty()) {
        document.SetKeyword("LAYOUT", conditions.layout);
    }
    if (!layout.Target().empty()) {
        document.SetKeyword("TARGET", layout.Target());
    }
    const std::vector<bool> complete = CompleteStrips(layout, measured);
    int read = 0;
    for (bool strip : complete) {
        read += strip ? 1 : 0;
    }
    document.SetKeyword("STRIPS_READ",
                        std::to_string(read) + " of " + std::to_string(layout.Strips()));
    document.SetKeyword("MEASUREMENT_SOURCE", "Illumination=D50 ObserverAngle=2");
    document.SetKeyword("ILLUMINANT", "D50");
    document.SetKeyword("OBSERVER", "2 degrees (CIE 1931)");
    if (!conditions.instrumentSerial.empty()) {
        document.SetKeyword("INSTRUMENTATION", "instrument " + conditions.instrumentSerial +
                                                   " on table " + conditions.tableSerial);
        document.SetKeyword("INSTRUMENT_SERIAL", conditions.instrumentSerial);
        document.SetKeyword("TABLE_SERIAL", conditions.tableSerial);
    }
    document.SetKeyword("CALIBRATED", conditions.calibrated ? "yes" : "no");
    if (conditions.calibrated) {
        document.SetKeyword("CALIBRATION_TIME", conditions.calibrationTime);
    }
    if (!conditions.whiteBaseTime.empty()) {
        document.SetKeyword("WHITE_BASE_TRANSFER_TIME", conditions.whiteBaseTime);
    }
    document.SetKeyword("SPECTRAL_BANDS", std::to_string(SpectralBands));
    document.SetKeyword("SPECTRAL_START_NM", FormatFixed(FirstWavelength, 6));
    document.SetKeyword("SPECTRAL_END_NM",
                        FormatFixed(FirstWavelength + (SpectralBands - 1) * WavelengthStep, 6));
    // The spectra are in per cent: 100 is a perfect reflector.
    document.SetKeyword("SPECTRAL_NORM", FormatFixed(100.0, 6));

    std::vector<std::string> fields = {"SAMPLE_ID", "SAMPLE_LOC"};
    fields.insert(fields.end(), layout.Space().fields.begin(), layout.Space().fields.end());
    fields.insert(fields.end(), std::begin(XyzFields), std::end(XyzFields));
    fields.insert(fields.end(), std::begin(LabFields), std::end(LabFields));
    for (int band = 0; band < SpectralBands; ++band) {
        fields.push_back(SpectralField(band));
    }
    std::vector<const ChartPatch*> sets;
    for (const ChartPatch& patch : layout.Patches()) {
        if (!patch.spacer && measured.count(patch.id) != 0) {
            sets.push_back(&patch);
        }
    }
    document.SetTable(fields, static_cast<int>(sets.size()));
    for (std::size_t set = 0; set < sets.size(); ++set) {
        const ChartPatch& patch = *sets[set];
        const PatchMeasurement& measurement = measured.at(patch.id);
        const int row = static_cast<int>(set);
        int field = 0;
        // Profilers take these as text only in quotes.
        document.SetValue(row, field++, Quoted(patch.id));
        document.SetValue(row, field++, Quoted(patch.Location()));
        for (double value : patch.device) {
            document.SetValue(row, field++, FormatFixed(value, 5));
        }
        for (double value : measurement.xyz) {
            document.SetValue(row, field++, FormatFixed(value, 4));
        }
        for (double value : measurement.lab) {
            document.SetValue(row, field++, FormatFixed(value, 4));
        }
        for (double value : measurement.spectrum) {
            document.SetValue(row, field++, FormatFixed(value * 100.0, 4));
        }
    }
    document.Save(path);
}

ChartMeasurements MeasurementFile::Read(const std::string& path, const ChartLayout& layout,
                                        MeasurementConditions& conditions) {
    const It8Document document = It8Document::Load(path);
    const auto refuse = [&path](const std::string& why) {
        throw ChartError(ChartError::Kind::BadFile, "'" + path + "' " + why);
    };
    if (document.SheetType() != SheetType) {
        refuse("is not a measurement file of q5t read-chart (its CGATS type is '" +
               document.SheetType() + "')");
    }
    conditions.calibrated = document.Keyword("CALIBRATED").value_or("no") == "yes";
    conditions.calibrationTime = document.Keyword("CALIBRATION_TIME").value_or("");
    const int idField = document.FieldIndex("SAMPLE_ID");
    const int locationField = document.FieldIndex("SAMPLE_LOC");
    int labFields[3], xyzFields[3];
    for (int i = 0; i < 3; ++i) {
        labFields[i] = document.FieldIndex(LabFields[i]);
        xyzFields[i] = document.FieldIndex(XyzFields[i]);
    }
    int spectralFields[SpectralBands];
    for (int band = 0; band < SpectralBands; ++band) {
        spectralFields[band] = document.FieldIndex(SpectralField(band));
    }
    if (idField < 0 || locationField < 0 || *std::min_element(labFields, labFields + 3) < 0 ||
        *std::min_element(xyzFields, xyzFields + 3) < 0) {
        refuse("lacks SAMPLE_ID, SAMPLE_LOC, XYZ_X/Y/Z or LAB_L/A/B");
    }
    std::vector<int> deviceFields;
    for (const std::string& name : layout.Space().fields) {
        deviceFields.push_back(document.FieldIndex(name));
    }

    std::map<std::string, const ChartPatch*> byId;
    for (const ChartPatch& patch : layout.Patches()) {
        if (!patch.spacer) {
            byId[patch.id] = &patch;
        }
    }
    ChartMeasurements measured;
    for (int set = 0; set < document.SetCount(); ++set) {
        const std::string id = document.Value(set, idField);
        const auto found = byId.find(id);
        const std::string location = document.Value(set, locationField);
        if (found == byId.end()) {
            refuse("was not read from this layout: the layout has no patch " + id);
        }
        const ChartPatch& patch = *found->second;
        if (location != patch.Location()) {
            refuse("was not read from this layout: patch " + id + " lies at " + location +
                   " there and at " + patch.Location() + " in the layout");
        }
        for (std::size_t c = 0; c < deviceFields.size(); ++c) {
            if (deviceFields[c] < 0 ||
                std::fabs(document.Number(set, deviceFields[c]) - patch.device[c]) > 1e-4) {
                refuse("was not read from this layout: the device values of patch " + id +
                       " differ");
            }
        }
        PatchMeasurement measurement;
        for (int i = 0; i < 3; ++i) {
            measurement.lab[i] = document.Number(set, labFields[i]);
            measurement.xyz[i] = document.Number(set, xyzFields[i]);
        }
        for (int band = 0; band < SpectralBands; ++band) {
            if (spectralFields[band] < 0) {
                refuse("lacks " + SpectralField(band));
            }
            measurement.spectrum[band] = document.Number(set, spectralFields[band]) / 100.0;
        }
        if (!measured.emplace(id, measurement).second) {
            refuse("holds patch " + id + " twice");
        }
    }
    return measured;
}

} // namespace Varneth::Charts
