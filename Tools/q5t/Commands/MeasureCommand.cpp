// SPDX-License-Identifier: MIT
#include "Commands/MeasureCommand.h"

#include "Charts/Files/LayoutFile.h"
#include "Charts/Files/PlacementFile.h"
#include "Charts/Model/Colour.h"
#include "Charts/Reading/WhiteTileCalibration.h"
#include "Commands/HandTeaching.h"
#include "Commands/SharedOptions.h"
#include "Failures/ChartFailure.h"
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

// A patch of a chart on the table, by its location on the chart (--patch).
struct ChartSpot {
    std::string layout;
    std::string placement;
    std::string location; ///< "C12"
    std::string sheet;    ///< of a chart of several sheets: "2"
};

// What --patch measured: the patch's location and SAMPLE_ID (empty for a spacer).
struct PatchNamed {
    std::string location;
    std::string id;
};

struct Settings {
    Unit unit = Unit::Millimetre;
    std::optional<Point> at;
    std::optional<ChartSpot> patch;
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

// Where the patch of `spot` lies on the table, in `unit`. Throws HostError for a patch the
// layout does not have, and what reading the layout and placement throws.
Point FindPatch(const ChartSpot& spot, Unit unit, PatchNamed& named) {
    const Charts::ChartSheets chart =
        WithChartFailures([&] { return Charts::LayoutFile::ReadSheets(spot.layout); });
    const Charts::ChartLayout& layout =
        chart.Sheet(HandTeaching::ChooseSheet(chart, spot.sheet, "measure a patch of"));
    const Charts::ChartPlacement placement =
        WithChartFailures([&] { return Charts::PlacementFile::Read(spot.placement, layout); });
    int strip = 0, index = 0;
    if (!Charts::ChartLayout::ParseLocation(spot.location, strip, index) ||
        strip >= layout.Strips() || index >= layout.PatchesInStrip(strip)) {
        const int last = layout.Strips() - 1;
        throw HostError("the layout has no patch " + spot.location + " (its strips are A to " +
                            Charts::ChartLayout::StripName(last) + ", of " +
                            std::to_string(layout.PatchesInStrip(0)) + " patches" +
                            (layout.PatchesInStrip(last) != layout.PatchesInStrip(0)
                                 ? ", the last of " + std::to_string(layout.PatchesInStrip(last))
                                 : std::string()) +
                            ")",
                        ExitUsage);
    }
    const Charts::ChartPatch& patch = layout.At(strip, index);
    named.location = patch.Location();
    named.id = patch.spacer ? std::string() : patch.id;
    const Point mm = placement.ToTable(layout.Centre(patch));
    // Millimetres to tenths of a millimetre, the table's own unit, to the unit chosen.
    return Point{Charts::FromTableUnits(mm.x * 10.0, unit),
                 Charts::FromTableUnits(mm.y * 10.0, unit)};
}

void PrintText(std::ostream& out, const Settings& settings, const Point& where,
               const Reading& reading, bool calibrated, const std::optional<PatchNamed>& patch) {
    if (patch) {
        out << "patch: " << patch->location
            << (patch->id.empty() ? " (a spacer)" : " (sample " + patch->id + ")") << "\n";
    }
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
               const Reading& reading, bool calibrated, const std::optional<PatchNamed>& patch) {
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
    if (patch) {
        Json named = Json::Object();
        named.Set("location", Json::String(patch->location))
            .Set("sample_id", patch->id.empty() ? Json::Null() : Json::String(patch->id));
        object.Set("patch", std::move(named));
    }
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
           "[--at X Y | --layout FILE --placement FILE --patch C12] [--average N] [--spectrum] "
           "[--calibrate | --no-calibrate-check] [--unit U] [--json]",
           "a spot reading where the head is, at X Y, or on a patch of a chart",
           {{"Measures once where the head is (or at X Y, moving there first) and prints the\n"
             "colour: CIELAB and XYZ (D50, 2 degree observer, white Y = 100) and the four\n"
             "densities of the instrument (C, M, Y and V, and the one it selected).\n"
             "An uncalibrated reading is silently wrong, and q5t cannot ask the instrument\n"
             "whether an earlier calibration still holds: measure calibrates first with\n"
             "--calibrate (homing the head onto the white tile, then going back), and refuses\n"
             "to run without it unless --no-calibrate-check is given.\n",
             {{"at", 2, "X Y", "", "measure at X Y (in --unit)"},
              {"layout", 1, "FILE", "", "with --placement and --patch: the chart's layout"},
              {"sheet", 1, "K", "", "of a chart of several sheets: the sheet on the table"},
              {"placement", 1, "FILE", "", "where the chart lies (q5t teach)"},
              {"patch", 1, "C12", "",
               "measure on this patch of the chart (its strip letters and\n"
               "number), moving there first"},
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
             "spectrum (start_nm, step_nm, values); with --patch first patch (location and\n"
             "sample_id, null for a spacer).\n",
             {}}}}) {}

Command::Action MeasureCommand::Prepare(const CommandLine& line) const {
    line.ExpectPositionals(0, "q5t measure [--at X Y] [--average N] [--spectrum] [--calibrate]");
    Settings settings;
    settings.unit = SharedOptions::ChosenUnit(line);
    if (line.Has("at")) {
        const std::vector<std::string> at = line.Values("at");
        settings.at = SharedOptions::ParsePoint(at[0], at[1]);
    }
    if (line.Has("patch") || line.Has("layout") || line.Has("placement") || line.Has("sheet")) {
        if (!line.Has("patch") || !line.Has("layout") || !line.Has("placement")) {
            throw HostError("measure names a patch of a chart with --layout FILE --placement "
                            "FILE --patch C12, all three",
                            ExitUsage);
        }
        if (line.Has("at")) {
            throw HostError("measure takes where to measure once: --at X Y or --patch C12, not "
                            "both",
                            ExitUsage);
        }
        settings.patch = ChartSpot{line.Value("layout", ""), line.Value("placement", ""),
                                   line.Value("patch", ""), line.Value("sheet", "")};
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
        // The patch is found before the table moves: a patch the layout lacks moves nothing.
        std::optional<PatchNamed> patch;
        std::optional<Point> at = settings.at;
        if (settings.patch) {
            patch.emplace();
            at = FindPatch(*settings.patch, settings.unit, *patch);
        }
        session.SetUnit(settings.unit);
        Point where = at ? *at : session.Position();
        Progress progress(context.console.err, context.console.terminal);
        if (settings.calibrate) {
            ChartProgress listener(progress, context.console.err);
            Charts::WhiteTileCalibration(session).Run(listener);
        }
        if (at || settings.calibrate) {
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
            PrintJson(context.console.out, settings, where, reading, settings.calibrate, patch);
        } else {
            PrintText(context.console.out, settings, where, reading, settings.calibrate, patch);
        }
    };
}

} // namespace Varneth::Tools::q5t
