// SPDX-License-Identifier: MIT
#include "DemoTour.h"

#include "Charts/Model/Colour.h"
#include "Charts/Reading/ChartReader.h"
#include "Charts/Reading/WhiteTileCalibration.h"
#include "Failures/ChartFailure.h"
#include "Failures/HostError.h"
#include "Files/ResultFiles.h"
#include "Output/ChartProgress.h"
#include "Output/Numbers.h"
#include "Table/SimulatorControl.h"

#include <filesystem>

namespace Varneth::Tools::q5t {

namespace {

std::string Step(const std::string& name) {
    std::string text = "  " + name;
    text.resize(14, ' ');
    return text;
}

} // namespace

void DemoTour::Run() {
    SimulatorControl simulator(library_);
    simulator.SetRealTime(settings_.realTime);
    std::ostream& out = console_.out;
    Progress progress(console_.err, console_.terminal);

    out << "q5t demo on the simulated table (" << library_.Path() << ")\n";
    out << Step("library") << session_.Version() << "\n";
    const int connection = session_.TableConnection();
    if (connection != Q5_ERROR_NONE) {
        session_.Fail("Q5_IsTableConnected", connection);
    }
    const std::string instrument = session_.GetOption("Q5TQ5SerialNumber");
    const std::string table = session_.GetOption("Q5TSerialNumber");
    out << Step("open") << "table " << table << ", firmware "
        << session_.GetOption("Q5TFirmwareVersion") << ", instrument " << instrument
        << " in the head\n";

    session_.SetUnit(Unit::Millimetre);
    session_.Home();
    const Point home = session_.Position();
    out << Step("home") << FormatFixed(home.x, 2) << " " << FormatFixed(home.y, 2) << " mm\n";

    ChartProgress listener(progress, console_.err);
    Charts::WhiteTileCalibration(session_).Run(listener);
    out << Step("calibrate") << "on the white tile: done\n";

    const int rows = simulator.ChartRows();
    const int columns = simulator.ChartColumns();
    if (rows <= 0 || columns <= 0) {
        // A printed chart took the place of the chart of rows (--sim-chart, Q5SIM_STATE).
        throw HostError("the demo reads the simulated table's chart of rows, and a printed "
                        "chart lies in its place",
                        ExitUsage);
    }
    std::vector<Charts::ChartRow> chart;
    for (int row = 0; row < rows; ++row) {
        const auto first = simulator.PatchCentre(row, 0);
        const auto last = simulator.PatchCentre(row, columns - 1);
        chart.push_back(
            Charts::ChartRow{Point{first[0], first[1]}, Point{last[0], last[1]}, columns});
    }
    out << Step("chart") << CountOf(static_cast<std::size_t>(rows), "row", "rows") << " of "
        << CountOf(static_cast<std::size_t>(columns), "patch", "patches") << "\n";

    session_.SetOption("Q5TEnableElectrostaticFoil", "yes");
    const std::vector<MeasuredPatch> patches =
        WithChartFailures([&] { return Charts::ChartReader(session_, listener).Read(chart); });
    session_.SetOption("Q5TEnableElectrostaticFoil", "no");
    out << Step("read") << CountOf(patches.size(), "patch", "patches") << "\n";

    const std::filesystem::path folder(settings_.folder);
    const ResultFiles files{(folder / "chart.cgats").string(), (folder / "chart.png").string()};
    CgatsHeader header;
    header.descriptor = "q5t demo: the simulated table's chart";
    header.instrumentation = "instrument " + instrument + " on table " + table;
    files.Write(header, patches);
    out << Step("wrote") << files.cgats << ", " << files.png << "\n";

    double largest = 0.0;
    std::string worst = "-";
    int mismatches = 0;
    for (const MeasuredPatch& patch : patches) {
        const double difference =
            Charts::DeltaE76(patch.lab, simulator.PatchLab(patch.row, patch.column));
        if (difference > largest || worst == "-") {
            largest = difference;
            worst = patch.name;
        }
        if (difference > settings_.tolerance) {
            ++mismatches;
        }
    }
    out << Step("compare") << "largest dE against the chart " << FormatFixed(largest, 2)
        << " (patch " << worst << "), tolerance " << FormatFixed(settings_.tolerance, 2) << "\n";
    if (mismatches > 0) {
        throw HostError(std::to_string(mismatches) + " of " + std::to_string(patches.size()) +
                            " patches differ from the chart by more than " +
                            FormatFixed(settings_.tolerance, 2),
                        ExitTableFailure);
    }
    out << "every patch matches: " << patches.size() << " of " << rows * columns << "\n";
}

} // namespace Varneth::Tools::q5t
