// SPDX-License-Identifier: MIT
#include "Commands/MeasureCommand.h"

#include "Charts/Model/Colour.h"
#include "Charts/Reading/WhiteTileCalibration.h"
#include "Commands/SharedOptions.h"
#include "Failures/HostError.h"
#include "Output/ChartProgress.h"
#include "Output/Json.h"
#include "Output/Numbers.h"
#include "Output/Progress.h"

#include <algorithm>
#include <map>
#include <optional>

namespace Varneth::Tools::q5t {

using Charts::DeltaE76;
using Charts::LabFromXyz;
using Charts::XyzFromLab;

namespace {

// The names of the four densities, in the order the instrument SDK gives them.
const char* const DensityNames[4] = {"C", "M", "Y", "V"};
const char* const DensityKeys[4] = {"cyan", "magenta", "yellow", "visual"};

struct Settings {
    Unit unit = Unit::Millimetre;
    std::optional<Point> at;
    int readings = 1;
    bool calibrate = false;
    bool spectrum = false;
    bool json = false;
};

// The mean of several readings. XYZ is linear in the spectrum, so its mean is the XYZ of
// the mean spectrum, and the mean colour is computed from it rather than from mean CIELAB.
struct Reading {
    std::array<double, 3> lab{};
    std::array<double, 3> xyz{};
    std::array<double, 4> densities{};
    int selected = 0;
    std::array<double, SpectralBands> spectrum{};
    double spread = 0.0; ///< the largest dE76 of one reading from the mean
};

Reading Average(const std::vector<MeasuredPatch>& patches,
                const std::vector<TableSession::Densities>& densities) {
    Reading mean;
    const double n = static_cast<double>(patches.size());
    std::map<int, int> votes;
    for (std::size_t i = 0; i < patches.size(); ++i) {
        const std::array<double, 3> xyz = XyzFromLab(patches[i].lab);
        for (int k = 0; k < 3; ++k) {
            mean.xyz[k] += xyz[k] / n;
        }
        for (int band = 0; band < SpectralBands; ++band) {
            mean.spectrum[band] += patches[i].spectrum[band] / n;
        }
        for (int k = 0; k < 4; ++k) {
            mean.densities[k] += densities[i].values[k] / n;
        }
        ++votes[densities[i].selected];
    }
    mean.lab = LabFromXyz(mean.xyz);
    // The density the instrument selected most often (the first such on a tie).
    int most = 0;
    for (const auto& [selected, count] : votes) {
        if (count > most) {
            most = count;
            mean.selected = selected;
        }
    }
    for (const MeasuredPatch& patch : patches) {
        mean.spread = std::max(mean.spread, DeltaE76(patch.lab, mean.lab));
    }
    return mean;
}

std::string DensityName(int selected) {
    return selected >= 0 && selected < 4 ? DensityNames[selected] : std::to_string(selected);
}

void PrintText(std::ostream& out, const Settings& settings, const Point& where,
               const Reading& reading, bool calibrated) {
    out << "position: " << FormatPoint(where, settings.unit) << "\n";
    out << "readings: " << settings.readings;
    if (settings.readings > 1) {
        out << " (largest dE from their mean " << FormatFixed(reading.spread, 2) << ")";
    }
    out << (calibrated ? "" : ", uncalibrated") << "\n";
    out << "CIELAB (D50, 2 degree): L " << FormatFixed(reading.lab[0], 2) << " a "
        << FormatFixed(reading.lab[1], 2) << " b " << FormatFixed(reading.lab[2], 2) << "\n";
    out << "XYZ (D50, 2 degree): X " << FormatFixed(reading.xyz[0], 2) << " Y "
        << FormatFixed(reading.xyz[1], 2) << " Z " << FormatFixed(reading.xyz[2], 2) << "\n";
    out << "densities:";
    for (int k = 0; k < 4; ++k) {
        out << " " << DensityNames[k] << " " << FormatFixed(reading.densities[k], 3);
    }
    out << " (selected: " << DensityName(reading.selected) << ")\n";
    if (settings.spectrum) {
        out << "spectrum (reflectance):\n";
        for (int band = 0; band < SpectralBands; ++band) {
            out << "  " << FirstWavelength + band * WavelengthStep << " nm  "
                << FormatFixed(reading.spectrum[band], 6) << "\n";
        }
    }
}

Json Triple(const char* const names[3], const std::array<double, 3>& values) {
    Json object = Json::Object();
    for (int k = 0; k < 3; ++k) {
        object.Set(names[k], Json::Number(values[k], 4));
    }
    return object;
}

void PrintJson(std::ostream& out, const Settings& settings, const Point& where,
               const Reading& reading, bool calibrated) {
    static const char* const LabNames[3] = {"L", "a", "b"};
    static const char* const XyzNames[3] = {"X", "Y", "Z"};
    Json densities = Json::Object();
    for (int k = 0; k < 4; ++k) {
        densities.Set(DensityKeys[k], Json::Number(reading.densities[k], 4));
    }
    densities.Set("selected", reading.selected >= 0 && reading.selected < 4
                                  ? Json::String(DensityKeys[reading.selected])
                                  : Json::Integer(reading.selected));
    Json object = Json::Object();
    object.Set("position", PointJson(where, settings.unit))
        .Set("readings", Json::Integer(settings.readings))
        .Set("spread_de", settings.readings > 1 ? Json::Number(reading.spread, 4) : Json::Null())
        .Set("calibrated", Json::Bool(calibrated))
        .Set("illuminant", Json::String("D50"))
        .Set("observer", Json::String("2 degree"))
        .Set("lab", Triple(LabNames, reading.lab))
        .Set("xyz", Triple(XyzNames, reading.xyz))
        .Set("densities", std::move(densities));
    if (settings.spectrum) {
        Json values = Json::Array();
        for (double value : reading.spectrum) {
            values.Append(Json::Number(value, 6));
        }
        Json spectrum = Json::Object();
        spectrum.Set("start_nm", Json::Integer(FirstWavelength))
            .Set("step_nm", Json::Integer(WavelengthStep))
            .Set("values", std::move(values));
        object.Set("spectrum", std::move(spectrum));
    }
    out << object.Text() << "\n";
}

} // namespace

MeasureCommand::MeasureCommand()
    : Command(
          {"measure",
           "[--at X Y] [--average N] [--spectrum] [--calibrate | --no-calibrate-check] [--unit U] "
           "[--json]",
           "a spot reading where the head is, or at X Y",
           {{"Measures once where the head is (or at X Y, moving there first) and prints the\n"
             "colour: CIELAB and XYZ (D50, 2 degree observer, white Y = 100) and the four\n"
             "densities of the instrument (C, M, Y and V, and the one it selected).\n"
             "An uncalibrated reading is silently wrong, and q5t cannot ask the instrument\n"
             "whether an earlier calibration still holds: measure calibrates first with\n"
             "--calibrate (homing the head onto the white tile, then going back), and refuses\n"
             "to run without it unless --no-calibrate-check is given.\n",
             {{"at", 2, "X Y", "", "measure at X Y (in --unit)"},
              {"average", 1, "N", "1",
               "take N readings at the spot and print their mean (the mean\n"
               "of XYZ and of the spectra; CIELAB from the mean XYZ) and the\n"
               "largest dE of a reading from it"},
              {"spectrum", 0, "", "", "also print the 36 spectral values, 380 to 730 nm"},
              SharedOptions::CalibrateOption(),
              {"no-calibrate-check", 0, "", "", "measure without calibrating"},
              SharedOptions::UnitOption("unit of the positions (default {default})")}},
            {"With --json, one object: position (x, y, unit), readings, spread_de (null for one\n"
             "reading), calibrated, illuminant, observer, lab (L, a, b), xyz (X, Y, Z),\n"
             "densities (cyan, magenta, yellow, visual, selected) and, with --spectrum,\n"
             "spectrum (start_nm, step_nm, values).\n",
             {}}}}) {}

Command::Action MeasureCommand::Prepare(const CommandLine& line) const {
    line.ExpectPositionals(0, "q5t measure [--at X Y] [--average N] [--spectrum] [--calibrate]");
    Settings settings;
    settings.unit = SharedOptions::ChosenUnit(line);
    if (line.Has("at")) {
        const std::vector<std::string> at = line.Values("at");
        settings.at = SharedOptions::ParsePoint(at[0], at[1]);
    }
    settings.readings = ParseCount(line.Value("average"), "the number of readings", 1);
    settings.calibrate = line.Has("calibrate");
    settings.spectrum = line.Has("spectrum");
    settings.json = line.WantsJson();
    if (settings.calibrate && line.Has("no-calibrate-check")) {
        throw HostError("--calibrate and --no-calibrate-check exclude each other", ExitUsage);
    }
    if (!settings.calibrate && !line.Has("no-calibrate-check")) {
        throw HostError("measure needs a calibrated instrument: add --calibrate to calibrate on "
                        "the white tile first, or --no-calibrate-check to measure uncalibrated",
                        ExitUsage);
    }
    return [settings](CommandContext& context) {
        TableSession& session = context.session;
        session.SetUnit(settings.unit);
        Point where = settings.at ? *settings.at : session.Position();
        Progress progress(context.console.err, context.console.terminal);
        if (settings.calibrate) {
            ChartProgress listener(progress, context.console.err);
            Charts::WhiteTileCalibration(session).Run(listener);
        }
        if (settings.at || settings.calibrate) {
            session.Move(where);
            where = session.Position();
        }
        std::vector<MeasuredPatch> patches;
        std::vector<TableSession::Densities> densities;
        for (int i = 0; i < settings.readings; ++i) {
            progress.Show("measuring " + std::to_string(i + 1) + " of " +
                          std::to_string(settings.readings) + " ...");
            patches.push_back(session.MeasureHere());
            densities.push_back(session.ReadDensities(0));
        }
        progress.Done("measured " + CountOf(settings.readings, "reading", "readings"));
        const Reading reading = Average(patches, densities);
        if (settings.json) {
            PrintJson(context.console.out, settings, where, reading, settings.calibrate);
        } else {
            PrintText(context.console.out, settings, where, reading, settings.calibrate);
        }
    };
}

} // namespace Varneth::Tools::q5t
