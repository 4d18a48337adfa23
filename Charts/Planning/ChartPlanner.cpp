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
#include <random>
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
    case DeviceSpace::Kind::Cmy:
        return {{0, 0, 0},     {100, 100, 100}, {100, 0, 0},   {0, 100, 0}, {0, 0, 100},
                {100, 100, 0}, {0, 100, 100},   {100, 0, 100}, {50, 50, 50}};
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

namespace {

// What a sheet of the paper holds: strips of how many patches, and how many strips.
struct SheetRoom {
    int stripPatches = 0;
    int strips = 0;
    bool code = false; ///< each sheet carries a code strip (SheetCode) below its last strip
    int Places() const { return stripPatches * strips; }
};

SheetRoom RoomOf(const ChartPlanner::Settings& settings, const DeviceSpace& space) {
    const PaperSize& paper = settings.paper;
    const double w = settings.patchWidth;
    const double h = settings.patchHeight;
    SheetRoom room;
    room.stripPatches = static_cast<int>(
        std::floor((paper.width - ChartStyle::LeftRoom - ChartStyle::RightRoom) / w));
    room.strips = static_cast<int>(std::floor(
        (paper.height - ChartStyle::TopRoom - ChartStyle::BottomRoom + ChartStyle::StripGap) /
        (h + ChartStyle::StripGap)));
    // The code strip takes a row below the last strip, within CodeMargin of the bottom edge:
    // on a sheet that has no room left for it the chart gives up its last strip.
    const int withCode = static_cast<int>(
        std::floor((paper.height - ChartStyle::CodeMargin - ChartStyle::TopRoom - h) /
                   (h + ChartStyle::StripGap)));
    room.code = SheetCode::Length(space) <= room.stripPatches && withCode >= 1;
    if (room.code) {
        room.strips = std::min(room.strips, withCode);
    }
    if (room.stripPatches < 1 || room.strips < 1) {
        throw ChartError(ChartError::Kind::Setting, "patches of " + Mm(w) + " x " + Mm(h) +
                                                        " mm do not fit on " + paper.name + " (" +
                                                        Mm(paper.width) + " x " + Mm(paper.height) +
                                                        " mm) with its margins");
    }
    return room;
}

// "15 strips of 25 patches of 10.0 x 10.0 mm hold 375"
std::string RoomText(const SheetRoom& room, const ChartPlanner::Settings& settings) {
    const int places = room.Places();
    return CountOf(static_cast<std::size_t>(room.strips), "strip", "strips") + " of " +
           CountOf(static_cast<std::size_t>(room.stripPatches), "patch", "patches") + " of " +
           Mm(settings.patchWidth) + " x " + Mm(settings.patchHeight) + " mm " +
           (places == 1 ? "holds " : "hold ") + std::to_string(places);
}

// What every sheet's ordering takes: the target's colours as the ordering sees them and the
// spacers'.
struct Colours {
    bool fromExpected = false;
    const ReferenceColours* reference = nullptr; ///< the settings', when they give one
    std::vector<Colour> patches;
    std::vector<std::vector<double>> spacerValues;
    std::vector<Colour> spacers;
};

Colours ColoursOf(const Target& target, const ChartPlanner::Settings& settings) {
    GenericDeviceColour generic;
    Colours colours;
    const ReferenceColours* reference = settings.reference.get();
    colours.reference = reference;
    colours.fromExpected =
        !reference && std::all_of(target.patches.begin(), target.patches.end(),
                                  [](const TargetPatch& p) { return p.expected.has_value(); });
    std::vector<std::string> missing;
    for (const TargetPatch& patch : target.patches) {
        if (reference) {
            const std::optional<Colour> known = reference->Lab(patch.device);
            if (!known) {
                missing.push_back(patch.id);
            }
            colours.patches.push_back(known.value_or(Colour{}));
        } else {
            colours.patches.push_back(
                colours.fromExpected ? *patch.expected : generic.Lab(target.space, patch.device));
        }
    }
    if (!missing.empty()) {
        throw ChartError(
            ChartError::Kind::BadFile,
            "the reference '" + reference->Name() + "' does not cover the target: " +
                "it has no measurement of the device values of patch " + missing.front() +
                (missing.size() > 1 ? " and " + CountOf(missing.size() - 1, "other", "others")
                                    : std::string()) +
                " (give a measurement of this target's chart, or a profile)");
    }
    colours.spacerValues = SpacerValues(target.space);
    for (const std::vector<double>& values : colours.spacerValues) {
        // A measurement file may lack the spacers' values: the guess stands in for them.
        const std::optional<Colour> known = reference ? reference->Lab(values) : std::nullopt;
        colours.spacers.push_back(known ? *known : generic.Lab(target.space, values));
    }
    return colours;
}

// One sheet's patches (indices into the target's, in its order) in the order they are
// printed.
struct SheetOrder {
    std::vector<int> patches;
    PatchOrdering::Result order;
    int Strips(const SheetRoom& room) const {
        const int places = static_cast<int>(order.places.size());
        return (places + room.stripPatches - 1) / room.stripPatches;
    }
};

SheetOrder OrderSheet(const Colours& colours, std::vector<int> patches, const SheetRoom& room,
                      const ChartPlanner::Settings& settings, std::size_t placedBefore,
                      std::size_t total) {
    std::vector<Colour> sheetColours;
    for (int patch : patches) {
        sheetColours.push_back(colours.patches[patch]);
    }
    PatchOrdering::Progress progress;
    if (settings.progress) {
        // Counted over the whole target.
        progress = [&settings, placedBefore, total](std::size_t placed, std::size_t) {
            settings.progress(placedBefore + placed, total);
        };
    }
    SheetOrder sheet;
    sheet.order = PatchOrdering::Order(sheetColours, colours.spacers, room.stripPatches,
                                       settings.minimumDifference, settings.spread, progress);
    sheet.patches = std::move(patches);
    return sheet;
}

// The layout of one sheet in its order; `spacerNumber` numbers the chart's spacers on.
ChartLayout MakeSheet(const Target& target, const Colours& colours, const SheetOrder& sheet,
                      const SheetRoom& room, const ChartPlanner::Settings& settings,
                      const std::unordered_set<std::string>& ids, int& spacerNumber) {
    const double w = settings.patchWidth;
    const double h = settings.patchHeight;
    const int stripPatches = room.stripPatches;
    const int places = static_cast<int>(sheet.order.places.size());
    const int strips = sheet.Strips(room);
    ChartGeometry g;
    g.paperWidth = settings.paper.width;
    g.paperHeight = settings.paper.height;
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

    std::vector<ChartPatch> patches(sheet.patches.size());
    std::vector<ChartPatch> spacers;
    for (int place = 0; place < places; ++place) {
        const PatchOrdering::Place& chosen = sheet.order.places[place];
        ChartPatch patch;
        patch.strip = place / stripPatches;
        patch.index = place % stripPatches;
        if (chosen.patch >= 0) {
            const TargetPatch& source = target.patches[sheet.patches[chosen.patch]];
            patch.id = source.id;
            patch.device = source.device;
            patch.expected = colours.reference ? std::optional<std::array<double, 3>>(
                                                     colours.patches[sheet.patches[chosen.patch]])
                                               : source.expected;
            patches[chosen.patch] = patch;
        } else {
            patch.spacer = true;
            patch.device = colours.spacerValues[chosen.spacer];
            spacers.push_back(patch);
        }
    }
    // Spacer ids that no target id takes.
    for (ChartPatch& spacer : spacers) {
        do {
            spacer.id = "spacer" + std::to_string(++spacerNumber);
        } while (ids.count(spacer.id) > 0);
        patches.push_back(spacer);
    }
    ChartLayout layout(target.space, g, std::move(patches),
                       std::filesystem::path(target.path).filename().string(), target.keywords);
    layout.SetCodeStrip(room.code);
    layout.SetOrderKeywords(
        {{"ORDER_METHOD", settings.spread.Method()},
         {"ORDER_SEED", std::to_string(settings.spread.seed)},
         {"ORDER_MIN_DE", FormatCompact(settings.minimumDifference, 4)},
         {"ORDER_COLOURS", colours.reference ? "reference " + colours.reference->Name() + " (" +
                                                   colours.reference->Kind() + ")"
                           : colours.fromExpected ? "target"
                                                  : "generic"}});
    return layout;
}

// The target's patches dealt out to `count` sheets: in turns along the lightness, so that
// every sheet holds patches of every lightness and as many as the others or one fewer, and
// within each turn in an order drawn from a fixed seed, so that no pattern of the target's
// order puts alike patches on one sheet. Each sheet's patches are in the target's order.
std::vector<std::vector<int>> Dealt(const Colours& colours, int count) {
    const int patches = static_cast<int>(colours.patches.size());
    std::vector<int> byLightness(static_cast<std::size_t>(patches));
    for (int i = 0; i < patches; ++i) {
        byLightness[i] = i;
    }
    std::stable_sort(byLightness.begin(), byLightness.end(),
                     [&](int a, int b) { return colours.patches[a][0] < colours.patches[b][0]; });
    std::vector<std::vector<int>> sheets(static_cast<std::size_t>(count));
    std::mt19937 random(20270104u);
    std::vector<int> turn(static_cast<std::size_t>(count));
    for (int first = 0; first < patches; first += count) {
        for (int k = 0; k < count; ++k) {
            turn[k] = k;
        }
        // Fisher-Yates with the generator's own numbers, the same on every platform.
        for (int k = count - 1; k > 0; --k) {
            std::swap(turn[k], turn[random() % static_cast<unsigned>(k + 1)]);
        }
        for (int k = 0; k < count && first + k < patches; ++k) {
            sheets[turn[k]].push_back(byLightness[first + k]);
        }
    }
    for (std::vector<int>& sheet : sheets) {
        std::sort(sheet.begin(), sheet.end());
    }
    return sheets;
}

} // namespace

ChartLayout ChartPlanner::Plan(const Target& target, const Settings& settings, Report& report) {
    const SheetRoom room = RoomOf(settings, target.space);
    const Colours colours = ColoursOf(target, settings);
    report.fromExpected = colours.fromExpected;
    report.fromReference = colours.reference != nullptr;
    std::vector<int> all(target.patches.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        all[i] = static_cast<int>(i);
    }
    const SheetOrder sheet =
        OrderSheet(colours, std::move(all), room, settings, 0, target.patches.size());
    report.smallestDifference = sheet.order.smallestDifference;
    if (sheet.Strips(room) > room.strips) {
        const std::string what =
            CountOf(target.patches.size(), "patch", "patches") +
            (sheet.order.spacers > 0
                 ? " and " +
                       CountOf(static_cast<std::size_t>(sheet.order.spacers), "spacer", "spacers")
                 : std::string());
        throw ChartError(ChartError::Kind::DoesNotFit, what + " do not fit on " +
                                                           settings.paper.name + ": " +
                                                           RoomText(room, settings));
    }
    std::unordered_set<std::string> ids;
    for (const TargetPatch& p : target.patches) {
        ids.insert(p.id);
    }
    int spacerNumber = 0;
    return MakeSheet(target, colours, sheet, room, settings, ids, spacerNumber);
}

ChartSheets ChartPlanner::PlanSheets(const Target& target, const Settings& settings,
                                     Report& report) {
    if (settings.sheets < 0 || settings.sheets > ChartStyle::MostSheets) {
        throw ChartError(ChartError::Kind::Setting,
                         "a chart is laid over 1 to " + std::to_string(ChartStyle::MostSheets) +
                             " sheets, not " + std::to_string(settings.sheets));
    }
    if (settings.sheets == 1) {
        return ChartSheets(Plan(target, settings, report));
    }
    const SheetRoom room = RoomOf(settings, target.space);
    const Colours colours = ColoursOf(target, settings);
    report.fromExpected = colours.fromExpected;
    report.fromReference = colours.reference != nullptr;
    const std::size_t total = target.patches.size();
    const int places = room.Places();
    // As few sheets as can hold the patches; one more while the spacers make a sheet
    // overflow.
    const int fewest = std::max(1, static_cast<int>((total + places - 1) / places));
    const int most = settings.sheets > 0 ? settings.sheets : ChartStyle::MostSheets;
    // A layout over one sheet more starts the ordering again: the progress told stays at the
    // most placed until the new one gets past it.
    Settings told = settings;
    std::size_t highest = 0;
    if (settings.progress) {
        told.progress = [&settings, &highest](std::size_t placed, std::size_t patches) {
            if (placed >= highest) {
                highest = placed;
                settings.progress(placed, patches);
            }
        };
    }
    for (int count = fewest; count <= most; ++count) {
        std::vector<SheetOrder> sheets;
        std::size_t placed = 0;
        bool fits = true;
        for (std::vector<int>& patches : Dealt(colours, count)) {
            const std::size_t sheetPatches = patches.size();
            sheets.push_back(OrderSheet(colours, std::move(patches), room, told, placed, total));
            placed += sheetPatches;
            if (sheets.back().Strips(room) > room.strips) {
                fits = false;
                break;
            }
        }
        if (!fits) {
            continue;
        }
        std::unordered_set<std::string> ids;
        for (const TargetPatch& p : target.patches) {
            ids.insert(p.id);
        }
        int spacerNumber = 0;
        std::vector<ChartLayout> layouts;
        report.smallestDifference = 1e9;
        for (const SheetOrder& sheet : sheets) {
            layouts.push_back(MakeSheet(target, colours, sheet, room, settings, ids, spacerNumber));
            report.smallestDifference =
                std::min(report.smallestDifference, sheet.order.smallestDifference);
        }
        std::vector<std::string> order;
        for (const TargetPatch& p : target.patches) {
            order.push_back(p.id);
        }
        return ChartSheets(std::move(layouts), std::move(order));
    }
    throw ChartError(ChartError::Kind::DoesNotFit,
                     CountOf(total, "patch", "patches") + " do not fit on " +
                         CountOf(static_cast<std::size_t>(most), "sheet", "sheets") + " of " +
                         settings.paper.name + ": " + RoomText(room, settings) + " a sheet");
}

} // namespace Varneth::Charts
