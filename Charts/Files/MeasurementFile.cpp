// SPDX-License-Identifier: MIT
#include "Charts/Files/MeasurementFile.h"

#include "Charts/ChartError.h"
#include "Charts/Files/It8Document.h"
#include "Charts/Model/NumberText.h"

#include <algorithm>
#include <cmath>
#include <ctime>

namespace Varneth::Charts {

namespace {

// Turns a chart's readings and the conditions they were read under into a CGATS file, and takes
// such a file back only when it fits the chart given. Both directions number strips through
// ChartStrips, from 0 across the sheets, and the per-strip vectors of MeasurementConditions are
// indexed the same way. Write packs per-strip text into runs such as "A-C"; Read unpacks them, so
// the writing and parsing helpers must change together. Read takes the patch table first, because
// which strips are whole, and so which get the file's single instrument or calibration, follows
// from the patches found.
const char* const XyzFields[3] = {"XYZ_X", "XYZ_Y", "XYZ_Z"};
const char* const LabFields[3] = {"LAB_L", "LAB_A", "LAB_B"};

// Band 0 is named for FirstWavelength and each further band lies WavelengthStep higher. Write and
// Read both take the column names from here, which is what makes the columns match.
std::string SpectralField(int band) {
    return "SPEC_" + std::to_string(FirstWavelength + band * WavelengthStep);
}

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// These keywords are named once because Write sets them, while Read looks them up and repeats them
// in its messages.
constexpr const char* ByStrip = "INSTRUMENTATION_BY_STRIP";
constexpr const char* CalibrationByStrip = "CALIBRATION_BY_STRIP";
constexpr const char* ReadAgainKeyword = "STRIPS_READ_AGAIN";
constexpr const char* ByGeometryKeyword = "STRIPS_BY_GEOMETRY";
constexpr const char* GeometrySpreadKeyword = "GEOMETRY_SPREAD";

// A chart's strips, sheet by sheet, are numbered from 0 across its sheets. On one sheet a
// strip is named by its letters ("C"), on several with its sheet ("2/C").
struct ChartStrips {
    // A reference, so the chart must outlive this object. Write and Read each make one for the
    // length of a call.
    const ChartSheets& chart;

    // The sum over the sheets is also the length a per-strip vector needs before the parsers below
    // may index it.
    int Count() const {
        int strips = 0;
        for (const ChartLayout& sheet : chart.Sheets()) {
            strips += sheet.Strips();
        }
        return strips;
    }
    // The first strip of sheet `number` (from 1).
    int First(int number) const {
        // Adds up the sheets before this one. With sheets of 15 and 8 strips, First(1) is 0 and
        // First(2) is 15.
        int first = 0;
        for (int sheet = 1; sheet < number; ++sheet) {
            first += chart.Sheet(sheet).Strips();
        }
        return first;
    }
    // The sheet (from 1) of a strip.
    int SheetOf(int strip) const {
        // Moves on while the strip lies at or past the next sheet's first. With sheets of 15 and 8
        // strips, strip 14 stays on sheet 1 and strip 15 goes to sheet 2. Testing the count first
        // keeps First from being asked about a sheet beyond the last one.
        int number = 1;
        while (number < chart.Count() && strip >= First(number + 1)) {
            ++number;
        }
        return number;
    }
    std::string Prefix(int number) const {
        return chart.Count() == 1 ? std::string() : std::to_string(number) + "/";
    }
    // Write puts this text in SAMPLE_LOC and Read compares it character by character, so a change
    // of its form makes files already written be refused.
    std::string Location(const ChartSheets::Where& where) const {
        return Prefix(where.sheet) + chart.Patch(where).Location();
    }
    // "A-C, E" on one sheet; "1/A-O, 2/A-C, 2/E" on several.
    std::string Names(const std::vector<bool>& strips) const {
        std::string text;
        for (int number = 1; number <= chart.Count(); ++number) {
            const int first = First(number);
            // Cut out the sheet's own strips, since the letters start again at A on each sheet.
            const std::vector<bool> part(strips.begin() + first,
                                         strips.begin() + first + chart.Sheet(number).Strips());
            std::string names = ChartLayout::StripNames(part);
            // Puts the sheet in front of each run, not of each name. For sheet 2, "A-C, E" becomes
            // "2/A-C, E"; the separator is found at 5, so the next insertion is at 7 and gives
            // "2/A-C, 2/E". A run's end thus carries no sheet, which StripRange allows for. On one
            // sheet the prefix is empty and the text stays as it was.
            for (std::size_t at = 0; !names.empty() && at != std::string::npos;) {
                names.insert(at, Prefix(number));
                at = names.find(", ", at);
                at = at == std::string::npos ? at : at + 2;
            }
            if (!names.empty()) {
                text += (text.empty() ? "" : ", ") + names;
            }
        }
        return text;
    }
    // The strip named `name` ("A", "AB"; "2/A" on several sheets), or -1 when the chart has
    // none of that name. Without a sheet, a name on several sheets is on sheet `sheet`.
    int Named(const std::string& name, int sheet = 0) const {
        std::string letters = name;
        if (chart.Count() > 1) {
            const std::size_t slash = name.find('/');
            if (slash != std::string::npos) {
                // The sheet must be a whole number from 1 to the chart's count: "0/A" and "1.5/A"
                // give -1. Only after these tests is the cast to int exact and the sheet fit to
                // look up.
                const std::optional<double> number = ParseNumber(name.substr(0, slash));
                if (!number || *number < 1 || *number > chart.Count() ||
                    *number != std::floor(*number)) {
                    return -1;
                }
                sheet = static_cast<int>(*number);
                letters = name.substr(slash + 1);
            }
            // Neither the name nor the caller said which sheet, so the name has no single meaning
            // on several sheets.
            if (sheet < 1) {
                return -1;
            }
        } else {
            // A chart of one sheet has only this one, whatever the caller passed.
            sheet = 1;
        }
        // ParseLocation wants a strip and a patch number, so a "1" is added to the letters ("AB"
        // is parsed as "AB1") and the index it gives is dropped. The strip it returns counts
        // within the sheet and is checked against that sheet's strips.
        int strip = 0, index = 0;
        if (!ChartLayout::ParseLocation(letters + "1", strip, index) ||
            strip >= chart.Sheet(sheet).Strips()) {
            return -1;
        }
        // From the sheet's own numbering to the chart's: with 15 strips on sheet 1, "2/C" is 15 +
        // 2 = 17.
        return First(sheet) + strip;
    }
};

// The strips marked in `strips` with their entries in `values`, in runs of equal entries
// within a sheet: "A-B: ...; C: ..." ("1/A-O: ...; 2/A: ..." on several sheets). Strips whose
// entry is empty are left out.
std::string StripRuns(const ChartStrips& names, const std::vector<std::string>& values,
                      const std::vector<bool>& strips) {
    // Entries not marked are blanked first, so they break a run just as a different entry does.
    // `values` may be shorter than `strips`, even empty; the strips beyond its end count as having
    // no entry.
    std::vector<std::string> read(strips.size());
    for (std::size_t strip = 0; strip < strips.size() && strip < values.size(); ++strip) {
        read[strip] = strips[strip] ? values[strip] : std::string();
    }
    std::string text;
    for (std::size_t first = 0; first < read.size(); ++first) {
        if (read[first].empty()) {
            continue;
        }
        const int sheet = names.SheetOf(static_cast<int>(first));
        // One past the sheet's last strip. A run must stop here even when the next sheet goes on
        // with the same entry, because the text gives the sheet only at the run's start: sheets of
        // 15 and 8 strips with one entry throughout give "1/A-O: x; 2/A-H: x".
        const int end = names.First(sheet) + names.chart.Sheet(sheet).Strips();
        std::size_t last = first;
        while (static_cast<int>(last) + 1 < end && read[last + 1] == read[first]) {
            ++last;
        }
        // Strip names are letters within the sheet, so the sheet's first strip is taken off both
        // ends of the run.
        const int base = names.First(sheet);
        text += (text.empty() ? "" : "; ") + names.Prefix(sheet) +
                ChartLayout::StripName(static_cast<int>(first) - base) +
                (last > first ? "-" + ChartLayout::StripName(static_cast<int>(last) - base) : "") +
                ": " + read[first];
        // The loop's own increment then goes on to the strip after the run.
        first = last;
    }
    return text;
}

// The strips that `measured` holds whole with what each was read with, in runs. Empty when
// one instrument on one table read them all.
std::string InstrumentationByStrip(const ChartStrips& names,
                                   const MeasurementConditions& conditions,
                                   const std::vector<bool>& complete) {
    // Strips that are not whole stay empty here, so what they were read with neither counts as a
    // second instrument nor appears in the text.
    std::vector<std::string> read(complete.size());
    std::vector<std::string> distinct;
    for (std::size_t strip = 0; strip < complete.size(); ++strip) {
        if (!complete[strip]) {
            continue;
        }
        // A strip's own entry comes first, such as one Read took from an earlier file; without
        // one, the strip is put down to the instrument and table of `conditions`, which may be
        // unknown and so empty.
        read[strip] = strip < conditions.stripInstrumentation.size() &&
                              !conditions.stripInstrumentation[strip].empty()
                          ? conditions.stripInstrumentation[strip]
                          : conditions.Instrumentation();
        // An unknown instrument is not counted as a different one. The list keeps one copy of each
        // text, and only its length matters below.
        if (!read[strip].empty() &&
            std::find(distinct.begin(), distinct.end(), read[strip]) == distinct.end()) {
            distinct.push_back(read[strip]);
        }
    }
    return distinct.size() < 2 ? std::string() : StripRuns(names, read, complete);
}

// The strips of a run of names, "C" or "C-F" ("2/C-F" on several sheets, the run's end on
// its first strip's sheet); false when the chart has no such run.
bool StripRange(const ChartStrips& names, const std::string& range, int& first, int& last) {
    // Without a dash, substr takes the whole text and the run is a single strip. For "2/C-F" the
    // first name settles sheet 2, and "F" is then looked up on that sheet. An end the chart lacks
    // comes back as -1 and a run such as "F-C" ends before it starts; both fail the last test.
    const std::size_t dash = range.find('-');
    first = names.Named(range.substr(0, dash));
    last = dash == std::string::npos || first < 0
               ? first
               : names.Named(range.substr(dash + 1), names.SheetOf(first));
    return first >= 0 && last >= first;
}

// INSTRUMENTATION_BY_STRIP or CALIBRATION_BY_STRIP back into one entry per strip; false
// when it is not of that form.
bool ParseByStrip(const ChartStrips& names, const std::string& text,
                  std::vector<std::string>& strips) {
    // `strips` must already hold one entry for each strip of the chart, since it is indexed and
    // never grown. Empty text is accepted and changes nothing. On false, the runs before the bad
    // one have already been stored.
    std::size_t at = 0;
    while (at < text.size()) {
        // The last run has no separator after it: find gives npos, which min turns into the text's
        // end. `at` then lies past the end and the loop stops. As "; " divides the runs, an entry
        // cannot contain it.
        const std::size_t end = std::min(text.find("; ", at), text.size());
        const std::string run = text.substr(at, end - at);
        at = end + 2;
        // The first ": " divides names from entry, so an entry may hold colons of its own, as a
        // time of day does. At least one character must follow, because an empty entry means that
        // nothing is known of the strip.
        const std::size_t colon = run.find(": ");
        if (colon == std::string::npos || colon + 2 >= run.size()) {
            return false;
        }
        int first = 0, last = 0;
        if (!StripRange(names, run.substr(0, colon), first, last)) {
            return false;
        }
        for (int strip = first; strip <= last; ++strip) {
            // Each strip of the run gets the same text: "A-B: x; C: y" gives x, x, y. Should two
            // runs name a strip, the later one stands.
            strips[static_cast<std::size_t>(strip)] = run.substr(colon + 2);
        }
    }
    return true;
}

// Strip names as ChartLayout::StripNames writes them ("A-C, E") back into `strips`; false
// when the text is not of that form.
bool ParseStripNames(const ChartStrips& names, const std::string& text, std::vector<bool>& strips) {
    // Only sets marks and never clears them, so the caller passes a vector of the chart's strip
    // count that is all false. "A-C, E" marks strips 0, 1, 2 and 4.
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find(", ", at), text.size());
        const std::string run = text.substr(at, end - at);
        at = end + 2;
        int first = 0, last = 0;
        if (!StripRange(names, run, first, last)) {
            return false;
        }
        for (int strip = first; strip <= last; ++strip) {
            strips[static_cast<std::size_t>(strip)] = true;
        }
    }
    return true;
}

// The strips marked in `marked` that are also whole in `complete`.
std::vector<bool> KeptOf(const std::vector<bool>& marked, const std::vector<bool>& complete) {
    // The result is as long as `complete` whatever the length of `marked`, so callers can index it
    // by any strip of the chart. Strips that `marked` does not reach are not kept.
    std::vector<bool> kept(complete.size(), false);
    for (std::size_t strip = 0; strip < complete.size() && strip < marked.size(); ++strip) {
        kept[strip] = marked[strip] && complete[strip];
    }
    return kept;
}

// What no reading can give: the limits of MeasurementFile::Plausible, by the field's prefix.
struct Limits {
    // Compared with the start of a field's name, the first match deciding: "XYZ_" covers three
    // fields and "SPEC_" every band. Both limits are themselves allowed. The values are those of
    // the file, so spectra are judged in per cent.
    const char* prefix;
    double low;
    double high;
};
// Reflective samples stay below 100 % but for fluorescence, which reaches well past it;
// noise takes the darkest a little below 0.
const Limits PlausibleLimits[] = {
    {"LAB_L", -1.0, 200.0}, {"LAB_A", -300.0, 300.0}, {"LAB_B", -300.0, 300.0},
    {"XYZ_", -1.0, 400.0},  {"SPEC_", -10.0, 400.0},
};

} // namespace

std::string MeasurementConditions::Instrumentation() const {
    // The instrument's serial alone decides whether anything is known; a table without one gives
    // empty text. Strips are compared by this text, so its wording also settles which of them
    // count as read alike.
    return instrumentSerial.empty() ? std::string()
                                    : "instrument " + instrumentSerial + " on table " + tableSerial;
}

bool MeasurementFile::Plausible(const std::string& field, double value) {
    // This comes first because a NaN or an infinity is refused for any field, even one without
    // limits.
    if (!std::isfinite(value)) {
        return false;
    }
    for (const Limits& limits : PlausibleLimits) {
        // Searching backwards from position 0 can only match at the very start, so this tests for
        // a prefix.
        if (field.rfind(limits.prefix, 0) == 0) {
            return value >= limits.low && value <= limits.high;
        }
    }
    // A field without limits may hold any finite value.
    return true;
}

std::vector<bool> MeasurementFile::CompleteStrips(const ChartLayout& layout,
                                                  const ChartMeasurements& measured) {
    // Every strip starts as whole and one patch without a reading clears it. Spacers are never
    // asked for, so their absence does not make a strip incomplete.
    std::vector<bool> complete(static_cast<std::size_t>(layout.Strips()), true);
    for (const ChartPatch& patch : layout.Patches()) {
        if (!patch.spacer && measured.count(patch.id) == 0) {
            complete[patch.strip] = false;
        }
    }
    return complete;
}

std::vector<bool> MeasurementFile::CompleteStrips(const ChartSheets& chart,
                                                  const ChartMeasurements& measured) {
    std::vector<bool> complete;
    for (const ChartLayout& sheet : chart.Sheets()) {
        const std::vector<bool> strips = CompleteStrips(sheet, measured);
        // Appending sheet by sheet gives the numbering of ChartStrips, so an index here is a strip
        // number there.
        complete.insert(complete.end(), strips.begin(), strips.end());
    }
    return complete;
}

void MeasurementFile::Write(const std::string& path, const ChartLayout& layout,
                            const MeasurementConditions& conditions,
                            const ChartMeasurements& measured) {
    // One sheet is wrapped as a chart of one, so both forms are written by the same code.
    Write(path, ChartSheets(layout), conditions, measured);
}

void MeasurementFile::Write(const std::string& path, const ChartSheets& chart,
                            const MeasurementConditions& conditions,
                            const ChartMeasurements& measured) {
    const ChartStrips names{chart};
    It8Document document(SheetType);
    document.SetKeyword("DESCRIPTOR", conditions.layout.empty()
                                          ? std::string("Chart read on the table")
                                          : "Chart " + conditions.layout + " read on the table");
    document.SetKeyword("ORIGINATOR", "q5t read-chart");
    document.SetKeyword("CREATED", FormatIsoTime(std::time(nullptr)));
    document.SetKeyword("DEVICE_CLASS", "OUTPUT");
    document.SetKeyword("COLOR_REP", chart.Space().colorRep + "_XYZ");
    if (!conditions.layout.empty()) {
        document.SetKeyword("LAYOUT", conditions.layout);
    }
    if (!chart.Target().empty()) {
        document.SetKeyword("TARGET", chart.Target());
    }
    // What profilers take from the target (the ink limit above all), as it gives them.
    for (const auto& [keyword, value] : chart.TargetKeywordValues()) {
        document.SetKeyword(keyword, value);
    }
    // Whole strips decide what the keywords say. The table further down goes by patch instead, so
    // readings of a strip read only in part are still saved.
    const std::vector<bool> complete = CompleteStrips(chart, measured);
    const int read = static_cast<int>(std::count(complete.begin(), complete.end(), true));
    const int strips = names.Count();
    if (chart.Count() > 1) {
        // Which sheets the file holds, whole and in part.
        int whole = 0;
        std::string bySheet;
        for (int number = 1; number <= chart.Count(); ++number) {
            const int first = names.First(number);
            const std::vector<bool> part(complete.begin() + first,
                                         complete.begin() + first + chart.Sheet(number).Strips());
            const auto held = std::count(part.begin(), part.end(), true);
            whole += held == static_cast<long>(part.size()) ? 1 : 0;
            if (held > 0) {
                bySheet += (bySheet.empty() ? "" : "; ") + std::to_string(number) + ": " +
                           ChartLayout::StripNames(part);
            }
        }
        document.SetKeyword("SHEETS", std::to_string(chart.Count()));
        document.SetKeyword("SHEETS_READ",
                            std::to_string(whole) + " of " + std::to_string(chart.Count()));
        if (!bySheet.empty()) {
            document.SetKeyword("STRIPS_BY_SHEET", bySheet);
        }
    }
    document.SetKeyword("STRIPS_READ", std::to_string(read) + " of " + std::to_string(strips));
    if (read < strips) {
        std::vector<bool> missing(complete.size());
        for (std::size_t strip = 0; strip < complete.size(); ++strip) {
            missing[strip] = !complete[strip];
        }
        document.SetKeyword("INCOMPLETE", "yes");
        document.SetKeyword("STRIPS_MISSING", names.Names(missing));
    }
    document.SetKeyword("MEASUREMENT_SOURCE", "Illumination=D50 ObserverAngle=2");
    document.SetKeyword("ILLUMINANT", "D50");
    document.SetKeyword("OBSERVER", "2 degrees (CIE 1931)");
    if (!conditions.instrumentSerial.empty()) {
        document.SetKeyword("INSTRUMENTATION", conditions.Instrumentation());
        document.SetKeyword("INSTRUMENT_SERIAL", conditions.instrumentSerial);
        document.SetKeyword("TABLE_SERIAL", conditions.tableSerial);
    }
    const std::string byStrip = InstrumentationByStrip(names, conditions, complete);
    if (!byStrip.empty()) {
        document.SetKeyword(ByStrip, byStrip);
    }
    document.SetKeyword("CALIBRATED", conditions.calibrated ? "yes" : "no");
    if (conditions.calibrated) {
        document.SetKeyword("CALIBRATION_TIME", conditions.calibrationTime);
    }
    // Written as soon as one whole strip has an entry, even when all share the same one, unlike
    // the instruments, which are listed by strip only when they differ.
    const std::string calibrationByStrip = StripRuns(names, conditions.stripCalibration, complete);
    if (!calibrationByStrip.empty()) {
        document.SetKeyword(CalibrationByStrip, calibrationByStrip);
    }
    // A strip marked as read again but not whole in these readings loses its mark.
    const std::vector<bool> again = KeptOf(conditions.stripReadAgain, complete);
    if (std::count(again.begin(), again.end(), true) > 0) {
        document.SetKeyword(ReadAgainKeyword, names.Names(again));
    }
    // A strip counts as read by geometry when it has a spread text. Both keywords are made from
    // this one vector, so they name the same strips, which Read insists on.
    std::vector<bool> geometry(complete.size(), false);
    for (std::size_t strip = 0; strip < conditions.stripGeometry.size() && strip < geometry.size();
         ++strip) {
        geometry[strip] = !conditions.stripGeometry[strip].empty();
    }
    geometry = KeptOf(geometry, complete);
    if (std::count(geometry.begin(), geometry.end(), true) > 0) {
        document.SetKeyword(ByGeometryKeyword, names.Names(geometry));
        document.SetKeyword(GeometrySpreadKeyword,
                            StripRuns(names, conditions.stripGeometry, geometry));
    }
    if (!conditions.whiteBaseTime.empty()) {
        document.SetKeyword("WHITE_BASE_TRANSFER_TIME", conditions.whiteBaseTime);
    }
    document.SetKeyword("SPECTRAL_BANDS", std::to_string(SpectralBands));
    // The end is the last band itself, so it lies one step fewer than there are bands above the
    // start.
    document.SetKeyword("SPECTRAL_START_NM", FormatFixed(FirstWavelength, 6));
    document.SetKeyword("SPECTRAL_END_NM",
                        FormatFixed(FirstWavelength + (SpectralBands - 1) * WavelengthStep, 6));
    // The spectra are in per cent: 100 is a perfect reflector.
    document.SetKeyword("SPECTRAL_NORM", FormatFixed(100.0, 6));

    // The order here is the order in which the values are set below; a field added in one place
    // must be added at the same point in the other.
    std::vector<std::string> fields = {"SAMPLE_ID", "SAMPLE_LOC"};
    fields.insert(fields.end(), chart.Space().fields.begin(), chart.Space().fields.end());
    fields.insert(fields.end(), std::begin(XyzFields), std::end(XyzFields));
    fields.insert(fields.end(), std::begin(LabFields), std::end(LabFields));
    for (int band = 0; band < SpectralBands; ++band) {
        fields.push_back(SpectralField(band));
    }
    // In the target's order, whatever sheet each patch lies on.
    std::vector<ChartSheets::Where> sets;
    // The sets are gathered before the table is made because SetTable needs their number. Patches
    // without a reading get no row.
    for (const ChartSheets::Where& where : chart.TargetOrder()) {
        if (measured.count(chart.Patch(where).id) != 0) {
            sets.push_back(where);
        }
    }
    document.SetTable(fields, static_cast<int>(sets.size()));
    for (std::size_t set = 0; set < sets.size(); ++set) {
        const ChartPatch& patch = chart.Patch(sets[set]);
        const PatchMeasurement& measurement = measured.at(patch.id);
        const int row = static_cast<int>(set);
        // Runs through the columns in the order of `fields`, each SetValue taking the next one.
        int field = 0;
        // Profilers take these as text only in quotes.
        document.SetValue(row, field++, Quoted(patch.id));
        document.SetValue(row, field++, Quoted(names.Location(sets[set])));
        // Rounding to five places moves a value by at most 0.000005, well within the 1e-4 by which
        // Read lets device values differ.
        for (double value : patch.device) {
            document.SetValue(row, field++, FormatFixed(value, 5));
        }
        for (double value : measurement.xyz) {
            document.SetValue(row, field++, FormatFixed(value, 4));
        }
        for (double value : measurement.lab) {
            document.SetValue(row, field++, FormatFixed(value, 4));
        }
        for (double value : measurement.spectrum) {
            // Spectra are held as fractions and filed in per cent: 0.5 is written as 50.0000, and
            // Read divides by 100 again.
            document.SetValue(row, field++, FormatFixed(value * 100.0, 4));
        }
    }
    document.Save(path);
}

ChartMeasurements MeasurementFile::Read(const std::string& path, const ChartLayout& layout,
                                        MeasurementConditions& conditions) {
    return Read(path, ChartSheets(layout), conditions);
}

ChartMeasurements MeasurementFile::Read(const std::string& path, const ChartSheets& chart,
                                        MeasurementConditions& conditions) {
    const ChartStrips names{chart};
    const It8Document document = It8Document::Load(path);
    // Always throws, so the code after each check can rely on what was checked.
    const auto refuse = [&path](const std::string& why) {
        throw ChartError(ChartError::Kind::BadFile, "'" + path + "' " + why);
    };
    if (document.SheetType() != SheetType) {
        refuse("is not a measurement file of q5t read-chart (its CGATS type is '" +
               document.SheetType() + "')");
    }
    // Only the word "yes" counts as calibrated; a missing keyword means no. Read sets this, the
    // calibration time and the four per-strip vectors, and leaves the caller's layout name,
    // serials and white base time alone. If it throws part way, some of these may already have
    // changed.
    conditions.calibrated = document.Keyword("CALIBRATED").value_or("no") == "yes";
    conditions.calibrationTime = document.Keyword("CALIBRATION_TIME").value_or("");
    const int idField = document.FieldIndex("SAMPLE_ID");
    const int locationField = document.FieldIndex("SAMPLE_LOC");
    int labFields[3], xyzFields[3];
    for (int i = 0; i < 3; ++i) {
        labFields[i] = document.FieldIndex(LabFields[i]);
        xyzFields[i] = document.FieldIndex(XyzFields[i]);
    }
    int spectralFields[SpectralBands];
    for (int band = 0; band < SpectralBands; ++band) {
        spectralFields[band] = document.FieldIndex(SpectralField(band));
    }
    // A negative index means the column is missing. Device and spectral columns are checked set by
    // set further down.
    if (idField < 0 || locationField < 0 || *std::min_element(labFields, labFields + 3) < 0 ||
        *std::min_element(xyzFields, xyzFields + 3) < 0) {
        refuse("lacks SAMPLE_ID, SAMPLE_LOC, XYZ_X/Y/Z or LAB_L/A/B");
    }
    std::vector<int> deviceFields;
    for (const std::string& name : chart.Space().fields) {
        deviceFields.push_back(document.FieldIndex(name));
    }

    ChartMeasurements measured;
    for (int set = 0; set < document.SetCount(); ++set) {
        const std::string id = document.Value(set, idField);
        const std::optional<ChartSheets::Where> found = chart.Find(id);
        const std::string location = document.Value(set, locationField);
        // `found` must be tested before it is used. A spacer is refused like an unknown patch,
        // since spacers carry no reading.
        if (!found || chart.Patch(*found).spacer) {
            refuse("was not read from this layout: the layout has no patch " + id);
        }
        const ChartPatch& patch = chart.Patch(*found);
        // The id alone would not tell two layouts of the same target apart; the place on the sheet
        // does.
        if (location != names.Location(*found)) {
            refuse("was not read from this layout: patch " + id + " lies at " + location +
                   " there and at " + names.Location(*found) + " in the layout");
        }
        for (std::size_t c = 0; c < deviceFields.size(); ++c) {
            // A missing column is refused before its index is used. The tolerance takes up the
            // rounding in the file: 0.50000 against 0.50004 passes, against 0.5002 it does not.
            if (deviceFields[c] < 0 ||
                std::fabs(document.Number(set, deviceFields[c]) - patch.device[c]) > 1e-4) {
                refuse("was not read from this layout: the device values of patch " + id +
                       " differ");
            }
        }
        // A value no reading can have would go back into the file with every strip resumed.
        const auto number = [&](int field, const std::string& name) {
            const double value = document.Number(set, field);
            // The value is judged as it stands in the file, so a spectral value is still in per
            // cent here and is divided only after it has passed.
            if (!Plausible(name, value)) {
                refuse("holds " + name + " " + document.Value(set, field) + " for patch " + id +
                       ", which no reading gives");
            }
            return value;
        };
        PatchMeasurement measurement;
        for (int i = 0; i < 3; ++i) {
            measurement.lab[i] = number(labFields[i], LabFields[i]);
            measurement.xyz[i] = number(xyzFields[i], XyzFields[i]);
        }
        for (int band = 0; band < SpectralBands; ++band) {
            if (spectralFields[band] < 0) {
                refuse("lacks " + SpectralField(band));
            }
            measurement.spectrum[band] = number(spectralFields[band], SpectralField(band)) / 100.0;
        }
        // emplace leaves an existing entry as it is and reports false, which shows up a patch
        // listed twice.
        if (!measured.emplace(id, measurement).second) {
            refuse("holds patch " + id + " twice");
        }
    }

    // What each strip was read with: by strip where the file says so, else the file's one
    // instrument and table for every strip it holds.
    conditions.stripInstrumentation.assign(static_cast<std::size_t>(names.Count()), "");
    if (const std::optional<std::string> byStrip = document.Keyword(ByStrip)) {
        if (!ParseByStrip(names, *byStrip, conditions.stripInstrumentation)) {
            refuse(std::string("has an ") + ByStrip +
                   " that is not of the form 'A-B: instrument "
                   "S on table T; C: ...': '" +
                   *byStrip + "'");
        }
    } else {
        // A local object used only for its Instrumentation(), so the text has the very wording
        // Write would give it and compares equal when the file is written again. The caller's own
        // serials stay untouched.
        MeasurementConditions file;
        file.instrumentSerial = document.Keyword("INSTRUMENT_SERIAL").value_or("");
        file.tableSerial = document.Keyword("TABLE_SERIAL").value_or("");
        const std::vector<bool> complete = CompleteStrips(chart, measured);
        for (std::size_t strip = 0; strip < complete.size(); ++strip) {
            // A strip in part gets no instrument; its entry stays empty, as for one not read.
            if (complete[strip]) {
                conditions.stripInstrumentation[strip] = file.Instrumentation();
            }
        }
    }

    // Which calibration read each strip: by strip where the file says so, else the file's
    // one calibration (or none) for every strip it holds; unknown after several.
    conditions.stripCalibration.assign(static_cast<std::size_t>(names.Count()), "");
    if (const std::optional<std::string> byStrip = document.Keyword(CalibrationByStrip)) {
        if (!ParseByStrip(names, *byStrip, conditions.stripCalibration)) {
            refuse(std::string("has a ") + CalibrationByStrip +
                   " that is not of the form 'A-B: TIME; C: ...': '" + *byStrip + "'");
        }
    } else if (!conditions.calibrated ||
               conditions.calibrationTime.find(',') == std::string::npos) {
        // Reached when the file is not calibrated or its time holds no comma. A comma means
        // several calibrations, and without the by-strip keyword nothing tells which strip had
        // which, so the entries then stay empty.
        const std::string calibration =
            conditions.calibrated ? conditions.calibrationTime : NotCalibrated;
        const std::vector<bool> complete = CompleteStrips(chart, measured);
        for (std::size_t strip = 0; strip < complete.size(); ++strip) {
            if (complete[strip]) {
                conditions.stripCalibration[strip] = calibration;
            }
        }
    }

    // How the strips were read: again, by geometry with their spreads.
    const std::vector<bool> complete = CompleteStrips(chart, measured);
    // All three vectors get the chart's strip count here, since the parsers below mark and fill
    // them by index.
    conditions.stripReadAgain.assign(complete.size(), false);
    conditions.stripGeometry.assign(complete.size(), "");
    std::vector<bool> geometry(complete.size(), false);
    const std::optional<std::string> again = document.Keyword(ReadAgainKeyword);
    const std::optional<std::string> byGeometry = document.Keyword(ByGeometryKeyword);
    const std::optional<std::string> spread = document.Keyword(GeometrySpreadKeyword);
    if (again && !ParseStripNames(names, *again, conditions.stripReadAgain)) {
        refuse(std::string("has a ") + ReadAgainKeyword + " that is not of the form 'A-B, D': '" +
               *again + "'");
    }
    if (byGeometry && !ParseStripNames(names, *byGeometry, geometry)) {
        refuse(std::string("has a ") + ByGeometryKeyword + " that is not of the form 'A-B, D': '" +
               *byGeometry + "'");
    }
    if (spread && !ParseByStrip(names, *spread, conditions.stripGeometry)) {
        refuse(std::string("has a ") + GeometrySpreadKeyword +
               " that is not of the form 'A-B: MEAN LARGEST; D: ...': '" + *spread + "'");
    }
    for (std::size_t strip = 0; strip < complete.size(); ++strip) {
        // True when a strip is marked without a spread or has a spread without a mark. With "A-B"
        // in one keyword and only "A: ..." in the other, strip B is refused; so is a file with
        // just one of the two keywords.
        if (geometry[strip] != !conditions.stripGeometry[strip].empty()) {
            refuse(std::string("names other strips in ") + ByGeometryKeyword + " than in " +
                   GeometrySpreadKeyword + ": '" + byGeometry.value_or("") + "', '" +
                   spread.value_or("") + "'");
        }
    }
    // A strip the file names as read again is kept only when all its patches were found in the
    // table.
    conditions.stripReadAgain = KeptOf(conditions.stripReadAgain, complete);
    return measured;
}

} // namespace Varneth::Charts
