// SPDX-License-Identifier: MIT
#include "Charts/Model/ChartLayout.h"

#include "Charts/ChartError.h"
#include "Charts/Model/MeasuredPatch.h"
#include "Charts/Model/NumberText.h"
#include "Charts/Model/SheetCode.h"

#include <cctype>
#include <cmath>
#include <set>

namespace Varneth::Charts {

namespace {

// Lengths that should agree, given in millimetres with a few decimals.
constexpr double Slack = 0.001;

[[noreturn]] void Refuse(const std::string& why) {
    throw ChartError(ChartError::Kind::Geometry, why);
}

std::string Mm(double value) {
    return FormatFixed(value, 2) + " mm";
}

void CheckPositive(double value, const char* what) {
    if (!(value > 0.0) || !std::isfinite(value)) {
        Refuse(std::string("the ") + what + " must be above 0, not " + FormatFixed(value, 3));
    }
}

} // namespace

std::optional<DeviceSpace> DeviceSpace::FromColorRep(const std::string& colorRep) {
    using Kind = DeviceSpace::Kind;
    if (colorRep == "RGB" || colorRep == "iRGB") {
        return DeviceSpace{Kind::Rgb, colorRep, {"RGB_R", "RGB_G", "RGB_B"}};
    }
    if (colorRep == "CMYK") {
        return DeviceSpace{Kind::Cmyk, colorRep, {"CMYK_C", "CMYK_M", "CMYK_Y", "CMYK_K"}};
    }
    if (colorRep == "CMY") {
        return DeviceSpace{Kind::Cmy, colorRep, {"CMY_C", "CMY_M", "CMY_Y"}};
    }
    if (colorRep == "K") {
        return DeviceSpace{Kind::GreyInk, colorRep, {"GRAY_K"}};
    }
    if (colorRep == "W") {
        return DeviceSpace{Kind::GreyLevel, colorRep, {"GRAY_W"}};
    }
    return std::nullopt;
}

void ChartLayout::SetSheet(SheetPlace place) {
    if (place.count < 1 || place.number < 1 || place.number > place.count) {
        Refuse("sheet " + std::to_string(place.number) + " of " + std::to_string(place.count) +
               " is no sheet of a chart");
    }
    sheet_ = place;
}

void ChartLayout::SetCodeStrip(bool on) {
    if (on && !SheetCode::Fits(geometry_, geometry_.strips, space_)) {
        Refuse("the code strip (" + std::to_string(SheetCode::Length(space_)) +
               " patches below the last strip) does not fit on the paper of " +
               Mm(geometry_.paperWidth) + " x " + Mm(geometry_.paperHeight));
    }
    codeStrip_ = on;
}

std::string ChartPatch::Location() const {
    return ChartLayout::StripName(strip) + std::to_string(index + 1);
}

std::string ChartLayout::StripName(int strip) {
    return RowName(strip);
}

std::string ChartLayout::StripNames(const std::vector<bool>& strips) {
    std::string text;
    for (std::size_t first = 0; first < strips.size(); ++first) {
        if (!strips[first]) {
            continue;
        }
        std::size_t last = first;
        while (last + 1 < strips.size() && strips[last + 1]) {
            ++last;
        }
        text += (text.empty() ? "" : ", ") + StripName(static_cast<int>(first)) +
                (last > first ? "-" + StripName(static_cast<int>(last)) : "");
        first = last;
    }
    return text;
}

bool ChartLayout::ParseLocation(const std::string& location, int& strip, int& index) {
    std::size_t letters = 0;
    long row = 0;
    while (letters < location.size() &&
           std::isupper(static_cast<unsigned char>(location[letters]))) {
        row = row * 26 + (location[letters] - 'A' + 1);
        if (row > 100000) {
            return false;
        }
        ++letters;
    }
    if (letters == 0 || letters == location.size() || location[letters] == '0') {
        return false;
    }
    long number = 0;
    for (std::size_t i = letters; i < location.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(location[i])) || number > 100000) {
            return false;
        }
        number = number * 10 + (location[i] - '0');
    }
    strip = static_cast<int>(row - 1);
    index = static_cast<int>(number - 1);
    return true;
}

ChartLayout::ChartLayout(DeviceSpace space, ChartGeometry geometry, std::vector<ChartPatch> patches,
                         std::string target, TargetKeywords targetKeywords)
    : space_(std::move(space)), geometry_(geometry), patches_(std::move(patches)),
      target_(std::move(target)), targetKeywords_(std::move(targetKeywords)) {
    const ChartGeometry& g = geometry_;
    CheckPositive(g.paperWidth, "paper width");
    CheckPositive(g.paperHeight, "paper height");
    CheckPositive(g.patchWidth, "patch width");
    CheckPositive(g.patchHeight, "patch height");
    CheckPositive(g.stripPitch, "strip pitch");
    if (std::fabs(g.patchPitch - g.patchWidth) > Slack) {
        // The instrument splits a strip where the colour changes: a gap would be a patch.
        Refuse("the patches of a strip must touch: the patch pitch (" + Mm(g.patchPitch) +
               ") differs from the patch width (" + Mm(g.patchWidth) + ")");
    }
    if (g.strips > 1 && g.stripPitch + Slack < g.patchHeight) {
        Refuse("the strips overlap: the strip pitch (" + Mm(g.stripPitch) +
               ") is less than the patch height (" + Mm(g.patchHeight) + ")");
    }
    if (g.strips < 1 || g.stripPatches < 1 || g.strips > 10000 || g.stripPatches > 10000) {
        Refuse("a chart needs at least one strip of at least one patch, not " +
               std::to_string(g.strips) + " strips of " + std::to_string(g.stripPatches));
    }
    if (patches_.empty()) {
        Refuse("the chart has no patches");
    }

    grid_.assign(static_cast<std::size_t>(g.strips) * g.stripPatches, -1);
    std::set<std::string> ids;
    for (std::size_t i = 0; i < patches_.size(); ++i) {
        const ChartPatch& patch = patches_[i];
        if (patch.id.empty()) {
            Refuse("patch " + std::to_string(i + 1) + " has no SAMPLE_ID");
        }
        if (!ids.insert(patch.id).second) {
            Refuse("the SAMPLE_ID '" + patch.id + "' is given twice");
        }
        if (patch.strip < 0 || patch.strip >= g.strips || patch.index < 0 ||
            patch.index >= g.stripPatches) {
            Refuse("patch " + patch.id + " lies outside the chart's " + std::to_string(g.strips) +
                   " strips of " + std::to_string(g.stripPatches));
        }
        int& place = grid_[static_cast<std::size_t>(patch.strip) * g.stripPatches + patch.index];
        if (place >= 0) {
            Refuse("patches " + patches_[place].id + " and " + patch.id + " both lie at " +
                   patch.Location());
        }
        place = static_cast<int>(i);
        if (patch.device.size() != space_.Channels()) {
            Refuse("patch " + patch.id + " has " + std::to_string(patch.device.size()) +
                   " device values; " + space_.colorRep + " has " +
                   std::to_string(space_.Channels()));
        }
        for (double value : patch.device) {
            if (!(value >= 0.0 && value <= 100.0)) {
                Refuse("patch " + patch.id + " has the device value " + FormatFixed(value, 4) +
                       "; device values run from 0 to 100");
            }
        }
    }
    // Every strip but the last is full; the last is filled from its start.
    bool ended = false;
    for (int strip = 0; strip < g.strips; ++strip) {
        for (int index = 0; index < g.stripPatches; ++index) {
            const bool filled =
                grid_[static_cast<std::size_t>(strip) * g.stripPatches + index] >= 0;
            if (filled && ended) {
                Refuse("the chart has a hole before " + StripName(strip) +
                       std::to_string(index + 1) +
                       ": every place up to the last patch must "
                       "hold one");
            }
            ended = ended || !filled;
        }
    }
    if (PatchesInStrip(g.strips - 1) == 0) {
        Refuse("the last strip (" + StripName(g.strips - 1) + ") is empty");
    }

    // Everything on the paper.
    const ChartPoint first = Centre(0, 0);
    const ChartPoint last = Centre(g.strips - 1, g.stripPatches - 1);
    const bool onPaper = first.x - g.patchWidth / 2 >= -Slack &&
                         first.y - g.patchHeight / 2 >= -Slack &&
                         last.x + g.patchWidth / 2 <= g.paperWidth + Slack &&
                         last.y + g.patchHeight / 2 <= g.paperHeight + Slack;
    if (!onPaper) {
        Refuse("the patches do not fit on the paper of " + Mm(g.paperWidth) + " x " +
               Mm(g.paperHeight));
    }
    for (std::size_t i = 0; i < g.marks.size(); ++i) {
        const ChartPoint& mark = g.marks[i];
        const double half = g.markSize / 2;
        if (!(g.markSize >= 0.0 && g.markLine >= 0.0 && g.markLine <= g.markSize) ||
            mark.x - half < -Slack || mark.y - half < -Slack ||
            mark.x + half > g.paperWidth + Slack || mark.y + half > g.paperHeight + Slack) {
            Refuse("corner mark " + std::to_string(i + 1) + " does not fit on the paper");
        }
    }
}

int ChartLayout::PatchesInStrip(int strip) const {
    if (strip < 0 || strip >= geometry_.strips) {
        return 0;
    }
    int count = 0;
    while (count < geometry_.stripPatches &&
           grid_[static_cast<std::size_t>(strip) * geometry_.stripPatches + count] >= 0) {
        ++count;
    }
    return count;
}

const ChartPatch& ChartLayout::At(int strip, int index) const {
    if (strip < 0 || strip >= geometry_.strips || index < 0 || index >= PatchesInStrip(strip)) {
        throw ChartError(ChartError::Kind::Geometry,
                         "the chart has no patch " + StripName(strip) + std::to_string(index + 1));
    }
    return patches_[grid_[static_cast<std::size_t>(strip) * geometry_.stripPatches + index]];
}

std::vector<const ChartPatch*> ChartLayout::Strip(int strip) const {
    std::vector<const ChartPatch*> patches;
    for (int index = 0; index < PatchesInStrip(strip); ++index) {
        patches.push_back(&At(strip, index));
    }
    return patches;
}

int ChartLayout::TargetPatches() const {
    int count = 0;
    for (const ChartPatch& patch : patches_) {
        count += patch.spacer ? 0 : 1;
    }
    return count;
}

ChartPoint ChartLayout::Centre(int strip, int index) const {
    return ChartPoint{geometry_.firstPatch.x + index * geometry_.patchPitch,
                      geometry_.firstPatch.y + strip * geometry_.stripPitch};
}

ChartPoint ChartLayout::LastCentre() const {
    const int strip = geometry_.strips - 1;
    return Centre(strip, PatchesInStrip(strip) - 1);
}

ScanLine ChartLayout::StripScan(int strip) const {
    // Along the chart's x axis; the width stands for the pitch, which equals it.
    return ScanLine::Along(Centre(strip, 0), Centre(strip, PatchesInStrip(strip) - 1),
                           ChartPoint{1.0, 0.0}, geometry_.patchWidth);
}

std::array<const ChartPatch*, 3> ChartLayout::TeachingPatches() const {
    const int last = geometry_.strips - 1;
    return {&At(0, 0), &At(0, PatchesInStrip(0) - 1), &At(last, 0)};
}

} // namespace Varneth::Charts
