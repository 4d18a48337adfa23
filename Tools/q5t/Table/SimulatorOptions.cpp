// SPDX-License-Identifier: MIT
#include "Table/SimulatorOptions.h"

#include "Charts/Files/LayoutFile.h"
#include "Failures/ChartFailure.h"
#include "Failures/HostError.h"
#include "Output/Numbers.h"
#include "Table/SimulatorControl.h"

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

} // namespace

SimulatorOptions SimulatorOptions::FromLine(const CommandLine& line) {
    SimulatorOptions options;
    // A chart given without its placement lies where the option's default puts it.
    if (line.Has("sim-placement") || line.Has("sim-chart")) {
        const std::string text = line.Value("sim-placement");
        const std::vector<std::string> parts = Split(text);
        if (parts.size() != 3 && parts.size() != 4) {
            throw HostError("--sim-placement takes X,Y,DEGREES or X,Y,DEGREES,SCALE, not '" + text +
                                "'",
                            ExitUsage);
        }
        std::array<double, 4> placement = {0.0, 0.0, 0.0, 1.0};
        const char* what[] = {"the chart's x", "the chart's y", "the chart's rotation",
                              "the chart's scale"};
        for (std::size_t i = 0; i < parts.size(); ++i) {
            placement[i] = ParseDecimal(parts[i], std::string("--sim-placement: ") + what[i]);
        }
        options.placement_ = placement;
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
        options.chart_ = WithChartFailures(
            [&] { return Charts::LayoutFile::Read(line.Value("sim-chart", "")); });
    }
    return options;
}

void SimulatorOptions::Apply(const HostLibrary& library) const {
    if (!Any()) {
        return;
    }
    SimulatorControl simulator(library);
    if (chart_) {
        simulator.PrintChart(*chart_);
    }
    if (placement_) {
        // Given alone, a placement moves the sheet an earlier command laid; a sheet printed
        // but never laid (its placement refused) is not there to move.
        if (!chart_ && !simulator.ChartOnTable()) {
            throw HostError("--sim-placement moves a printed chart, and none lies on the "
                            "simulated table: give --sim-chart LAYOUT",
                            ExitUsage);
        }
        const auto& p = *placement_;
        simulator.PlaceChart(p[0], p[1], p[2], p[3]);
    }
    if (noise_) {
        simulator.SetInstrumentNoise(noise_->first, noise_->second);
    }
    if (realTime_) {
        simulator.SetRealTime(true);
    }
}

} // namespace Varneth::Tools::q5t
