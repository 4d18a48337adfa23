// SPDX-License-Identifier: MIT
#include "Charts/Reading/SheetCheck.h"

#include "Charts/ChartError.h"
#include "Charts/Model/NumberText.h"
#include "Charts/Model/SheetCode.h"
#include "Charts/Reading/TableTravel.h"

#include <algorithm>
#include <cmath>

namespace Varneth::Charts {

namespace {

constexpr double Pi = 3.14159265358979323846;
// A colour this colourful is told by its hue, a paler one by its lightness.
constexpr double ChromaticChroma = 15.0;
// A hue further than this from every primary's is none of them.
constexpr double HueSlack = 50.0;
// The generic colours' lightness runs from 0 to 100; a print's from about its black to its
// paper.
constexpr double PrintBlack = 18.0;
constexpr double PrintPaper = 95.0;
// A slide is told from at least this many code patches seen.
constexpr int SlideSeen = 4;
// Halvings of a patch that find an edge: to a 128th of it.
constexpr int EdgeSteps = 7;

double Hue(const Colour& lab) {
    const double h = std::atan2(lab[2], lab[1]) * 180.0 / Pi;
    return h < 0.0 ? h + 360.0 : h;
}

double HueDistance(double a, double b) {
    const double d = std::fabs(a - b);
    return d > 180.0 ? 360.0 - d : d;
}

[[noreturn]] void Refuse(const std::string& why) {
    throw ChartError(ChartError::Kind::Placement, why);
}

} // namespace

SheetCheck::SheetCheck(const ChartLayout& layout, std::string layoutName)
    : layout_(layout), layoutName_(layoutName.empty() ? "this layout" : std::move(layoutName)) {
    code_ = SheetCode::Encode(layout.Space(), layout.SheetNumber(), SheetCode::CheckOf(layout));
    const GenericDeviceColour generic;
    for (const std::vector<double>& device : SheetCode::Symbols(layout.Space())) {
        const Colour lab = generic.Lab(layout.Space(), device);
        lightness_.push_back(PrintBlack + lab[0] * (PrintPaper - PrintBlack) / 100.0);
        hue_.push_back(Hue(lab));
        chromatic_.push_back(std::hypot(lab[1], lab[2]) >= 2.0 * ChromaticChroma);
    }
}

int SheetCheck::Classify(const Colour& lab) const {
    const bool colourful = std::hypot(lab[1], lab[2]) >= ChromaticChroma;
    int best = -1;
    double nearest = 0.0;
    for (std::size_t k = 0; k < hue_.size(); ++k) {
        if (chromatic_[k] != colourful) {
            continue;
        }
        const double distance =
            colourful ? HueDistance(Hue(lab), hue_[k]) : std::fabs(lab[0] - lightness_[k]);
        if (best < 0 || distance < nearest) {
            best = static_cast<int>(k);
            nearest = distance;
        }
    }
    return colourful && nearest > HueSlack ? -1 : best;
}

std::vector<int> SheetCheck::Symbols(const std::vector<Colour>& read) const {
    // No two neighbours of a code strip are alike: a patch the instrument split in two (its
    // noise over a light patch can) reads as one.
    std::vector<int> symbols;
    for (const Colour& lab : read) {
        const int symbol = Classify(lab);
        if (symbols.empty() || symbol < 0 || symbol != symbols.back()) {
            symbols.push_back(symbol);
        }
    }
    return symbols;
}

std::optional<double> SheetCheck::Slide(const std::vector<int>& symbols) const {
    // The code strip between paper before and after it: a sheet slid along the strips shows
    // a run of it, with the paper before it (slid on) or after it (slid back).
    std::vector<int> line = {0};
    line.insert(line.end(), code_.begin(), code_.end());
    line.push_back(0);
    const int length = static_cast<int>(code_.size());
    const int seen = static_cast<int>(symbols.size());
    if (seen < SlideSeen + 1 || seen > length + 1) {
        return std::nullopt;
    }
    for (int first = 0; first + seen <= length + 2; ++first) {
        const int end = first + seen; // one past the last symbol of the line seen
        if ((first == 0) == (end == length + 2) ||
            !std::equal(symbols.begin(), symbols.end(), line.begin() + first)) {
            continue;
        }
        // Slid on: the scan's end lies in the last patch seen, this many patches before the
        // strip's end; slid back, its start in the first.
        return first == 0 ? std::max<double>(length + 1 - end, 0.5)
                          : -std::max<double>(first - 1, 0.5);
    }
    return std::nullopt;
}

std::optional<double> SheetCheck::SlideAlong(const std::vector<Colour>& read) const {
    const std::optional<double> slide = Slide(Symbols(read));
    return slide ? std::optional<double>(*slide * layout_.Geometry().patchPitch) : std::nullopt;
}

std::string SheetCheck::LiesAway(double millimetres) {
    return "the sheet lies " + FormatCompact(millimetres, 0) +
           " mm from where it was taught: teach it again";
}

bool SheetCheck::WouldLookTurned(const std::vector<Colour>& read) const {
    const std::vector<int> symbols = Symbols(read);
    return !SheetCode::Decode(layout_.Space(), symbols) && !Slide(symbols);
}

std::optional<std::string> SheetCheck::Identity(const std::vector<int>& symbols) const {
    const std::optional<SheetCode::Content> content = SheetCode::Decode(layout_.Space(), symbols);
    if (!content) {
        return std::nullopt;
    }
    if (content->check != SheetCode::CheckOf(layout_)) {
        return std::string("the sheet on the table belongs to another layout");
    }
    const int wanted = (layout_.SheetNumber() - 1) % (1 << SheetCode::SheetBits) + 1;
    if (content->sheet != wanted) {
        return "the sheet on the table is sheet " + std::to_string(content->sheet) + " of " +
               layoutName_ + "; this read wants sheet " + std::to_string(layout_.SheetNumber());
    }
    return std::nullopt;
}

namespace {

const char* const Lost = "the sheet does not lie where it was taught (its code strip is not "
                         "where the placement puts it): teach it again";
const char* const Turned = "the sheet lies turned by 180 degrees from where it was taught: "
                           "turn it back, or teach it again";

} // namespace

std::optional<std::string> SheetCheck::Judge(const std::vector<Colour>& read,
                                             const std::vector<Colour>* turned) const {
    const std::vector<int> symbols = Symbols(read);
    if (SheetCode::Decode(layout_.Space(), symbols)) {
        return Identity(symbols);
    }
    if (const std::optional<double> slide = Slide(symbols)) {
        return LiesAway(std::fabs(*slide * layout_.Geometry().patchPitch));
    }
    if (turned != nullptr) {
        const std::vector<int> other = Symbols(*turned);
        if (SheetCode::Decode(layout_.Space(), other)) {
            const std::optional<std::string> why = Identity(other);
            return why && why->find("another layout") != std::string::npos ? *why
                                                                           : std::string(Turned);
        }
    }
    return std::string(Lost);
}

ScanLine SheetCheck::TurnedScan() const {
    const ScanLine scan = SheetCode::Scan(layout_);
    const ChartGeometry& g = layout_.Geometry();
    const auto turn = [&](const ChartPoint& p) {
        return ChartPoint{g.paperWidth - p.x, g.paperHeight - p.y};
    };
    return ScanLine{turn(scan.start), turn(scan.end)};
}

std::optional<std::string> SheetCheck::Run(TableSession& session,
                                           const ChartPlacement& placement) const {
    if (!layout_.HasCodeStrip()) {
        return "the layout " + layoutName_ +
               " has no code strip (it was made before sheets carried one, or its strips are "
               "shorter than one): which sheet lies on the table and where is not checked";
    }
    const std::optional<TableTravel> travel = TableTravel::TryRead(session);
    const auto reachable = [&](const ChartPoint& point) {
        const Point at = placement.ToTable(point);
        return !travel || (at.x >= FromTableUnits(travel->xMin, Unit::Millimetre) &&
                           at.x <= FromTableUnits(travel->xMax, Unit::Millimetre) &&
                           at.y >= FromTableUnits(travel->yMin, Unit::Millimetre) &&
                           at.y <= FromTableUnits(travel->yMax, Unit::Millimetre));
    };
    const auto scanned = [&](const ScanLine& scan) -> std::optional<std::vector<Colour>> {
        if (!reachable(scan.start) || !reachable(scan.end)) {
            return std::nullopt;
        }
        std::vector<Colour> read;
        for (const MeasuredPatch& patch : session.ScanRow(
                 placement.ToTable(scan.start), placement.ToTable(scan.end), layout_.Strips())) {
            read.push_back(patch.lab);
        }
        return read;
    };
    const ScanLine scan = SheetCode::Scan(layout_);
    std::optional<std::vector<Colour>> read = scanned(scan);
    if (!read) {
        return std::string("the code strip lies outside the table's travel (" +
                           travel->Text(Unit::Millimetre) +
                           "): which sheet lies on the table and where is not checked");
    }
    if (!SheetCode::Decode(layout_.Space(), Symbols(*read))) {
        // Once more before the sheet is judged by what may have been a bad scan.
        read = scanned(scan);
    }
    const std::vector<int> symbols = Symbols(*read);
    if (SheetCode::Decode(layout_.Space(), symbols)) {
        if (const std::optional<std::string> why = Identity(symbols)) {
            Refuse(*why);
        }
        return std::nullopt;
    }

    // Not where it should be: where is it, along the strips and across them?
    const ChartGeometry& g = layout_.Geometry();
    std::optional<ChartPoint> found;
    if (const std::optional<double> slide = Slide(symbols)) {
        found = ChartPoint{*slide * g.patchPitch, 0.0};
    }
    if (!found && WouldLookTurned(*read)) {
        if (const std::optional<std::vector<Colour>> turned = scanned(TurnedScan())) {
            const std::optional<std::string> why = Judge(*read, &*turned);
            if (*why != Lost) {
                Refuse(*why);
            }
        }
    }
    for (double step = 0.5; !found && step <= SearchPatches; step += 0.5) {
        for (double across : {step * g.patchHeight, -step * g.patchHeight}) {
            const ScanLine beside{ChartPoint{scan.start.x, scan.start.y + across},
                                  ChartPoint{scan.end.x, scan.end.y + across}};
            const std::optional<std::vector<Colour>> there = scanned(beside);
            if (!there) {
                continue;
            }
            const std::vector<int> seen = Symbols(*there);
            const std::optional<double> slide = Slide(seen);
            if (SheetCode::Decode(layout_.Space(), seen) || slide) {
                found = ChartPoint{slide ? *slide * g.patchPitch : 0.0, across};
                break;
            }
        }
    }
    if (!found && read->size() <= 1) {
        // One colour or none along the whole code strip, and none beside it: no sheet under
        // the head, or no instrument in it.
        throw ChartError(
            ChartError::Kind::Reading,
            "the read stopped at the code strip: " + CountOf(read->size(), "patch", "patches") +
                " recognised, " + std::to_string(code_.size()) +
                " expected (is the instrument in the head, and the sheet on the "
                "table?)");
    }
    if (!found) {
        Refuse(Lost);
    }
    // The edges of the code strip's first patch (black), found by spot readings from inside
    // it out onto the paper before it and below it: where the sheet lies to a fraction of a
    // millimetre.
    const ChartPoint first = SheetCode::Row(g, layout_.Strips());
    const ChartPoint estimate{first.x + found->x, first.y + found->y};
    const auto black = [&](const ChartPoint& point) {
        session.Move(placement.ToTable(point));
        return Classify(session.MeasureHere().lab) == 1;
    };
    const auto edge = [&](const ChartPoint& from, const ChartPoint& to) {
        double in = 0.0, out = 1.0;
        for (int i = 0; i < EdgeSteps; ++i) {
            const double middle = (in + out) / 2.0;
            const ChartPoint p{from.x + (to.x - from.x) * middle,
                               from.y + (to.y - from.y) * middle};
            (black(p) ? in : out) = middle;
        }
        return (in + out) / 2.0;
    };
    ChartPoint offset = *found;
    // The estimate is good to half a patch along: a point inside the patch is looked for.
    ChartPoint inside = estimate;
    bool in = false;
    for (double quarter : {0.0, 0.25, -0.25, 0.5, -0.5}) {
        inside = ChartPoint{estimate.x + quarter * g.patchPitch, estimate.y};
        if (reachable(inside) && (in = black(inside))) {
            break;
        }
    }
    const ChartPoint before{inside.x - g.patchPitch, inside.y};
    const ChartPoint below{inside.x, inside.y + g.patchHeight};
    if (in && reachable(before) && reachable(below)) {
        // The first patch's left edge lies half a pitch before its centre, its bottom edge
        // half a height below.
        offset.x = inside.x - edge(inside, before) * g.patchPitch - (first.x - g.patchWidth / 2);
        offset.y = inside.y + edge(inside, below) * g.patchHeight - (first.y + g.patchHeight / 2);
    }
    Refuse(LiesAway(std::hypot(offset.x, offset.y)));
}

} // namespace Varneth::Charts
