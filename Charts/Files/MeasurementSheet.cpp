// SPDX-License-Identifier: MIT
#include "Charts/Files/MeasurementSheet.h"

#include <algorithm>

namespace Varneth::Charts {

namespace {

// The chart's per-strip entries with this sheet's put in from `first` on; strips the chart
// has that `all` lacks are empty.
template <typename Entry>
std::vector<Entry> Merged(std::vector<Entry> all, std::size_t strips, std::size_t first,
                          const std::vector<Entry>& sheet) {
    all.resize(strips);
    for (std::size_t strip = 0; strip < sheet.size() && first + strip < strips; ++strip) {
        all[first + strip] = sheet[strip];
    }
    return all;
}

template <typename Entry>
std::vector<Entry> Cut(const std::vector<Entry>& all, std::size_t first, std::size_t strips) {
    std::vector<Entry> sheet(strips);
    for (std::size_t strip = 0; strip < strips && first + strip < all.size(); ++strip) {
        sheet[strip] = all[first + strip];
    }
    return sheet;
}

} // namespace

std::size_t MeasurementSheet::FirstStrip() const {
    std::size_t first = 0;
    for (int number = 1; number < sheet_.SheetNumber(); ++number) {
        first += static_cast<std::size_t>(chart_->Sheet(number).Strips());
    }
    return first;
}

ChartMeasurements MeasurementSheet::Read(const std::string& path,
                                         MeasurementConditions& conditions) {
    if (chart_ == nullptr) {
        return MeasurementFile::Read(path, sheet_, conditions);
    }
    ChartMeasurements measured = MeasurementFile::Read(path, *chart_, conditions);
    instrumentation_ = conditions.stripInstrumentation;
    calibration_ = conditions.stripCalibration;
    readAgain_ = conditions.stripReadAgain;
    geometry_ = conditions.stripGeometry;
    const std::size_t strips = static_cast<std::size_t>(sheet_.Strips());
    conditions.stripInstrumentation = Cut(instrumentation_, FirstStrip(), strips);
    conditions.stripCalibration = Cut(calibration_, FirstStrip(), strips);
    conditions.stripReadAgain = Cut(readAgain_, FirstStrip(), strips);
    conditions.stripGeometry = Cut(geometry_, FirstStrip(), strips);
    return measured;
}

void MeasurementSheet::Write(const std::string& path, const MeasurementConditions& conditions,
                             const ChartMeasurements& measured) const {
    if (chart_ == nullptr) {
        MeasurementFile::Write(path, sheet_, conditions, measured);
        return;
    }
    std::size_t strips = 0;
    for (const ChartLayout& sheet : chart_->Sheets()) {
        strips += static_cast<std::size_t>(sheet.Strips());
    }
    MeasurementConditions chart = conditions;
    chart.stripInstrumentation =
        Merged(instrumentation_, strips, FirstStrip(), conditions.stripInstrumentation);
    chart.stripCalibration =
        Merged(calibration_, strips, FirstStrip(), conditions.stripCalibration);
    chart.stripReadAgain = Merged(readAgain_, strips, FirstStrip(), conditions.stripReadAgain);
    chart.stripGeometry = Merged(geometry_, strips, FirstStrip(), conditions.stripGeometry);
    MeasurementFile::Write(path, *chart_, chart, measured);
}

bool MeasurementSheet::HoldsAny(const ChartMeasurements& measured) const {
    return Held(measured) > 0;
}

std::size_t MeasurementSheet::Held(const ChartMeasurements& measured) const {
    return static_cast<std::size_t>(
        std::count_if(sheet_.Patches().begin(), sheet_.Patches().end(),
                      [&](const ChartPatch& patch) { return measured.count(patch.id) != 0; }));
}

std::string MeasurementSheet::Name() const {
    return "sheet " + std::to_string(sheet_.SheetNumber()) + " of " +
           std::to_string(sheet_.SheetCount());
}

} // namespace Varneth::Charts
