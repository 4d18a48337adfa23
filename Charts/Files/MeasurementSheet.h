// SPDX-License-Identifier: MIT
#pragma once
#include "Charts/Files/MeasurementFile.h"

#include <string>
#include <vector>

namespace Varneth::Charts {

/// The measurement file as a read of one sheet sees it: the patches of every sheet the file
/// holds, and what read each strip of this sheet (the per-strip entries of
/// MeasurementConditions are the sheet's strips). Writing it back keeps what the file said
/// of the other sheets' strips. A sheet of a chart of one sheet is the file as
/// MeasurementFile reads and writes it for that layout.
class MeasurementSheet {
public:
    /// `chart` (null: the chart of `sheet` alone) and `sheet`, one of its sheets, must
    /// outlive this.
    MeasurementSheet(const ChartLayout& sheet, const ChartSheets* chart)
        : sheet_(sheet), chart_(chart) {}

    /// MeasurementFile::Read, the per-strip entries cut to this sheet's strips.
    ChartMeasurements Read(const std::string& path, MeasurementConditions& conditions);
    /// MeasurementFile::Write, this sheet's per-strip entries in `conditions`, the other
    /// sheets' as the last Read found them.
    void Write(const std::string& path, const MeasurementConditions& conditions,
               const ChartMeasurements& measured) const;

    /// Whether `measured` holds any patch of this sheet.
    bool HoldsAny(const ChartMeasurements& measured) const;
    /// How many patches of this sheet `measured` holds.
    std::size_t Held(const ChartMeasurements& measured) const;
    /// "sheet 2 of 5"
    std::string Name() const;

private:
    /// This sheet's first strip among the chart's, sheet by sheet.
    std::size_t FirstStrip() const;

    const ChartLayout& sheet_;
    const ChartSheets* chart_;
    /// What the file said of every strip of the chart, for the other sheets.
    std::vector<std::string> instrumentation_;
    std::vector<std::string> calibration_;
    std::vector<bool> readAgain_;
    std::vector<std::string> geometry_;
};

} // namespace Varneth::Charts
