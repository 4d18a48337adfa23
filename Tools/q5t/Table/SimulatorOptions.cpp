// SPDX-License-Identifier: MIT
#include "Table/SimulatorOptions.h"

#include "Charts/Files/LayoutFile.h"
#include "Failures/ChartFailure.h"
#include "Failures/HostError.h"
#include "Output/Numbers.h"
#include "Table/SimulatorControl.h"

#include <algorithm>
#include <sstream>
#include <vector>

namespace Varneth::Tools::q5t {

namespace {

std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> parts;
    std::istringstream in(text);
    for (std::string part; std::getline(in, part, ',');) {
        parts.push_back(part);
    }
    if (!text.empty() && text.back() == ',') {
        parts.emplace_back();
    }
    return parts;
}

// X,Y,DEGREES[,SCALE] given to `option` as part of `given`.
std::array<double, 4> ParsePlacement(const std::string& text, const std::string& option,
                                     const std::string& usage, const std::string& given) {
    const std::vector<std::string> parts = Split(text);
    if (parts.size() != 3 && parts.size() != 4) {
        throw HostError(option + " takes " + usage + ", not '" + given + "'", ExitUsage);
    }
    std::array<double, 4> placement = {0.0, 0.0, 0.0, 1.0};
    const char* what[] = {"the chart's x", "the chart's y", "the chart's rotation",
                          "the chart's scale"};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        placement[i] = ParseDecimal(parts[i], option + ": " + what[i]);
    }
    return placement;
}

// "sheet 1", "sheets 1 and 2", "sheets 1, 2 and 3".
std::string SheetList(const std::vector<int>& sheets) {
    std::string text = sheets.size() == 1 ? "sheet " : "sheets ";
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        text += (i == 0 ? "" : i + 1 == sheets.size() ? " and " : ", ") + std::to_string(sheets[i]);
    }
    return text;
}

} // namespace

SimulatorOptions SimulatorOptions::FromLine(const CommandLine& line) {
    SimulatorOptions options;
    options.placementGiven_ = line.Has("sim-placement");
    // A chart given without its placement lies where the option's default puts it.
    if (line.Has("sim-placement") || line.Has("sim-chart")) {
        const std::string text = line.Value("sim-placement");
        options.placement_ =
            ParsePlacement(text, "--sim-placement", "X,Y,DEGREES or X,Y,DEGREES,SCALE", text);
    }
    for (const std::string& text : line.Values("sim-sheet")) {
        const std::size_t at = text.find('@');
        Sheet sheet;
        sheet.number = ParseCount(text.substr(0, at), "--sim-sheet: the sheet", 1);
        if (at != std::string::npos) {
            sheet.at = ParsePlacement(text.substr(at + 1), "--sim-sheet",
                                      "K or K@X,Y,DEGREES or K@X,Y,DEGREES,SCALE", text);
        }
        for (const Sheet& earlier : options.sheets_) {
            if (earlier.number == sheet.number) {
                throw HostError("--sim-sheet " + std::to_string(sheet.number) + " is given twice",
                                ExitUsage);
            }
        }
        options.sheets_.push_back(sheet);
    }
    const bool placeless = std::any_of(options.sheets_.begin(), options.sheets_.end(),
                                       [](const Sheet& sheet) { return !sheet.at; });
    if (!options.sheets_.empty() && !placeless && options.placementGiven_) {
        throw HostError("--sim-placement places a sheet given without its place, and every "
                        "--sim-sheet gives its own",
                        ExitUsage);
    }
    if (!line.Has("sim-chart") && placeless && !options.placementGiven_) {
        throw HostError("--sim-sheet K without --sim-chart moves sheet K: say where, as "
                        "--sim-sheet K@X,Y,DEGREES",
                        ExitUsage);
    }
    if (line.Has("sim-noise")) {
        const std::string text = line.Value("sim-noise", "");
        const std::vector<std::string> parts = Split(text);
        if (parts.size() != 1 && parts.size() != 2) {
            throw HostError("--sim-noise takes DE or DE,SEED, not '" + text + "'", ExitUsage);
        }
        const double repeatability = ParseDecimal(parts[0], "--sim-noise: the repeatability");
        const int seed = parts.size() == 2 ? ParseCount(parts[1], "--sim-noise: the seed", 0) : 1;
        options.noise_ = std::make_pair(repeatability, static_cast<uint64_t>(seed));
    }
    options.realTime_ = line.Has("sim-real-time");
    if (line.Has("sim-chart")) {
        const std::string path = line.Value("sim-chart", "");
        options.chart_ = WithChartFailures([&] { return Charts::LayoutFile::ReadSheets(path); });
        for (const Sheet& sheet : options.sheets_) {
            if (sheet.number > options.chart_->Count()) {
                throw HostError(path + " holds " +
                                    CountOf(static_cast<std::size_t>(options.chart_->Count()),
                                            "sheet", "sheets") +
                                    ": there is no sheet " + std::to_string(sheet.number),
                                ExitUsage);
            }
        }
    }
    return options;
}

void SimulatorOptions::Apply(const HostLibrary& library) const {
    if (!Any()) {
        return;
    }
    SimulatorControl simulator(library);
    if (chart_) {
        ApplyChart(simulator);
    } else if (placement_ || !sheets_.empty()) {
        ApplyMoves(simulator);
    }
    if (noise_) {
        simulator.SetInstrumentNoise(noise_->first, noise_->second);
    }
    if (realTime_) {
        simulator.SetRealTime(true);
    }
}

void SimulatorOptions::ApplyChart(SimulatorControl& simulator) const {
    const std::vector<Sheet> sheets = sheets_.empty() ? std::vector<Sheet>{Sheet{}} : sheets_;
    simulator.RemoveSheets();
    for (const Sheet& sheet : sheets) {
        simulator.PrintSheet(chart_->Sheet(sheet.number));
    }
    // Sheets of a chart of several are named; the one sheet of a chart is "the chart".
    const bool named = chart_->Count() > 1;
    for (const Sheet& sheet : sheets) {
        const Placement& p = sheet.at ? *sheet.at : *placement_;
        simulator.PlaceSheet(sheet.number, p[0], p[1], p[2], p[3], named);
    }
}

void SimulatorOptions::ApplyMoves(SimulatorControl& simulator) const {
    // Without a chart, a placement moves a sheet an earlier command laid; a sheet printed
    // but never laid (its placement refused) is not there to move.
    const std::vector<int> laid = simulator.SheetsOnTable();
    if (sheets_.empty()) {
        if (laid.empty()) {
            throw HostError("--sim-placement moves a printed chart, and none lies on the "
                            "simulated table: give --sim-chart LAYOUT",
                            ExitUsage);
        }
        if (laid.size() > 1) {
            throw HostError("--sim-placement moves the only sheet on the simulated table, and " +
                                SheetList(laid) +
                                " lie there: say which with --sim-sheet K@X,Y,DEGREES",
                            ExitUsage);
        }
        const Placement& p = *placement_;
        simulator.PlaceSheet(laid.front(), p[0], p[1], p[2], p[3], laid.front() != 1);
        return;
    }
    for (const Sheet& sheet : sheets_) {
        if (std::find(laid.begin(), laid.end(), sheet.number) == laid.end()) {
            const std::string k = std::to_string(sheet.number);
            throw HostError("--sim-sheet " + k + " moves sheet " + k +
                                ", and it does not lie on the simulated table: give "
                                "--sim-chart LAYOUT",
                            ExitUsage);
        }
    }
    for (const Sheet& sheet : sheets_) {
        const Placement& p = sheet.at ? *sheet.at : *placement_;
        simulator.PlaceSheet(sheet.number, p[0], p[1], p[2], p[3], true);
    }
}

} // namespace Varneth::Tools::q5t
