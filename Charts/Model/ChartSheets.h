// SPDX-License-Identifier: MIT
#pragma once
#include "Charts/Model/ChartLayout.h"

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace Varneth::Charts {

/// A chart and the sheets it is laid over: one ChartLayout per sheet, numbered from 1, each
/// read on its own (its strips named from A), all of the same paper, patch size, strip
/// geometry and device space, made from the same target. The chart also keeps the target's
/// order of its patches across the sheets, so that the measurements of every sheet can be
/// gathered in the order the target gave them. A chart on one sheet is that sheet alone.
class ChartSheets {
public:
    /// Where a patch of the chart lies: its sheet and its place in that sheet's Patches()
    /// (the patch itself holds its strip and index).
    struct Where {
        int sheet = 1; ///< from 1
        int patch = 0; ///< index into the sheet's Patches()
    };

    /// The chart of one sheet.
    explicit ChartSheets(ChartLayout sheet);
    /// The chart of `sheets`, in their order; each becomes sheet k of their count.
    /// `targetOrder` gives the SAMPLE_IDs of the target's patches in the target's order,
    /// every target patch of every sheet once; empty: sheet by sheet, each in its order.
    /// Throws ChartError (Kind::Geometry) saying what does not fit together.
    explicit ChartSheets(std::vector<ChartLayout> sheets,
                         std::vector<std::string> targetOrder = {});

    int Count() const { return static_cast<int>(sheets_.size()); }
    /// Sheet `number`, from 1. Throws ChartError (Kind::Geometry) for no such sheet.
    const ChartLayout& Sheet(int number) const;
    const std::vector<ChartLayout>& Sheets() const { return sheets_; }

    /// What every sheet shares.
    const DeviceSpace& Space() const { return sheets_.front().Space(); }
    const std::string& Target() const { return sheets_.front().Target(); }
    const TargetKeywords& TargetKeywordValues() const {
        return sheets_.front().TargetKeywordValues();
    }

    /// The target's patches, each where it lies, in the target's order.
    const std::vector<Where>& TargetOrder() const { return order_; }
    int TargetPatches() const { return static_cast<int>(order_.size()); }
    /// The spacers of every sheet.
    int Spacers() const;
    /// Where the patch (a target's or a spacer) with this SAMPLE_ID lies; nothing when no
    /// sheet holds it.
    std::optional<Where> Find(const std::string& id) const;
    const ChartPatch& Patch(const Where& where) const;

private:
    std::vector<ChartLayout> sheets_;
    std::vector<Where> order_;
    std::unordered_map<std::string, Where> places_;
};

} // namespace Varneth::Charts
