// SPDX-License-Identifier: MIT
// Reading a laid-out chart, the parts that need no table: the placement from three taught
// points, the strip check and the measurement file.
#include "ChartFixtures.h"
#include "Charts/ChartError.h"
#include "Charts/Files/It8Document.h"
#include "Charts/Files/LayoutFile.h"
#include "Charts/Files/MeasurementFile.h"
#include "Charts/Files/TargetFile.h"
#include "Charts/Model/ChartPlacement.h"
#include "Charts/Planning/ChartPlanner.h"
#include "Charts/Reading/StripCheck.h"
#include "Subprocess.h"

#include <cmath>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <regex>

using namespace Varneth::Charts;

namespace {

// Checks reading a laid-out chart by working against small known layouts: points are taught,
// strips compared and measurement files written to a temporary folder, searched as text and read
// back. Laid is an independent model of a sheet on the table, so what ChartPlacement computes from
// three taught points can be compared with a known answer. The file tests share one path:
// measurements and conditions go through MeasurementFile::Write, the text is matched line by line,
// and Read must then give the same values back. Refusals are provoked by changing one thing in
// otherwise good input, and both the ChartError kind and part of its message are checked, since
// the message must tell the user what is wrong.
constexpr double Pi = 3.14159265358979323846;

// A sheet laid on the table: turned by `degrees`, its lengths scaled along and across the
// strips, its origin at (x, y).
struct Laid {
    // The tests fill these by position, so their order matters: {250, 80, -3.5, 1.01, 0.99} is an
    // origin at (250, 80), a turn of -3.5 degrees and scales of 1.01 along and 0.99 across.
    double x, y, degrees, along, across;

    // Scales in the chart's own axes first, then turns, then shifts. With unequal scales another
    // order would skew the sheet instead of stretching it. For {40, 300, 90, 1, 1} the chart point
    // (40, 15) gives u = 40, v = 15 and lands at (40 - 15, 300 + 40) = (25, 340).
    Point ToTable(const ChartPoint& p) const {
        const double c = std::cos(degrees * Pi / 180.0), s = std::sin(degrees * Pi / 180.0);
        const double u = p.x * along, v = p.y * across;
        return Point{x + c * u - s * v, y + s * u + c * v};
    }
};

// Gives the table points in the order of TeachingPatches, which for SmallLayout is A1, A3, C1. The
// tests overwrite single entries by index, so index 1 must stay the far end of strip A and index 2
// the patch on the last strip.
std::array<Point, 3> TaughtPoints(const ChartLayout& layout, const Laid& laid) {
    std::array<Point, 3> taught{};
    const auto patches = layout.TeachingPatches();
    for (int i = 0; i < 3; ++i) {
        taught[i] = laid.ToTable(layout.Centre(*patches[i]));
    }
    return taught;
}

// Strips A and C of SmallLayout measured, B not.
ChartMeasurements StripsAAndC() {
    ChartMeasurements measured;
    // Strip C holds patches 1 and 2, strip A holds 6 and 7. The third place of strip A is a
    // spacer, which needs no measurement for the strip to count as whole.
    for (const char* id : {"1", "2", "6", "7"}) {
        measured[id] = PatchMeasurement{};
    }
    return measured;
}

} // namespace

// The placement gets only the three taught points, yet each patch of the layout must land where
// the model puts it. Comparing origin, rotation and both scales as well catches a placement that
// maps the points correctly but reports its parts wrongly.
TEST(ChartPlacementTest, FollowsTheSheetHoweverItLies) {
    const ChartLayout layout = SmallLayout();
    // The scales differ from 1 by at most 2 per cent, which keeps them inside the 3 per cent that
    // FromTaught tolerates. Unequal scales along and across show that the two are found
    // separately.
    const Laid cases[] = {{0, 0, 0, 1, 1},
                          {102.5, 37.25, 1.0, 1, 1},
                          {250, 80, -3.5, 1.01, 0.99},
                          {40, 300, 90, 1, 1},
                          {300, 300, 180, 0.98, 1.02}};
    for (const Laid& laid : cases) {
        SCOPED_TRACE(std::to_string(laid.degrees) + " degrees");
        const ChartPlacement placement =
            ChartPlacement::FromTaught(layout, TaughtPoints(layout, laid));
        for (const ChartPatch& patch : layout.Patches()) {
            const Point expected = laid.ToTable(layout.Centre(patch));
            const Point got = placement.ToTable(layout.Centre(patch));
            EXPECT_NEAR(got.x, expected.x, 1e-9) << patch.Location();
            EXPECT_NEAR(got.y, expected.y, 1e-9) << patch.Location();
        }
        EXPECT_NEAR(placement.Origin().x, laid.x, 1e-9);
        EXPECT_NEAR(placement.Origin().y, laid.y, 1e-9);
        // Angles are compared modulo a full turn: for the sheet at 180 degrees an answer of -180
        // is just as right, and the remainder of -360 by 360 is 0.
        EXPECT_NEAR(std::remainder(placement.RotationDegrees() - laid.degrees, 360.0), 0.0, 1e-9);
        EXPECT_NEAR(placement.ScaleAlong(), laid.along, 1e-9);
        EXPECT_NEAR(placement.ScaleAcross(), laid.across, 1e-9);
    }
}

// A wrongly taught patch shows in the distances between the taught points, which are compared with
// those of the layout. The refusal must give each distance that is off, so that the user can tell
// which patch was mistaken.
TEST(ChartPlacementTest, RefusesPointsThatDoNotFitTheLayoutNamingThePatches) {
    const ChartLayout layout = SmallLayout(); // A1 (20, 15), A3 (40, 15), C1 (20, 38)
    const Laid laid{100, 100, 2.0, 1, 1};
    std::array<Point, 3> taught = TaughtPoints(layout, laid);
    // Within a few per cent: a sheet printed a little scaled.
    std::array<Point, 3> scaled = TaughtPoints(layout, Laid{100, 100, 2.0, 1.02, 1.02});
    EXPECT_NO_THROW(ChartPlacement::FromTaught(layout, scaled));

    // C1 taught one strip too high, at B1: 11.5 mm from A1 where the layout has 23.
    std::array<Point, 3> wrong = taught;
    // Strip 1, position 0 is B1. The distance from A3 becomes the root of 20² + 11.5², about 23.1,
    // where the chart has the root of 20² + 23², about 30.5. A1 to A3 is untouched, so the message
    // leaves that pair out.
    wrong[2] = laid.ToTable(layout.Centre(1, 0));
    try {
        ChartPlacement::FromTaught(layout, wrong);
        FAIL() << "taken";
    } catch (const ChartError& error) {
        EXPECT_EQ(error.GetKind(), ChartError::Kind::Placement);
        EXPECT_EQ(std::string(error.what()),
                  "the taught patches do not fit the layout: from A1 to C1 is 11.5 mm on the "
                  "table but 23.0 mm on the chart; from A3 to C1 is 23.1 mm on the table but "
                  "30.5 mm on the chart (more than 3 % off: a wrong patch taught?); teach A1, "
                  "A3, C1 again");
    }
}

// Distances alone can't reveal a mirrored sheet, so FromTaught must also look at which side of the
// line from A1 to A3 the point C1 lies.
TEST(ChartPlacementTest, RefusesASheetLaidMirroredWithTheReason) {
    const ChartLayout layout = SmallLayout(); // A1 (20, 15), A3 (40, 15), C1 (20, 38)
    const Laid laid{100, 100, 2.0, 1, 1};
    const std::array<Point, 3> taught = TaughtPoints(layout, laid);
    // Face down: every distance as on the chart, C1 on the other side of strip A.
    std::array<Point, 3> mirrored = taught;
    // Reflecting C1 through A1 equals mirroring it in the line of strip A, because A1 to C1 is at
    // right angles to A1 to A3. In chart terms C1 moves from (20, 38) to (20, -8), still 23 from
    // A1 and about 30.5 from A3, so the distance check passes.
    mirrored[2] = Point{2 * taught[0].x - taught[2].x, 2 * taught[0].y - taught[2].y};
    // Face down the other way: A3 on the other side of A1.
    std::array<Point, 3> turned = taught;
    // In chart terms A3 moves from (40, 15) to (0, 15). The three distances again stay the same
    // while the turning sense of the points flips, so the same message is expected.
    turned[1] = Point{2 * taught[0].x - taught[1].x, 2 * taught[0].y - taught[1].y};
    for (const auto& points : {mirrored, turned}) {
        try {
            ChartPlacement::FromTaught(layout, points);
            // ADD_FAILURE lets the loop go on to the second set of points, where FAIL would leave
            // the test at once.
            ADD_FAILURE() << "taken";
        } catch (const ChartError& error) {
            EXPECT_EQ(error.GetKind(), ChartError::Kind::Placement);
            EXPECT_NE(std::string(error.what())
                          .find("the taught patches lie mirrored: C1 is on "
                                "the other side of the line from A1 to A3"),
                      std::string::npos)
                << error.what();
        }
    }
}

TEST(StripCheckTest, WarnsOfAStripFarOffOrReadShifted) {
    const ChartLayout layout = SmallLayout();
    const std::vector<const ChartPatch*> strip = layout.Strip(1); // ids 5, 4, 3
    // Expected colours are found by patch id, while the measured ones below are given by position
    // along the strip. The first measured colour is therefore compared with patch 5, not with
    // patch 3.
    const std::map<std::string, Colour> expected = {
        {"5", {30, 0, 0}}, {"4", {60, 20, 0}}, {"3", {80, -20, 30}}};
    const StripCheck check(expected, 10.0);
    struct Case {
        const char* what;
        std::vector<Colour> measured;
        const char* warning; // a part of it; null for none
    };
    // In the shifted case the first two colours are exactly those expected of patches 4 and 3, one
    // place early, and the last matches none of the three. That strip is also far off on average,
    // so the check must recognise the shift to give the more useful warning.
    const Case cases[] = {
        {"as expected", {{30.5, 0, 0}, {60, 20.5, 0}, {80, -20, 29.5}}, nullptr},
        {"a little off", {{33, 1, 0}, {57, 20, 2}, {82, -20, 28}}, nullptr},
        {"far off", {{50, 40, 40}, {90, 0, 0}, {30, 30, -30}}, "(limit 10.0)"},
        {"shifted by one", {{60, 20, 0}, {80, -20, 30}, {95, 0, 2}}, "shifted by one patch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<std::string> warning = check.Check(strip, c.measured);
        // Stops the test here on a mismatch, because the lines below dereference the warning. An
        // unexpected warning is printed with the failure.
        ASSERT_EQ(warning.has_value(), c.warning != nullptr) << warning.value_or("");
        if (c.warning) {
            EXPECT_NE(warning->find(c.warning), std::string::npos) << *warning;
            // Searching backwards from position 0 can match only at the very start, so this tests
            // that the warning opens with the mean difference, for a shifted strip as for one far
            // off.
            EXPECT_EQ(warning->rfind("mean dE00 ", 0), 0u) << *warning;
        }
    }
    // Nothing to compare with: never a warning.
    EXPECT_FALSE(StripCheck({}, 10.0).Check(strip, cases[2].measured));
}

// Follows one set of measurements through the whole file format: header lines, field order, row
// order, units and rounding, then back through Read. The patches are put in strip by strip, C
// before A, while the rows must come out in the target's order 1, 2, 6, 7.
TEST(MeasurementFileTest, WritesWhatProfilersReadInTheTargetsOrder) {
    TemporaryFolder folder;
    const ChartLayout layout = SmallLayout();
    ChartMeasurements measured;
    // Strips C and A, in that order (ids 2, 1 and 7, 6; A1 is a spacer).
    for (const char* id : {"2", "1", "7", "6"}) {
        PatchMeasurement m;
        const double n = std::stod(id);
        // Patch 1 gets a tiny negative a* that rounds to zero when written, to provoke a "-0.0000"
        // in the file. The others get {10n, n, -n}, so patch 2 has Lab 20, 2, -2, which is checked
        // further down.
        m.lab = {10.0 * n, id[0] == '1' ? -0.00001 : n, -n};
        m.xyz = XyzFromLab(m.lab);
        for (int band = 0; band < SpectralBands; ++band) {
            // Spectra are held as fractions and written in per cent. Band 0 of patch 2 is 0.02 and
            // must appear as 2.0; band 0 of patch 1 is a negative value small enough to vanish in
            // rounding.
            m.spectrum[band] = band == 0 && id[0] == '1' ? -1e-7 : 0.01 * n + 0.001 * band;
        }
        measured[id] = m;
    }
    MeasurementConditions conditions;
    conditions.layout = "small.cgats";
    conditions.instrumentSerial = "1234567";
    conditions.tableSerial = "42";
    conditions.calibrated = true;
    conditions.calibrationTime = "2026-12-31T11:00:00Z";
    conditions.whiteBaseTime = "2026-11-20T10:15:00Z";
    const std::string path = folder.File("small.ti3");
    MeasurementFile::Write(path, layout, conditions, measured);

    const std::string text = ReadText(path);
    EXPECT_EQ(text.rfind("CTI3", 0), 0u) << text;
    for (const char* line :
         {"DEVICE_CLASS\t\"OUTPUT\"", "COLOR_REP\t\"RGB_XYZ\"", "SPECTRAL_BANDS\t\"36\"",
          "INSTRUMENT_SERIAL\t\"1234567\"", "CALIBRATION_TIME\t\"2026-12-31T11:00:00Z\"",
          "WHITE_BASE_TRANSFER_TIME\t\"2026-11-20T10:15:00Z\"", "STRIPS_READ\t\"2 of 3\""}) {
        // The line breaks on both sides demand a whole line. A bare search would also accept the
        // text inside a longer line, or a value followed by something else.
        EXPECT_NE(text.find(std::string("\n") + line + "\n"), std::string::npos) << line;
    }
    // Finds a negative zero standing as a value of its own, such as "-0.0000" between two tabs.
    // Small negative values that round to zero must lose their sign.
    EXPECT_FALSE(std::regex_search(text, std::regex("\\s-0\\.0+\\s"))) << text;
    EXPECT_EQ(text.find("spacer"), std::string::npos) << text;

    // What a profiler sees: the target's order, its locations and device values.
    const It8Document document = It8Document::Load(path);
    const std::vector<std::string> fields = document.Fields();
    // The first 11 fields are the id, the location, three device values, three XYZ and three Lab
    // values. The spectral bands follow, so column 11, counted from 0, is the first band.
    const std::vector<std::string> head(fields.begin(), fields.begin() + 11);
    EXPECT_EQ(head,
              (std::vector<std::string>{"SAMPLE_ID", "SAMPLE_LOC", "RGB_R", "RGB_G", "RGB_B",
                                        "XYZ_X", "XYZ_Y", "XYZ_Z", "LAB_L", "LAB_A", "LAB_B"}));
    EXPECT_EQ(fields.size(), 11u + SpectralBands);
    EXPECT_EQ(fields.back(), "SPEC_730");
    // The rows are indexed below, so a wrong count must end the test here. Four rows also means
    // that neither the spacer nor the unread strip B got a row.
    ASSERT_EQ(document.SetCount(), 4);
    const char* const order[4][2] = {{"1", "C2"}, {"2", "C1"}, {"6", "A3"}, {"7", "A2"}};
    for (int set = 0; set < 4; ++set) {
        EXPECT_EQ(document.Value(set, 0), order[set][0]);
        EXPECT_EQ(document.Value(set, 1), order[set][1]);
        // Turns a location into indices counted from 0: "C2" gives strip 2 and position 1. This
        // form suits only one letter and one digit, which is enough for the small layout.
        const ChartPatch& patch = layout.At(order[set][1][0] - 'A', order[set][1][1] - '1');
        EXPECT_DOUBLE_EQ(document.Number(set, 2), patch.device[0]);
    }
    // XYZ of the same colour (to its rounding), the perfect white's Y at 100; spectra in
    // per cent.
    const Colour xyz{document.Number(1, 5), document.Number(1, 6), document.Number(1, 7)};
    const Colour lab = LabFromXyz(xyz);
    EXPECT_NEAR(lab[0], 20.0, 2e-3);
    EXPECT_NEAR(lab[1], 2.0, 2e-3);
    EXPECT_NEAR(lab[2], -2.0, 2e-3);
    EXPECT_NEAR(document.Number(1, 11), 2.0, 1e-9);

    // Read back to resume: the same measurements and which strips are whole.
    MeasurementConditions again;
    const ChartMeasurements read = MeasurementFile::Read(path, layout, again);
    // Has to hold before the loop, since at() throws for a patch that Read did not return.
    ASSERT_EQ(read.size(), measured.size());
    for (const auto& [id, m] : measured) {
        SCOPED_TRACE(id);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(read.at(id).lab[i], m.lab[i], 1e-4);
            EXPECT_NEAR(read.at(id).xyz[i], m.xyz[i], 1e-4);
        }
        // Shows that Read undoes the scaling to per cent: band 20 of patch 2 is 0.02 + 0.020 =
        // 0.04 as a fraction, 4.0 in the file and 0.04 again here.
        EXPECT_NEAR(read.at(id).spectrum[20], m.spectrum[20], 1e-6);
    }
    EXPECT_TRUE(again.calibrated);
    EXPECT_EQ(again.calibrationTime, "2026-12-31T11:00:00Z");
    // Strip A counts as whole although its spacer has no measurement; strip B has no reading at
    // all.
    EXPECT_EQ(MeasurementFile::CompleteStrips(layout, read),
              (std::vector<bool>{true, false, true}));
}

TEST(MeasurementFileTest, SaysWhatReadEachStripWhenMoreThanOneInstrumentDid) {
    TemporaryFolder folder;
    const ChartLayout layout = SmallLayout(); // strips A (6, 7), B (3, 4, 5), C (1, 2)
    ChartMeasurements measured;
    for (const char* id : {"1", "2", "3", "4", "5", "6", "7"}) {
        measured[id] = PatchMeasurement{};
    }
    MeasurementConditions conditions;
    conditions.instrumentSerial = "300";
    conditions.tableSerial = "42";
    const std::string one = folder.File("one.ti3");
    MeasurementFile::Write(one, layout, conditions, measured);
    // With one instrument the serial numbers in the header say everything, so the keyword is left
    // out. Read then fills the list from those serials, one entry for each of the three strips.
    EXPECT_EQ(ReadText(one).find("INSTRUMENTATION_BY_STRIP"), std::string::npos);
    MeasurementConditions read;
    MeasurementFile::Read(one, layout, read);
    EXPECT_EQ(read.stripInstrumentation, std::vector<std::string>(3, "instrument 300 on table 42"));

    // Strips A and B share an instrument and are neighbours, so the file joins them into the range
    // "A-B". Read must spread the range out again into one entry per strip.
    conditions.stripInstrumentation = {"instrument 100 on table 42", "instrument 100 on table 42",
                                       "instrument 300 on table 42"};
    const std::string mixed = folder.File("mixed.ti3");
    MeasurementFile::Write(mixed, layout, conditions, measured);
    EXPECT_NE(ReadText(mixed).find("\nINSTRUMENTATION_BY_STRIP\t\"A-B: instrument 100 on table "
                                   "42; C: instrument 300 on table 42\"\n"),
              std::string::npos)
        << ReadText(mixed);
    // The same conditions object still holds three entries for instrument 300 from the first read,
    // so equality here shows that Read replaces the old list.
    MeasurementFile::Read(mixed, layout, read);
    EXPECT_EQ(read.stripInstrumentation, conditions.stripInstrumentation);

    const std::string broken = folder.File("broken.ti3");
    // The layout ends at strip C, so a range up to Q can't be resolved. The temporary stream is
    // closed at the end of this statement, which puts the text on disk before Read opens the file.
    std::ofstream(broken) << std::regex_replace(ReadText(mixed), std::regex("A-B: "), "A-Q: ");
    try {
        MeasurementFile::Read(broken, layout, read);
        FAIL() << "read";
    } catch (const ChartError& error) {
        EXPECT_EQ(error.GetKind(), ChartError::Kind::BadFile);
        EXPECT_NE(std::string(error.what()).find("INSTRUMENTATION_BY_STRIP that is not"),
                  std::string::npos)
            << error.what();
    }
}

// The target's keywords that profilers read (the ink limit above all) go from the target
// through the layout file into the measurement file as the target gives them; the target
// generator's own description and the layout's geometry do not.
TEST(MeasurementFileTest, CarriesTheTargetsKeywordsForProfilers) {
    TemporaryFolder folder;
    const std::string target = folder.File("target.ti1");
    // STRIP_PATCHES is set to an unlikely 99 so that a value leaking from the target into the
    // layout or the measurement file can be told from a planned one.
    std::ofstream(target) << "CTI1\n"
                             "DESCRIPTOR \"A target generator's target\"\n"
                             "ORIGINATOR \"some targen\"\n"
                             "APPROX_WHITE_POINT \"96.420000 100.000000 82.490000\"\n"
                             "COLOR_REP \"CMYK\"\n"
                             "TOTAL_INK_LIMIT \"280.0\"\n"
                             "WHITE_COLOR_PATCHES \"2\"\n"
                             "BLACK_COLOR_PATCHES \"1\"\n"
                             "SINGLE_DIM_STEPS \"3\"\n"
                             "STRIP_PATCHES \"99\"\n"
                             "NUMBER_OF_FIELDS 5\n"
                             "BEGIN_DATA_FORMAT\n"
                             "SAMPLE_ID CMYK_C CMYK_M CMYK_Y CMYK_K\n"
                             "END_DATA_FORMAT\n"
                             "NUMBER_OF_SETS 6\n"
                             "BEGIN_DATA\n"
                             "1 0 0 0 0\n2 0 0 0 0\n3 0 0 0 100\n4 100 0 0 0\n5 0 100 0 0\n"
                             "6 0 0 100 0\n"
                             "END_DATA\n";
    // Values are compared as text: "280.0" must not become "280" on the way. The same list is
    // checked after each stage, so a failure shows whether the target reader, the planner or the
    // layout file lost a keyword.
    const TargetKeywords expected = {{"APPROX_WHITE_POINT", "96.420000 100.000000 82.490000"},
                                     {"TOTAL_INK_LIMIT", "280.0"},
                                     {"WHITE_COLOR_PATCHES", "2"},
                                     {"BLACK_COLOR_PATCHES", "1"},
                                     {"SINGLE_DIM_STEPS", "3"}};
    EXPECT_EQ(TargetFile::Read(target).keywords, expected);

    ChartPlanner::Report report;
    const ChartLayout planned =
        ChartPlanner::Plan(TargetFile::Read(target), ChartPlanner::Settings{}, report);
    EXPECT_EQ(planned.TargetKeywordValues(), expected);
    const std::string layoutPath = folder.File("chart.cgats");
    LayoutFile::Write(layoutPath, planned);
    const ChartLayout layout = LayoutFile::Read(layoutPath);
    EXPECT_EQ(layout.TargetKeywordValues(), expected);

    ChartMeasurements measured;
    for (const ChartPatch& patch : layout.Patches()) {
        // Spacers are left out because they aren't patches of the target and get no row in the
        // file.
        if (!patch.spacer) {
            measured[patch.id] = PatchMeasurement{};
        }
    }
    const std::string path = folder.File("chart.ti3");
    MeasurementFile::Write(path, layout, MeasurementConditions{}, measured);
    const It8Document document = It8Document::Load(path);
    for (const auto& [keyword, value] : expected) {
        EXPECT_EQ(document.Keyword(keyword).value_or("(missing)"), value) << keyword;
    }
    EXPECT_EQ(document.Keyword("DESCRIPTOR").value_or(""), "Chart read on the table");
    EXPECT_FALSE(document.Keyword("STRIP_PATCHES")) << *document.Keyword("STRIP_PATCHES");
    // The planner works out the geometry itself; the target's own figure must not steer it.
    EXPECT_NE(layout.Geometry().stripPatches, 99);
    const std::string text = ReadText(path);
    EXPECT_NE(text.find("\nTOTAL_INK_LIMIT\t\"280.0\"\n"), std::string::npos) << text;
}

// A file that lacks strips says so and which; a complete one has neither keyword. Which
// calibration read each strip goes into the file and back for a resume, and a file that
// gives it only as one calibration for all its strips (or none) is read as such.
TEST(MeasurementFileTest, MarksAPartialFileAndRecordsTheCalibrationOfEachStrip) {
    TemporaryFolder folder;
    const ChartLayout layout = SmallLayout(); // strips A (6, 7), B (3, 4, 5), C (1, 2)
    ChartMeasurements measured = StripsAAndC();
    MeasurementConditions conditions;
    conditions.calibrated = true;
    conditions.calibrationTime = "2026-12-31T11:00:00Z, 2026-12-31T12:00:00Z";
    // One entry per strip in layout order. The empty entry for B says that nothing read this
    // strip, and the file then leaves B out of CALIBRATION_BY_STRIP.
    conditions.stripCalibration = {"2026-12-31T11:00:00Z", "", "2026-12-31T12:00:00Z"};
    const std::string partial = folder.File("partial.ti3");
    MeasurementFile::Write(partial, layout, conditions, measured);
    const std::string partialText = ReadText(partial);
    for (const char* line :
         {"INCOMPLETE\t\"yes\"", "STRIPS_MISSING\t\"B\"", "STRIPS_READ\t\"2 of 3\"",
          "CALIBRATION_BY_STRIP\t\"A: 2026-12-31T11:00:00Z; C: 2026-12-31T12:00:00Z\""}) {
        EXPECT_NE(partialText.find(std::string("\n") + line + "\n"), std::string::npos)
            << line << "\n"
            << partialText;
    }
    MeasurementConditions read;
    MeasurementFile::Read(partial, layout, read);
    EXPECT_EQ(read.stripCalibration, conditions.stripCalibration);

    // Strip B read with a third calibration: the marking goes, the calibrations stay by strip.
    measured["3"] = measured["4"] = measured["5"] = PatchMeasurement{};
    // With three different calibrations no neighbours can be joined, so each strip gets an entry
    // of its own in the line checked below.
    conditions.stripCalibration[1] = "2026-12-31T13:00:00Z";
    const std::string whole = folder.File("whole.ti3");
    MeasurementFile::Write(whole, layout, conditions, measured);
    const std::string wholeText = ReadText(whole);
    EXPECT_EQ(wholeText.find("INCOMPLETE"), std::string::npos) << wholeText;
    EXPECT_EQ(wholeText.find("STRIPS_MISSING"), std::string::npos) << wholeText;
    EXPECT_NE(wholeText.find("\nCALIBRATION_BY_STRIP\t\"A: 2026-12-31T11:00:00Z; B: "
                             "2026-12-31T13:00:00Z; C: 2026-12-31T12:00:00Z\"\n"),
              std::string::npos)
        << wholeText;

    // Without CALIBRATION_BY_STRIP: one calibration for every strip held, none when the file
    // was not calibrated, unknown after several.
    const std::string bare = std::regex_replace(
        partialText,
        std::regex("(KEYWORD\t\"CALIBRATION_BY_STRIP\"|CALIBRATION_BY_STRIP\t[^\n]*)\n"), "");
    ASSERT_EQ(bare.find("CALIBRATION_BY_STRIP"), std::string::npos) << bare;
    struct Case {
        const char* calibration; // the file's CALIBRATED and CALIBRATION_TIME lines
        std::vector<std::string> strips;
    };
    // Strip B stays empty throughout because the file has no readings for it. Two times joined by
    // a comma can't be assigned to strips, so A and C also become empty rather than getting a
    // guess.
    const Case cases[] = {
        {"CALIBRATED\t\"yes\"\nCALIBRATION_TIME\t\"2026-12-31T11:00:00Z\"\n",
         {"2026-12-31T11:00:00Z", "", "2026-12-31T11:00:00Z"}},
        {"CALIBRATED\t\"no\"\n",
         {MeasurementFile::NotCalibrated, "", MeasurementFile::NotCalibrated}},
        {"CALIBRATED\t\"yes\"\nCALIBRATION_TIME\t\"2026-12-31T11:00:00Z, "
         "2026-12-31T12:00:00Z\"\n",
         {"", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.calibration);
        const std::string path = folder.File("old.ti3");
        // The tab after CALIBRATED keeps the pattern off a KEYWORD declaration, where a quote
        // follows the name. The optional second line goes too, so the "no" case is left without an
        // old calibration time.
        std::ofstream(path) << std::regex_replace(
            bare, std::regex("CALIBRATED\t[^\n]*\n(CALIBRATION_TIME\t[^\n]*\n)?"), c.calibration);
        MeasurementConditions old;
        MeasurementFile::Read(path, layout, old);
        EXPECT_EQ(old.stripCalibration, c.strips);
    }

    const std::string broken = folder.File("broken.ti3");
    // Only the strip letter changes, the time stays valid, so the refusal can come only from a
    // strip that the layout doesn't have.
    std::ofstream(broken) << std::regex_replace(partialText, std::regex("C: 2026"), "Q: 2026");
    try {
        MeasurementFile::Read(broken, layout, read);
        FAIL() << "read";
    } catch (const ChartError& error) {
        EXPECT_EQ(error.GetKind(), ChartError::Kind::BadFile);
        EXPECT_NE(std::string(error.what()).find("CALIBRATION_BY_STRIP that is not"),
                  std::string::npos)
            << error.what();
    }
}

// The lists of strips read again and by geometry follow the strips that are actually in the file:
// what the conditions say of a strip without readings is dropped on writing, so it comes back as
// false or empty.
TEST(MeasurementFileTest, RecordsTheStripsReadAgainAndByGeometryForAResume) {
    TemporaryFolder folder;
    const ChartLayout layout = SmallLayout(); // strips A (6, 7), B (3, 4, 5), C (1, 2)
    ChartMeasurements measured = StripsAAndC();
    MeasurementConditions conditions;
    // Strip B was read again and by geometry, but not kept: the file says nothing of it.
    conditions.stripReadAgain = {true, true, true};
    // An empty text means that the strip was not read by geometry. Only C has both a spread and
    // readings, so it alone is named in the file.
    conditions.stripGeometry = {"", "0.40 0.90", "0.21 0.35"};
    const std::string path = folder.File("read.ti3");
    MeasurementFile::Write(path, layout, conditions, measured);
    const std::string text = ReadText(path);
    for (const char* line : {"STRIPS_READ_AGAIN\t\"A, C\"", "STRIPS_BY_GEOMETRY\t\"C\"",
                             "GEOMETRY_SPREAD\t\"C: 0.21 0.35\""}) {
        EXPECT_NE(text.find(std::string("\n") + line + "\n"), std::string::npos) << line << "\n"
                                                                                 << text;
    }
    MeasurementConditions read;
    MeasurementFile::Read(path, layout, read);
    EXPECT_EQ(read.stripReadAgain, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(read.stripGeometry, (std::vector<std::string>{"", "", "0.21 0.35"}));

    // A file read at the first scan of every strip names none.
    const std::string plain = folder.File("plain.ti3");
    MeasurementFile::Write(plain, layout, MeasurementConditions{}, measured);
    const std::string plainText = ReadText(plain);
    for (const char* keyword : {"STRIPS_READ_AGAIN", "STRIPS_BY_GEOMETRY", "GEOMETRY_SPREAD"}) {
        EXPECT_EQ(plainText.find(keyword), std::string::npos) << keyword;
    }

    // What no read writes is refused, naming the keyword.
    const std::pair<const char*, const char*> broken[] = {
        {"STRIPS_READ_AGAIN\t\"A, C\"", "STRIPS_READ_AGAIN\t\"A, Q\""},
        {"STRIPS_BY_GEOMETRY\t\"C\"", "STRIPS_BY_GEOMETRY\t\"C-A\""},
        {"GEOMETRY_SPREAD\t\"C: 0.21 0.35\"", "GEOMETRY_SPREAD\t\"C 0.21\""},
        {"GEOMETRY_SPREAD\t\"C: 0.21 0.35\"", "GEOMETRY_SPREAD\t\"A: 0.21 0.35\""},
    };
    for (const auto& [good, bad] : broken) {
        SCOPED_TRACE(bad);
        const std::string wrong = folder.File("wrong.ti3");
        std::string changed = text;
        // The good line has to be in the text: if it isn't found, replace throws std::out_of_range
        // and the case ends in an error instead of testing an unchanged file.
        changed.replace(changed.find(good), std::string(good).size(), bad);
        std::ofstream(wrong) << changed;
        try {
            MeasurementFile::Read(wrong, layout, read);
            FAIL() << "read";
        } catch (const ChartError& error) {
            EXPECT_EQ(error.GetKind(), ChartError::Kind::BadFile);
            // Takes the characters of the changed line up to the tab, which is the keyword that
            // the message has to name.
            const std::string keyword(bad, std::string(bad).find('\t'));
            EXPECT_NE(std::string(error.what()).find(keyword), std::string::npos) << error.what();
        }
    }
}

// Write puts impossible values into the file without complaint; the check sits in Read, where a
// damaged or edited file would come in. Write stands outside the try block, so a refusal there
// would fail the test.
TEST(MeasurementFileTest, RefusesValuesNoReadingCanHave) {
    TemporaryFolder folder;
    const ChartLayout layout = SmallLayout();
    struct Case {
        const char* message;
        std::function<void(PatchMeasurement&)> spoil;
    };
    // Each case spoils one value of patch 2, and the message must give the field and the value as
    // the file holds it: a band of -5.0 as a fraction is reported as -500.0000 per cent. For the
    // huge LAB_L only the leading "-1" is matched, so the test doesn't depend on how its many
    // digits are written.
    const Case cases[] = {
        {"holds LAB_L -1", [](PatchMeasurement& m) { m.lab[0] = -1e300; }},
        {"holds SPEC_380 -500.0000 for patch 2", [](PatchMeasurement& m) { m.spectrum[0] = -5.0; }},
        {"holds XYZ_Y 1000000 for patch 2", [](PatchMeasurement& m) { m.xyz[1] = 1e6; }},
        {"holds LAB_B ", [](PatchMeasurement& m) { m.lab[2] = 1e9; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        ChartMeasurements measured;
        measured["1"] = PatchMeasurement{};
        measured["2"] = PatchMeasurement{};
        c.spoil(measured["2"]);
        const std::string path = folder.File("spoilt.ti3");
        MeasurementFile::Write(path, layout, MeasurementConditions{}, measured);
        MeasurementConditions conditions;
        try {
            MeasurementFile::Read(path, layout, conditions);
            FAIL() << "read";
        } catch (const ChartError& error) {
            EXPECT_EQ(error.GetKind(), ChartError::Kind::BadFile);
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
            EXPECT_NE(std::string(error.what()).find("which no reading gives"), std::string::npos);
        }
    }
    // What real readings give stays: dark, fluorescent, a little noise below 0.
    for (const auto& [field, value] : {std::pair{"LAB_L", 0.0},
                                       {"LAB_L", 104.5},
                                       {"SPEC_450", 135.0},
                                       {"SPEC_700", -0.2},
                                       {"XYZ_X", -0.01},
                                       {"LAB_A", -128.0},
                                       {"SAMPLE_ID", -1e300}}) {
        // The limits apply to measured fields only, so SAMPLE_ID accepts even -1e300. Spectra are
        // judged in per cent: 135 in SPEC_450 is more light than a white reflects, which
        // fluorescence can give.
        EXPECT_TRUE(MeasurementFile::Plausible(field, value)) << field << " " << value;
    }
    // Comparisons with NaN are false, so a check that merely rejects values below or above a limit
    // would let it through. It needs to be refused as well.
    EXPECT_FALSE(MeasurementFile::Plausible("SPEC_380", std::nan("")));
}

// Patch ids alone don't prove that a file belongs to a layout, since small numbers occur in any
// chart. Read also compares each patch's location and device values, and its message names the
// first thing that differs.
TEST(MeasurementFileTest, RefusesToResumeFromAnotherLayoutsFile) {
    TemporaryFolder folder;
    const ChartLayout layout = SmallLayout();
    ChartMeasurements measured;
    measured["1"] = PatchMeasurement{};
    measured["2"] = PatchMeasurement{};
    const std::string path = folder.File("small.ti3");
    MeasurementFile::Write(path, layout, MeasurementConditions{}, measured);
    const std::string text = ReadText(path);
    struct Case {
        const char* pattern;
        const char* replacement;
        const char* message;
    };
    // Each pattern changes one thing in a good file: a location, a device value, an id, the file's
    // type. The tab after "2" ties the pattern to the id column of a row, since a header value
    // ends its line instead.
    const Case cases[] = {
        {"\"C2\"", "\"B2\"", "patch 1 lies at B2 there and at C2 in the layout"},
        {"\"2\"\t\"C1\"\t12.50000", "\"2\"\t\"C1\"\t13.50000",
         "the device values of patch 2 differ"},
        {"\"2\"\t", "\"9\"\t", "the layout has no patch 9"},
        {"^CTI3", "CGATS.17", "is not a measurement file of q5t read-chart"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const std::string changed = folder.File("changed.ti3");
        {
            // Replacing only the first match keeps the rest of the file good, so each refusal has
            // a single cause.
            std::ofstream(changed) << std::regex_replace(text, std::regex(c.pattern), c.replacement,
                                                         std::regex_constants::format_first_only);
        }
        MeasurementConditions conditions;
        try {
            MeasurementFile::Read(changed, layout, conditions);
            FAIL() << "read";
        } catch (const ChartError& error) {
            EXPECT_EQ(error.GetKind(), ChartError::Kind::BadFile);
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
}

// A chart of several sheets goes into one file. Lists by strip run on across the sheets, here 1/A,
// 1/B, 1/C, 2/A, 2/B, and locations carry the sheet number in front.
TEST(MeasurementFileTest, GathersTheSheetsOfAChartInTheTargetsOrderNamingEachSheetsStrips) {
    TemporaryFolder folder;
    // Sheet 1: strips A (spacer, 7, 6), B (5, 4, 3), C (2, 1); sheet 2: A (8, 9, 10),
    // B (11, spacer). The target's order runs across the sheets.
    const ChartSheets chart = SmallChart();
    ChartMeasurements measured;
    // Patch 11 is left out. It is the only patch of strip B on sheet 2 besides the spacer, so that
    // strip is missing and sheet 2 doesn't count as read, which gives "1 of 2" sheets and "4 of 5"
    // strips.
    for (const char* id : {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}) {
        measured[id] = PatchMeasurement{};
        measured[id].lab = {std::stod(id), 1.0, -1.0};
        measured[id].xyz = XyzFromLab(measured[id].lab);
    }
    MeasurementConditions conditions;
    conditions.layout = "small.cgats";
    conditions.instrumentSerial = "1";
    conditions.tableSerial = "2";
    conditions.calibrated = true;
    conditions.calibrationTime = "T1, T2";
    // 1/C and 2/A share T2 and are neighbours in this list, yet the file must keep them as two
    // entries, because a range of strips stays within its sheet.
    conditions.stripCalibration = {"T1", "T1", "T2", "T2", ""};
    // Only 2/A names an instrument of its own. On writing, the empty entries of strips with
    // readings are filled from the serials above, giving "instrument 1 on table 2"; 2/B has no
    // readings and stays empty when read back.
    conditions.stripInstrumentation = {"", "", "", "instrument 9 on table 9", ""};
    const std::string path = folder.File("small.ti3");
    MeasurementFile::Write(path, chart, conditions, measured);
    const std::string text = ReadText(path);
    for (const char* line :
         {"SHEETS\t\"2\"", "SHEETS_READ\t\"1 of 2\"", "STRIPS_BY_SHEET\t\"1: A-C; 2: A\"",
          "STRIPS_READ\t\"4 of 5\"", "INCOMPLETE\t\"yes\"", "STRIPS_MISSING\t\"2/B\"",
          "CALIBRATION_BY_STRIP\t\"1/A-B: T1; 1/C: T2; 2/A: T2\"",
          "INSTRUMENTATION_BY_STRIP\t\"1/A-C: instrument 1 on table 2; 2/A: instrument 9 on "
          "table 9\""}) {
        EXPECT_NE(text.find(std::string("\n") + line + "\n"), std::string::npos) << line << "\n"
                                                                                 << text;
    }
    const It8Document file = It8Document::Load(path);
    std::vector<std::string> ids, locations;
    for (int set = 0; set < file.SetCount(); ++set) {
        ids.push_back(file.Value(set, file.FieldIndex("SAMPLE_ID")));
        locations.push_back(file.Value(set, file.FieldIndex("SAMPLE_LOC")));
    }
    // The target's order switches between the sheets: 1 is on sheet 1, 8 on sheet 2, 2 on sheet 1
    // again. Rows grouped by sheet would fail here.
    EXPECT_EQ(ids, (std::vector<std::string>{"1", "8", "2", "9", "3", "10", "4", "5", "6", "7"}));
    EXPECT_EQ(locations[0], "1/C2");
    EXPECT_EQ(locations[1], "2/A1");

    // Read back as written: the patches, and what read each strip of every sheet.
    MeasurementConditions read;
    const ChartMeasurements back = MeasurementFile::Read(path, chart, read);
    ASSERT_EQ(back.size(), measured.size());
    EXPECT_NEAR(back.at("9").lab[0], 9.0, 1e-4);
    EXPECT_EQ(read.stripCalibration, conditions.stripCalibration);
    EXPECT_EQ(read.stripInstrumentation,
              (std::vector<std::string>{"instrument 1 on table 2", "instrument 1 on table 2",
                                        "instrument 1 on table 2", "instrument 9 on table 9", ""}));
    // The last entry is false because patch 11 has no reading.
    EXPECT_EQ(MeasurementFile::CompleteStrips(chart, back),
              (std::vector<bool>{true, true, true, true, false}));

    // Whole: no marking; sheet 1 alone as a one-sheet file is not the chart's.
    measured["11"] = PatchMeasurement{};
    MeasurementFile::Write(path, chart, conditions, measured);
    const std::string whole = ReadText(path);
    EXPECT_NE(whole.find("\nSHEETS_READ\t\"2 of 2\"\n"), std::string::npos) << whole;
    EXPECT_EQ(whole.find("INCOMPLETE"), std::string::npos) << whole;
    const std::string one = folder.File("one.ti3");
    ChartMeasurements first = measured;
    // Leaves patches 1 to 7, which are those of sheet 1, so the one-sheet file is complete in
    // itself.
    for (const char* id : {"8", "9", "10", "11"}) {
        first.erase(id);
    }
    MeasurementFile::Write(one, chart.Sheet(1), MeasurementConditions{}, first);
    try {
        // The ids and device values fit the chart, but a one-sheet file writes locations without a
        // sheet number. Patch 1 is at "C2" there and at "1/C2" in the chart, and this difference
        // is what Read must refuse.
        MeasurementFile::Read(one, chart, read);
        FAIL() << "read";
    } catch (const ChartError& error) {
        EXPECT_EQ(error.GetKind(), ChartError::Kind::BadFile);
        EXPECT_NE(std::string(error.what()).find("lies at C2 there and at 1/C2"), std::string::npos)
            << error.what();
    }
}
