// SPDX-License-Identifier: MIT
#include "LayoutChartReader.h"

#include "HostError.h"
#include "InterruptSignals.h"
#include "LayoutFile.h"
#include "Numbers.h"
#include "PlacementFile.h"
#include "ReplaceFile.h"
#include "TableTravel.h"

#include <algorithm>
#include <ctime>
#include <filesystem>

namespace Varneth::Tools::q5t {

namespace {

// "A-C, E, G-H": strips by their letters, runs joined.
std::string StripList(const std::vector<bool>& strips) {
    std::string text;
    for (std::size_t first = 0; first < strips.size(); ++first) {
        if (!strips[first]) {
            continue;
        }
        std::size_t last = first;
        while (last + 1 < strips.size() && strips[last + 1]) {
            ++last;
        }
        text += (text.empty() ? "" : ", ") + ChartLayout::StripName(static_cast<int>(first)) +
                (last > first ? "-" + ChartLayout::StripName(static_cast<int>(last)) : "");
        first = last;
    }
    return text;
}

int Count(const std::vector<bool>& strips) {
    return static_cast<int>(std::count(strips.begin(), strips.end(), true));
}

std::string Mm(double value) {
    return FormatFixed(value, 1);
}

} // namespace

ChartMeasurements LayoutChartReader::Existing(const ChartLayout& layout,
                                              MeasurementConditions& conditions) {
    std::error_code error;
    const std::string& out = settings_.out;
    if (!std::filesystem::exists(out, error)) {
        if (settings_.resume) {
            context_.console.err << "q5t: nothing to resume in '" << out
                                 << "': reading the whole chart\n";
        }
        return {};
    }
    if (settings_.force) {
        return {};
    }
    ChartMeasurements measured;
    try {
        measured = MeasurementFile::Read(out, layout, conditions);
    } catch (const HostError& failure) {
        throw HostError(std::string(failure.what()) + "; --force reads the chart over it",
                        ExitHostFailure);
    }
    const std::vector<bool> complete = MeasurementFile::CompleteStrips(layout, measured);
    if (Count(complete) == layout.Strips() && !settings_.resume) {
        throw HostError("'" + out + "' already holds the whole chart (" +
                            CountOf(measured.size(), "patch", "patches") +
                            "): --force reads it again over it",
                        ExitUsage);
    }
    if (!settings_.resume) {
        throw HostError("'" + out + "' holds a part of the chart (" +
                            CountOf(static_cast<std::size_t>(Count(complete)), "strip", "strips") +
                            " of " + std::to_string(layout.Strips()) +
                            "): --resume reads the rest, --force the whole chart over it",
                        ExitUsage);
    }
    return measured;
}

void LayoutChartReader::CheckTravel(const ChartLayout& layout, const ChartPlacement& placement) {
    TableTravel travel;
    try {
        travel = TableTravel::Read(context_.session);
    } catch (const Interrupted&) {
        throw;
    } catch (const HostError&) {
        return; // a table that does not tell: the library checks every move anyway
    }
    const double xMin = FromTableUnits(travel.xMin, Unit::Millimetre);
    const double xMax = FromTableUnits(travel.xMax, Unit::Millimetre);
    const double yMin = FromTableUnits(travel.yMin, Unit::Millimetre);
    const double yMax = FromTableUnits(travel.yMax, Unit::Millimetre);
    const double quarter = layout.Geometry().patchWidth / 4.0;
    for (int strip = 0; strip < layout.Strips(); ++strip) {
        const ChartPoint first = layout.Centre(strip, 0);
        const ChartPoint last = layout.Centre(strip, layout.PatchesInStrip(strip) - 1);
        for (const ChartPoint& end :
             {ChartPoint{first.x - quarter, first.y}, ChartPoint{last.x + quarter, last.y}}) {
            const Point at = placement.ToTable(end);
            if (at.x < xMin || at.x > xMax || at.y < yMin || at.y > yMax) {
                throw HostError("strip " + ChartLayout::StripName(strip) +
                                    " runs outside the table's travel (" +
                                    travel.Text(Unit::Millimetre) + ") at " + Mm(at.x) + " " +
                                    Mm(at.y) + " mm: lay the sheet further in and teach it again",
                                ExitTableFailure);
            }
        }
    }
}

std::optional<std::string> LayoutChartReader::ReadStrip(const ChartLayout& layout,
                                                        const ChartPlacement& placement, int strip,
                                                        const StripCheck& check,
                                                        ChartMeasurements& measured,
                                                        Progress& progress) {
    const std::vector<const ChartPatch*> patches = layout.Strip(strip);
    const double quarter = layout.Geometry().patchWidth / 4.0;
    const ChartPoint first = layout.Centre(*patches.front());
    const ChartPoint last = layout.Centre(*patches.back());
    const Point left = placement.ToTable(ChartPoint{first.x - quarter, first.y});
    const Point right = placement.ToTable(ChartPoint{last.x + quarter, last.y});
    // Every other strip from its far end: the head goes on from where the last one ended.
    const bool backwards = strip % 2 == 1;
    std::vector<MeasuredPatch> found =
        context_.session.ScanRow(backwards ? right : left, backwards ? left : right, strip);
    const std::string name = "strip " + ChartLayout::StripName(strip);
    if (found.size() != patches.size()) {
        return name + ": " + CountOf(found.size(), "patch", "patches") + " recognised, " +
               std::to_string(patches.size()) + " expected";
    }
    if (backwards) {
        std::reverse(found.begin(), found.end());
    }
    std::vector<Colour> colours;
    for (const MeasuredPatch& patch : found) {
        colours.push_back(patch.lab);
    }
    if (const std::optional<std::string> why = check.Check(patches, colours)) {
        if (settings_.strict) {
            return name + ": " + *why;
        }
        progress.Clear();
        context_.console.err << "q5t: warning: " << name << ": " << *why << "\n";
    }
    for (std::size_t i = 0; i < patches.size(); ++i) {
        if (!patches[i]->spacer) {
            PatchMeasurement& measurement = measured[patches[i]->id];
            measurement.lab = found[i].lab;
            measurement.xyz = XyzFromLab(found[i].lab);
            measurement.spectrum = found[i].spectrum;
        }
    }
    return std::nullopt;
}

void LayoutChartReader::Run() {
    const ChartLayout layout = LayoutFile::Read(settings_.layoutPath);
    const ChartPlacement placement = settings_.corners
                                         ? ChartPlacement::FromTaught(layout, *settings_.corners)
                                         : PlacementFile::Read(settings_.placementPath, layout);
    const StripCheck check(settings_.reference.empty()
                               ? StripCheck::FromLayout(layout)
                               : StripCheck::FromReference(settings_.reference),
                           settings_.checkLimit);
    for (const auto& [input, what] : {std::pair{settings_.layoutPath, "layout"},
                                      std::pair{settings_.placementPath, "placement"},
                                      std::pair{settings_.reference, "reference"}}) {
        RefuseToOverwrite(settings_.out, "measurement file", input, what, "FILE with --out");
    }
    MeasurementConditions conditions;
    ChartMeasurements measured = Existing(layout, conditions);
    std::vector<bool> done = MeasurementFile::CompleteStrips(layout, measured);
    const bool resumed = !measured.empty();
    if (resumed && Count(done) == layout.Strips()) {
        // Resumed until done: nothing is left to read, the table and the file stay as they are.
        context_.console.Note() << "'" << settings_.out << "' already holds the whole chart ("
                                << CountOf(measured.size(), "patch", "patches")
                                << "): nothing was read\n";
        return;
    }
    conditions.layout = std::filesystem::path(settings_.layoutPath).filename().string();

    TableSession& session = context_.session;
    std::ostream& err = context_.console.err;
    const std::string& out = settings_.out;
    // Before the table moves: a measurement file that cannot be written would lose the read.
    CheckReplaceable(out);
    const auto keptHint = [&]() {
        if (Count(done) > 0) {
            err << "q5t: " << out << " holds strips " << StripList(done) << " (" << Count(done)
                << " of " << layout.Strips()
                << "): the same read-chart with --resume reads the rest\n";
        }
    };
    Progress progress(err, context_.console.terminal);
    try {
        session.SetUnit(Unit::Millimetre);
        CheckTravel(layout, placement);
        conditions.instrumentSerial = session.GetOption("Q5TQ5SerialNumber");
        conditions.tableSerial = session.GetOption("Q5TSerialNumber");
        conditions.whiteBaseTime.clear();
        try {
            // Seconds since 1970; -1 for a table whose white base was never transferred.
            const double seconds = ParseDecimal(session.GetOption("Q5TLastWhiteBaseTransferTime"),
                                                "the white base's time");
            if (seconds >= 0.0) {
                conditions.whiteBaseTime = FormatIsoTime(static_cast<std::time_t>(seconds));
            }
        } catch (const Interrupted&) {
            throw;
        } catch (const HostError&) {
            // A table that keeps no time: the file says nothing of it.
        }
        if (settings_.calibrate) {
            progress.Show("calibrating on the white tile ...");
            session.Calibrate();
            progress.Done("calibrated");
            const std::string now = FormatIsoTime(std::time(nullptr));
            conditions.calibrationTime =
                conditions.calibrated && !conditions.calibrationTime.empty()
                    ? conditions.calibrationTime + ", " + now
                    : now;
            conditions.calibrated = true;
        }
        // The foil holds the sheet flat while the head travels over it.
        session.SetOption("Q5TEnableElectrostaticFoil", "yes");
        const int toRead = layout.Strips() - Count(done);
        int read = 0;
        for (int strip = 0; strip < layout.Strips(); ++strip) {
            if (done[strip]) {
                continue;
            }
            ++read;
            std::optional<std::string> failure;
            for (int attempt = 0; attempt <= settings_.retries; ++attempt) {
                progress.Show("reading strip " + ChartLayout::StripName(strip) + " (" +
                              std::to_string(read) + " of " + std::to_string(toRead) + ")" +
                              (attempt > 0 ? ", again" : ""));
                failure = ReadStrip(layout, placement, strip, check, measured, progress);
                if (!failure) {
                    break;
                }
                progress.Clear();
                err << "q5t: " << *failure
                    << (attempt < settings_.retries ? ": reading it again" : "") << "\n";
            }
            if (failure) {
                throw HostError("the read stopped at " + *failure + " (" +
                                    CountOf(static_cast<std::size_t>(settings_.retries) + 1,
                                            "attempt", "attempts") +
                                    ")",
                                ExitTableFailure);
            }
            ReplaceFile(out, [&](const std::string& path) {
                MeasurementFile::Write(path, layout, conditions, measured);
            });
            // Only what the file on disk holds counts as kept.
            done[strip] = true;
        }
        session.SetOption("Q5TEnableElectrostaticFoil", "no");
        progress.Done("read " + CountOf(static_cast<std::size_t>(toRead), "strip", "strips"));
    } catch (const HostError&) {
        progress.Clear();
        keptHint();
        throw;
    }
    context_.console.Note() << "read " << CountOf(measured.size(), "patch", "patches") << " in "
                            << CountOf(static_cast<std::size_t>(layout.Strips()), "strip", "strips")
                            << (resumed ? " (resumed)" : "") << ": wrote " << out << "\n";
}

} // namespace Varneth::Tools::q5t
