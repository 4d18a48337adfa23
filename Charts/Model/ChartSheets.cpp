// SPDX-License-Identifier: MIT
#include "Charts/Model/ChartSheets.h"

#include "Charts/ChartError.h"
#include "Charts/Model/NumberText.h"
#include "Charts/Model/SheetCode.h"

#include <cmath>
#include <unordered_set>

namespace Varneth::Charts {

namespace {

[[noreturn]] void Refuse(const std::string& why) {
    throw ChartError(ChartError::Kind::Geometry, why);
}

bool Same(double a, double b) {
    return std::fabs(a - b) <= 0.001;
}

// What every sheet of a chart shares; the strips, the last patch and the marks are each
// sheet's own.
void RequireShared(const ChartLayout& first, const ChartLayout& sheet, int number) {
    const ChartGeometry& a = first.Geometry();
    const ChartGeometry& b = sheet.Geometry();
    const std::string which = "sheet " + std::to_string(number);
    if (!Same(a.paperWidth, b.paperWidth) || !Same(a.paperHeight, b.paperHeight)) {
        Refuse(which + " is of another paper (" + FormatFixed(b.paperWidth, 1) + " x " +
               FormatFixed(b.paperHeight, 1) + " mm) than sheet 1 (" +
               FormatFixed(a.paperWidth, 1) + " x " + FormatFixed(a.paperHeight, 1) + " mm)");
    }
    if (!Same(a.patchWidth, b.patchWidth) || !Same(a.patchHeight, b.patchHeight) ||
        !Same(a.patchPitch, b.patchPitch) || !Same(a.stripPitch, b.stripPitch) ||
        !Same(a.firstPatch.x, b.firstPatch.x) || !Same(a.firstPatch.y, b.firstPatch.y) ||
        a.stripPatches != b.stripPatches || !Same(a.markSize, b.markSize) ||
        !Same(a.markLine, b.markLine)) {
        Refuse(which + " has other patches, strips or marks than sheet 1: every sheet of a "
                       "chart has the same");
    }
    if (sheet.HasCodeStrip() != first.HasCodeStrip()) {
        Refuse(which + (sheet.HasCodeStrip() ? " carries" : " carries no") +
               " code strip, sheet 1 " + (first.HasCodeStrip() ? "one" : "none"));
    }
    if (sheet.Space().colorRep != first.Space().colorRep) {
        Refuse(which + " is " + sheet.Space().colorRep + ", sheet 1 " + first.Space().colorRep);
    }
    if (sheet.Target() != first.Target() ||
        sheet.TargetKeywordValues() != first.TargetKeywordValues()) {
        Refuse(which + " is of another target than sheet 1");
    }
}

} // namespace

ChartSheets::ChartSheets(ChartLayout sheet) : ChartSheets(std::vector<ChartLayout>{sheet}) {}

ChartSheets::ChartSheets(std::vector<ChartLayout> sheets, std::vector<std::string> targetOrder)
    : sheets_(std::move(sheets)) {
    if (sheets_.empty()) {
        Refuse("a chart needs at least one sheet");
    }
    const int count = Count();
    for (int number = 1; number <= count; ++number) {
        ChartLayout& sheet = sheets_[number - 1];
        RequireShared(sheets_.front(), sheet, number);
        sheet.SetSheet(SheetPlace{number, count, std::nullopt});
        const std::vector<ChartPatch>& patches = sheet.Patches();
        for (std::size_t i = 0; i < patches.size(); ++i) {
            const Where where{number, static_cast<int>(i)};
            const auto [found, added] = places_.emplace(patches[i].id, where);
            if (!added) {
                Refuse("the SAMPLE_ID '" + patches[i].id + "' lies on sheet " +
                       std::to_string(found->second.sheet) + " and on sheet " +
                       std::to_string(number));
            }
            if (targetOrder.empty() && !patches[i].spacer) {
                order_.push_back(where);
            }
        }
    }
    if (count > 1) {
        // Each sheet's code strip names the chart, not the sheet alone, so that a sheet of the
        // same chart is told from one of another.
        std::vector<const ChartLayout*> all;
        for (const ChartLayout& sheet : sheets_) {
            all.push_back(&sheet);
        }
        const std::uint32_t check = SheetCode::ChartCheck(all);
        for (ChartLayout& sheet : sheets_) {
            sheet.SetSheet(SheetPlace{sheet.SheetNumber(), count, check});
        }
    }
    if (targetOrder.empty()) {
        return;
    }
    std::unordered_set<std::string> ordered;
    for (const std::string& id : targetOrder) {
        const auto place = places_.find(id);
        if (place == places_.end() || Patch(place->second).spacer) {
            Refuse("the target's patch '" + id + "' lies on no sheet");
        }
        if (!ordered.insert(id).second) {
            Refuse("the target's order names '" + id + "' twice");
        }
        order_.push_back(place->second);
    }
    int printed = 0;
    for (const ChartLayout& sheet : sheets_) {
        printed += sheet.TargetPatches();
    }
    if (printed != TargetPatches()) {
        Refuse("the sheets hold " + std::to_string(printed) +
               " of the target's patches, its order " + std::to_string(TargetPatches()));
    }
}

const ChartLayout& ChartSheets::Sheet(int number) const {
    if (number < 1 || number > Count()) {
        Refuse("the chart has no sheet " + std::to_string(number) + " (its sheets are 1 to " +
               std::to_string(Count()) + ")");
    }
    return sheets_[number - 1];
}

int ChartSheets::Spacers() const {
    int spacers = 0;
    for (const ChartLayout& sheet : sheets_) {
        spacers += sheet.Spacers();
    }
    return spacers;
}

std::optional<ChartSheets::Where> ChartSheets::Find(const std::string& id) const {
    const auto place = places_.find(id);
    if (place == places_.end()) {
        return std::nullopt;
    }
    return place->second;
}

const ChartPatch& ChartSheets::Patch(const Where& where) const {
    const ChartLayout& sheet = Sheet(where.sheet);
    if (where.patch < 0 || where.patch >= static_cast<int>(sheet.Patches().size())) {
        Refuse("sheet " + std::to_string(where.sheet) + " has no patch " +
               std::to_string(where.patch + 1));
    }
    return sheet.Patches()[where.patch];
}

} // namespace Varneth::Charts
