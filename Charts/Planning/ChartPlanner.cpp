// SPDX-License-Identifier: MIT
#include "Charts/Planning/ChartPlanner.h"

#include "Charts/ChartError.h"
#include "Charts/Model/ChartStyle.h"
#include "Charts/Model/NumberText.h"
#include "Charts/Model/SheetCode.h"
#include "Charts/Planning/PatchOrdering.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <unordered_set>

namespace Varneth::Charts {

namespace {

std::string Mm(double value) {
    return FormatFixed(value, 1);
}

// Device values a spacer can print as: the paper, full ink or light, and the primaries.
std::vector<std::vector<double>> SpacerValues(const DeviceSpace& space) {
    switch (space.kind) {
    case DeviceSpace::Kind::Rgb:
        return {{100, 100, 100}, {0, 0, 0},     {100, 0, 0},   {0, 100, 0}, {0, 0, 100},
                {0, 100, 100},   {100, 0, 100}, {100, 100, 0}, {50, 50, 50}};
    case DeviceSpace::Kind::Cmyk:
        return {{0, 0, 0, 0},     {0, 0, 0, 100},   {100, 0, 0, 0},
                {0, 100, 0, 0},   {0, 0, 100, 0},   {100, 100, 0, 0},
                {0, 100, 100, 0}, {100, 0, 100, 0}, {0, 0, 0, 50}};
    case DeviceSpace::Kind::GreyInk:
    case DeviceSpace::Kind::GreyLevel:
        return {{0}, {25}, {50}, {75}, {100}};
    }
    return {};
}

} // namespace

PaperSize PaperSize::Parse(const std::string& text) {
    if (const ChartStyle::Paper* size = ChartStyle::FindPaper(text)) {
        return PaperSize{size->name, size->longSide, size->shortSide};
    }
    const std::size_t x = text.find('x');
    if (x != std::string::npos) {
        const std::optional<double> width = ParseNumber(text.substr(0, x));
        const std::optional<double> height = ParseNumber(text.substr(x + 1));
        const auto fits = [](double side) {
            return side >= ChartStyle::SmallestSide && side <= ChartStyle::LargestSide;
        };
        if (width && height && fits(*width) && fits(*height)) {
            return PaperSize{text, *width, *height};
        }
    }
    throw ChartError(ChartError::Kind::Setting, "unknown paper '" + text + "' (" +
                                                    ChartStyle::PaperNames() +
                                                    ", or WxH in mm such as 300x200)");
}

ChartLayout ChartPlanner::Plan(const Target& target, const Settings& settings, Report& report) {
    const PaperSize& paper = settings.paper;
    const double w = settings.patchWidth;
    const double h = settings.patchHeight;
    const int stripPatches = static_cast<int>(
        std::floor((paper.width - ChartStyle::LeftRoom - ChartStyle::RightRoom) / w));
    int maxStrips = static_cast<int>(std::floor(
        (paper.height - ChartStyle::TopRoom - ChartStyle::BottomRoom + ChartStyle::StripGap) /
        (h + ChartStyle::StripGap)));
    // The code strip takes a row below the last strip, within CodeMargin of the bottom edge:
    // on a sheet that has no room left for it the chart gives up its last strip.
    const int withCode = static_cast<int>(
        std::floor((paper.height - ChartStyle::CodeMargin - ChartStyle::TopRoom - h) /
                   (h + ChartStyle::StripGap)));
    const bool code = SheetCode::Length(target.space) <= stripPatches && withCode >= 1;
    if (code) {
        maxStrips = std::min(maxStrips, withCode);
    }
    if (stripPatches < 1 || maxStrips < 1) {
        throw ChartError(ChartError::Kind::Setting, "patches of " + Mm(w) + " x " + Mm(h) +
                                                        " mm do not fit on " + paper.name + " (" +
                                                        Mm(paper.width) + " x " + Mm(paper.height) +
                                                        " mm) with its margins");
    }

    GenericDeviceColour generic;
    report.fromExpected = std::all_of(target.patches.begin(), target.patches.end(),
                                      [](const TargetPatch& p) { return p.expected.has_value(); });
    std::vector<Colour> colours;
    for (const TargetPatch& patch : target.patches) {
        colours.push_back(report.fromExpected ? *patch.expected
                                              : generic.Lab(target.space, patch.device));
    }
    const std::vector<std::vector<double>> spacerValues = SpacerValues(target.space);
    std::vector<Colour> spacerColours;
    for (const std::vector<double>& values : spacerValues) {
        spacerColours.push_back(generic.Lab(target.space, values));
    }
    const PatchOrdering::Result order = PatchOrdering::Order(
        colours, spacerColours, stripPatches, settings.minimumDifference, settings.progress);
    report.smallestDifference = order.smallestDifference;

    const int places = static_cast<int>(order.places.size());
    const int strips = (places + stripPatches - 1) / stripPatches;
    if (strips > maxStrips) {
        const std::string what =
            CountOf(target.patches.size(), "patch", "patches") +
            (order.spacers > 0
                 ? " and " + CountOf(static_cast<std::size_t>(order.spacers), "spacer", "spacers")
                 : std::string());
        const int room = maxStrips * stripPatches;
        const std::string sheet =
            CountOf(static_cast<std::size_t>(maxStrips), "strip", "strips") + " of " +
            CountOf(static_cast<std::size_t>(stripPatches), "patch", "patches") + " of " + Mm(w) +
            " x " + Mm(h) + " mm " + (room == 1 ? "holds " : "hold ") + std::to_string(room);
        throw ChartError(ChartError::Kind::DoesNotFit,
                         what + " do not fit on " + paper.name + ": " + sheet);
    }

    ChartGeometry g;
    g.paperWidth = paper.width;
    g.paperHeight = paper.height;
    g.patchWidth = g.patchPitch = w;
    g.patchHeight = h;
    g.stripPitch = h + ChartStyle::StripGap;
    g.firstPatch = {ChartStyle::LeftRoom + w / 2, ChartStyle::TopRoom + h / 2};
    g.strips = strips;
    g.stripPatches = stripPatches;
    g.markSize = ChartStyle::MarkSize;
    g.markLine = ChartStyle::MarkLine;
    const double markLeft = ChartStyle::Margin + ChartStyle::MarkSize / 2;
    const int firstStripPatches = std::min(places, stripPatches);
    g.marks = {ChartPoint{markLeft, g.firstPatch.y},
               ChartPoint{g.firstPatch.x + (firstStripPatches - 1) * w + w / 2 +
                              ChartStyle::MarkGap + ChartStyle::MarkSize / 2,
                          g.firstPatch.y},
               ChartPoint{markLeft, g.firstPatch.y + (strips - 1) * g.stripPitch}};

    std::vector<ChartPatch> patches(target.patches.size());
    std::vector<ChartPatch> spacers;
    for (int place = 0; place < places; ++place) {
        const PatchOrdering::Place& chosen = order.places[place];
        ChartPatch patch;
        patch.strip = place / stripPatches;
        patch.index = place % stripPatches;
        if (chosen.patch >= 0) {
            const TargetPatch& source = target.patches[chosen.patch];
            patch.id = source.id;
            patch.device = source.device;
            patch.expected = source.expected;
            patches[chosen.patch] = patch;
        } else {
            patch.spacer = true;
            patch.device = spacerValues[chosen.spacer];
            spacers.push_back(patch);
        }
    }
    // Spacer ids that no target id takes.
    std::unordered_set<std::string> ids;
    for (const TargetPatch& p : target.patches) {
        ids.insert(p.id);
    }
    int number = 0;
    for (ChartPatch& spacer : spacers) {
        do {
            spacer.id = "spacer" + std::to_string(++number);
        } while (ids.count(spacer.id) > 0);
        patches.push_back(spacer);
    }
    ChartLayout layout(target.space, g, std::move(patches),
                       std::filesystem::path(target.path).filename().string(), target.keywords);
    layout.SetCodeStrip(code);
    return layout;
}

} // namespace Varneth::Charts
