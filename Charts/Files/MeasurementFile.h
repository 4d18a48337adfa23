// SPDX-License-Identifier: MIT
#pragma once
#include "Charts/Model/ChartLayout.h"
#include "Charts/Model/ChartSheets.h"
#include "Charts/Model/Colour.h"
#include "Charts/Model/MeasuredPatch.h"

#include <map>
#include <string>

namespace Varneth::Charts {

/// How and where a chart was measured, for the measurement file's keywords.
struct MeasurementConditions {
    std::string layout;           ///< the layout's file name
    std::string instrumentSerial; ///< empty when unknown
    std::string tableSerial;
    bool calibrated = false;     ///< whether the instrument was calibrated for this read
    std::string calibrationTime; ///< ISO 8601, when it did
    std::string whiteBaseTime;   ///< ISO 8601: the table's last white-base transfer
    /// What each strip was read with ("instrument S on table T"), one entry per strip of
    /// the layout: "" for a strip not read, or read where nothing was known. Empty: every
    /// strip read was read with instrumentSerial on tableSerial.
    std::vector<std::string> stripInstrumentation;
    /// When the instrument was calibrated for the read of each strip (ISO 8601), "not
    /// calibrated" for a strip read without, one entry per strip of the layout: "" for a
    /// strip not read, or where nothing is known.
    std::vector<std::string> stripCalibration;
    /// Which strips had to be scanned more than once before they were kept, one entry per
    /// strip (or empty: none).
    std::vector<bool> stripReadAgain;
    /// For each strip read by geometry (the instrument's recognition miscounted it), the mean
    /// and largest spread of its patches' readings in dE00, "0.31 0.52"; "" for a strip
    /// the recognition read. One entry per strip, or empty: none.
    std::vector<std::string> stripGeometry;

    /// "instrument S on table T" for instrumentSerial and tableSerial; "" when unknown.
    std::string Instrumentation() const;
};

/// The measurement of one patch: CIELAB and CIE XYZ (D50, 2 degrees; the perfect white's
/// Y = 100) and the reflectance spectrum (380 to 730 nm, 0 to 1). XYZ is kept beside CIELAB
/// so that a resumed read writes back exactly what the file held.
struct PatchMeasurement {
    Colour lab{};
    Colour xyz{};
    std::array<double, SpectralBands> spectrum{};
};

/// The measurements of a chart's patches so far, by SAMPLE_ID.
using ChartMeasurements = std::map<std::string, PatchMeasurement>;

/// Measurement files in the form profilers read (CTI3): DEVICE_CLASS "OUTPUT", COLOR_REP
/// the target's device space followed by "_XYZ", and per patch of the target, in the
/// target's order, its SAMPLE_ID and SAMPLE_LOC, the device fields, XYZ_X/Y/Z (D50, 2
/// degrees, the perfect white's Y = 100), LAB_L/A/B and the spectrum SPEC_380 to SPEC_730
/// in per cent (SPECTRAL_BANDS, SPECTRAL_START_NM, SPECTRAL_END_NM, SPECTRAL_NORM). The
/// measurement conditions are keywords. Spacers are never written. A file whose strips were
/// read with more than one instrument or table says which read which in
/// INSTRUMENTATION_BY_STRIP ("A-B: instrument 1 on table 2; C: instrument 3 on table 2"),
/// and which calibration read which strip in CALIBRATION_BY_STRIP in the same form. The
/// target's keywords for profilers (ChartLayout::TargetKeywordValues) are carried as the
/// target gives them. A file that lacks strips of the layout says so: INCOMPLETE "yes" and
/// STRIPS_MISSING (ChartLayout::StripNames: "C-D, F"); a complete file has neither. Strips
/// that had to be scanned again are named in STRIPS_READ_AGAIN, strips read by geometry in
/// STRIPS_BY_GEOMETRY (both as STRIPS_MISSING), with their spreads in GEOMETRY_SPREAD
/// ("D: 0.31 0.52; F: ...": mean and largest, dE00); each is left out when it names none.
///
/// One file gathers the sheets of a chart laid over several (ChartSheets): every patch of
/// the target the file holds, in the target's order, whatever sheet it lies on. Its strips
/// are then named with their sheet ("2/C"; SAMPLE_LOC "2/C12"), in STRIPS_MISSING,
/// INSTRUMENTATION_BY_STRIP, CALIBRATION_BY_STRIP, STRIPS_READ_AGAIN, STRIPS_BY_GEOMETRY and
/// GEOMETRY_SPREAD too; STRIPS_READ counts the strips of every sheet, and SHEETS (the chart's
/// sheets), SHEETS_READ ("1 of 5", the sheets held whole) and STRIPS_BY_SHEET ("1: A-O; 2:
/// A-C", the strips held of each sheet that has any) say which sheets it holds. The per-strip
/// entries of MeasurementConditions are then the chart's strips, sheet by sheet. A chart of
/// one sheet is written as above, exactly.
class MeasurementFile {
public:
    static constexpr const char* SheetType = "CTI3";
    /// MeasurementConditions::stripCalibration of a strip read without calibrating.
    static constexpr const char* NotCalibrated = "not calibrated";

    /// Writes the measured patches of `layout` that `measured` holds. Throws ChartError
    /// (Kind::CannotWrite) when the file cannot be written.
    static void Write(const std::string& path, const ChartLayout& layout,
                      const MeasurementConditions& conditions, const ChartMeasurements& measured);
    /// Reads a measurement file of `layout` back (to resume a read), and what it says of
    /// the calibration (`calibrated`, `calibrationTime`, `stripCalibration`) and what each
    /// strip was read with (`stripInstrumentation`) into `conditions`. Throws ChartError
    /// (Kind::BadFile) when it cannot be read, was not read from this layout, or holds a value no
    /// reading can have (MeasurementFile::Plausible).
    static ChartMeasurements Read(const std::string& path, const ChartLayout& layout,
                                  MeasurementConditions& conditions);
    /// The same for a chart of any number of sheets.
    static void Write(const std::string& path, const ChartSheets& chart,
                      const MeasurementConditions& conditions, const ChartMeasurements& measured);
    static ChartMeasurements Read(const std::string& path, const ChartSheets& chart,
                                  MeasurementConditions& conditions);

    /// Whether a measurement could have given `value` for `field` (LAB_L, XYZ_Y, SPEC_380,
    /// ...; spectra in per cent): finite, and within what any reflective sample, fluorescent
    /// ones included, can give.
    static bool Plausible(const std::string& field, double value);

    /// Strips of `layout` whose every patch `measured` holds.
    static std::vector<bool> CompleteStrips(const ChartLayout& layout,
                                            const ChartMeasurements& measured);
    /// The same for every strip of a chart, sheet by sheet.
    static std::vector<bool> CompleteStrips(const ChartSheets& chart,
                                            const ChartMeasurements& measured);
};

} // namespace Varneth::Charts
