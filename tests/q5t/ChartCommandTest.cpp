// SPDX-License-Identifier: MIT
// q5t teach and q5t read-chart --layout on the simulated table holding a printed chart.
#include "Application.h"
#include "ChartFixtures.h"
#include "Charts/Files/It8Document.h"
#include "Charts/Files/LayoutFile.h"
#include "Charts/Files/MeasurementFile.h"
#include "Charts/Model/ChartStyle.h"
#include "Charts/Pictures/ReadPicture.h"
#include "Charts/Pictures/SrgbConverter.h"
#include "Output/Numbers.h"
#include "Q5tFixture.h"
#include "Raster.h"
#include "Subprocess.h"
#include "Table/TableSession.h"
#include "Utilities/Files/FileLock.h"
#include "q5sim.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>

using namespace Varneth::Charts;
using namespace Varneth::Tools::q5t;

namespace {

// Progress and errors as q5t writes them, with a hook that runs once when a text appears:
// the place to strike a read in the middle.
class HookedStream : public std::stringbuf {
public:
    void When(const std::string& text, std::function<void()> action) {
        trigger_ = text;
        action_ = std::move(action);
    }

protected:
    int sync() override {
        if (action_ && str().find(trigger_) != std::string::npos) {
            auto action = std::move(action_);
            action_ = nullptr;
            action();
        }
        return 0;
    }

private:
    std::string trigger_;
    std::function<void()> action_;
};

// The user at the table: brings the head over each patch asked for by hand (a little off
// its centre, as a hand does) and presses Enter.
class HandAtTheTable : public LineInput {
public:
    explicit HandAtTheTable(std::vector<Point> points) : points_(std::move(points)) {}
    Result Wait(int) override {
        if (next_ >= points_.size()) {
            return Result::Closed;
        }
        const Point& p = points_[next_++];
        EXPECT_EQ(q5sim_move_head_by_hand(0, p.x, p.y), 0) << p.x << " " << p.y;
        return Result::Line;
    }

private:
    std::vector<Point> points_;
    std::size_t next_ = 0;
};

class ChartCommandTest : public Q5tFixture {
protected:
    void SetUp() override {
        Q5tFixture::SetUp();
        layoutPath_ = folder_.File("printed.cgats");
        out_ = folder_.File("printed.ti3");
        LayoutFile::Write(layoutPath_, layout_);
    }

    // Prints the layout's chart with the simulated printer and lays it on the table.
    void LayChart(const std::string& layout, const std::string& placement = "70,50,1.5") {
        const Outcome laid = Run({"--sim-chart", layout, "--sim-placement", placement, "home"});
        ASSERT_EQ(laid.exitCode, 0) << laid.err;
    }

    // Where a patch of the printed chart lies on the table.
    static Point OnTable(const ChartLayout& layout, const ChartPatch& patch) {
        const ChartPoint centre = layout.Centre(patch);
        Point p;
        EXPECT_EQ(q5sim_chart_to_table(0, centre.x, centre.y, &p.x, &p.y), 0);
        return p;
    }

    Outcome RunWith(const std::vector<std::string>& args, LineInput* input = nullptr) {
        std::ostringstream out;
        std::ostream err(&err_);
        Application application(Q5T_BIN_DIR, Console{out, err, true, nullptr, input});
        Outcome outcome;
        outcome.exitCode = application.Run(args);
        outcome.out = out.str();
        outcome.err = err_.str();
        err_.str("");
        return outcome;
    }

    Outcome Teach() {
        return Run({"teach", "--layout", layoutPath_, "--from-simulator", "--out",
                    folder_.File("printed.placement")});
    }

    Outcome Read(std::vector<std::string> more = {}) {
        std::vector<std::string> args = {
            "read-chart", "--layout", layoutPath_, "--placement", folder_.File("printed.placement"),
            "--out",      out_};
        args.insert(args.end(), more.begin(), more.end());
        return RunWith(args);
    }

    // The sets of a measurement file as text, from the field names on: what a profiler reads.
    static std::string Sets(const std::string& path) {
        const std::string text = ReadText(path);
        return text.substr(text.find("NUMBER_OF_FIELDS"));
    }

    // Writes `layout` as the layout file, prints and lays its chart and teaches it.
    void LayAndTeach(const ChartLayout& layout) {
        LayoutFile::Write(layoutPath_, layout);
        LayChart(layoutPath_);
        ASSERT_EQ(Teach().exitCode, 0);
    }

    // Checks what read-chart writes when it has read: `said`, then the read's time on the
    // simulated table's clock.
    static void ExpectReadSaid(const std::string& out, const std::string& said) {
        ASSERT_EQ(out.substr(0, said.size()), said) << out;
        EXPECT_TRUE(
            std::regex_match(out.substr(said.size()),
                             std::regex("read in (\\d+ min )?\\d+ s \\(simulated time\\)\n")))
            << out;
    }

    // What read-chart writes, without the lines that tell each read's time.
    static std::string WithoutReadTimes(const std::string& out) {
        return std::regex_replace(
            out, std::regex("read in (\\d+ min )?\\d+ s \\(simulated time\\)\n"), "");
    }

    // The colour of the box behind strip `strip`'s letter in a read's picture.
    static RgbCanvas::Rgb LetterBox(const Raster& picture, const ChartLayout& layout, int strip) {
        const double scale = ReadPicture::Scale(layout);
        const ChartGeometry& g = layout.Geometry();
        const auto pixel = [&](double mm) {
            return ReadPicture::Border + static_cast<int>(std::lround(mm * scale));
        };
        const int x = pixel(g.firstPatch.x - g.patchWidth / 2 - ChartStyle::LetterGap -
                            ChartStyle::LetterRoom + 0.5);
        const int y = pixel(layout.Centre(strip, 0).y - g.patchHeight / 2 + 0.5);
        return {static_cast<std::uint8_t>(picture.At(x, y, 0)),
                static_cast<std::uint8_t>(picture.At(x, y, 1)),
                static_cast<std::uint8_t>(picture.At(x, y, 2))};
    }

    // How many commands that move the head the simulated controller has received.
    static int Moves() {
        int count = 0;
        for (const char* letters : {"m0", "m1", "m2", "m3", "i1"}) {
            count += q5sim_firmware_commands_received(0, letters);
        }
        return count;
    }

    // The first line in which two texts differ, to show instead of the whole.
    static std::string FirstDifference(const std::string& a, const std::string& b) {
        std::istringstream x(a), y(b);
        std::string p, q;
        while (true) {
            const bool more = static_cast<bool>(std::getline(x, p));
            if (!std::getline(y, q) || !more || p != q) {
                return p + "\nversus\n" + q;
            }
        }
    }

    const ChartLayout layout_ = PrintedLayout();
    std::string layoutPath_;
    std::string out_;
    HookedStream err_;
};

} // namespace

TEST_F(ChartCommandTest, TaughtByHandThenReadIntoTheMeasurementFile) {
    LayChart(layoutPath_);
    // By hand: a little off each patch's centre.
    std::vector<Point> points;
    for (const ChartPatch* patch : layout_.TeachingPatches()) {
        const Point p = OnTable(layout_, *patch);
        points.push_back(Point{p.x + 0.4, p.y - 0.3});
    }
    HandAtTheTable hand(points);
    const std::string placement = folder_.File("printed.placement");
    const Outcome taught = RunWith({"teach", "--layout", layoutPath_, "--out", placement}, &hand);
    ASSERT_EQ(taught.exitCode, 0) << taught.err;
    EXPECT_NE(taught.out.find("A1 (the first patch of the first strip, beside the top-left "
                              "mark): "),
              std::string::npos)
        << taught.out;
    // The hand's error and the encoders' tenth of a millimetre show in the placement.
    const It8Document placed = It8Document::Load(placement);
    EXPECT_NEAR(placed.KeywordNumber("ROTATION"), 1.5, 0.1);
    EXPECT_NEAR(placed.KeywordNumber("ORIGIN_X"), 70.0, 1.0);
    EXPECT_NEAR(placed.KeywordNumber("ORIGIN_Y"), 50.0, 1.0);
    EXPECT_NE(taught.out.find("wrote " + placement + "\n"), std::string::npos) << taught.out;

    const Outcome read = Read();
    ASSERT_EQ(read.exitCode, 0) << read.err;
    ExpectReadSaid(read.out, "read 18 patches in 4 strips: wrote " + out_ + "\n");
    // The fixture's strips are too short for a code strip: the one warning says the sheet's
    // identity is not checked.
    const std::string note = "q5t: warning: the layout printed.cgats has no code strip (it was "
                             "made before sheets carried one, or its strips are shorter than "
                             "one): which sheet lies on the table and where is not checked\n";
    EXPECT_NE(read.err.find(note), std::string::npos) << read.err;
    EXPECT_EQ(read.err.find("warning"), read.err.rfind("warning")) << read.err;

    // Every patch as the simulated instrument measures it where it is printed, in the
    // target's order whichever way the head went.
    const It8Document file = It8Document::Load(out_);
    EXPECT_EQ(file.SheetType(), "CTI3");
    EXPECT_EQ(file.Keyword("CALIBRATED").value_or(""), "yes");
    ASSERT_EQ(file.SetCount(), 18);
    const int lab = file.FieldIndex("LAB_L");
    const int spec = file.FieldIndex("SPEC_550");
    for (int set = 0; set < 18; ++set) {
        const ChartPatch& patch = layout_.Patches()[set];
        SCOPED_TRACE(patch.Location());
        EXPECT_EQ(file.Value(set, 0), patch.id);
        EXPECT_EQ(file.Value(set, 1), patch.Location());
        float expected[3], spectrum[36];
        ASSERT_EQ(q5sim_printed_patch_lab(0, set, expected), 0);
        ASSERT_EQ(q5sim_printed_patch_spectrum(0, set, spectrum), 0);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(file.Number(set, lab + i), expected[i], 0.01);
        }
        EXPECT_NEAR(file.Number(set, spec), 100.0 * spectrum[17], 0.01);
    }
    EXPECT_FALSE(std::regex_search(ReadText(out_), std::regex("\\s-0\\.0+\\s")));
}

TEST_F(ChartCommandTest, TheProgressLineTellsTheTimeSoFarAndLeftAndTheReadItsTime) {
    LayChart(layoutPath_);
    ASSERT_EQ(Teach().exitCode, 0);
    const Outcome read = Read();
    ASSERT_EQ(read.exitCode, 0) << read.err;
    // The first strip has only the time so far; every later one an estimate of what is left.
    const std::string seconds = "(?:\\d+ min )?\\d+ s";
    EXPECT_TRUE(std::regex_search(
        read.err, std::regex("reading strip A \\(1 of 4\\), " + seconds + " elapsed\r")))
        << read.err;
    double last = -1.0;
    for (const char* strip : {"B \\(2", "C \\(3", "D \\(4"}) {
        std::smatch parts;
        ASSERT_TRUE(std::regex_search(read.err, parts,
                                      std::regex(std::string("reading strip ") + strip +
                                                 " of 4\\), (?:(\\d+) min )?(\\d+) s "
                                                 "elapsed, about " +
                                                 seconds + " left\r")))
            << strip << ": " << read.err;
        const double elapsed =
            (parts[1].matched ? 60.0 * std::stod(parts[1]) : 0.0) + std::stod(parts[2]);
        EXPECT_GE(elapsed, last) << strip;
        last = elapsed;
    }
    // The read's time at the end, on the simulated clock, and said so.
    std::smatch time;
    ASSERT_TRUE(std::regex_search(
        read.out, time, std::regex("\nread in (?:(\\d+) min )?(\\d+) s \\(simulated time\\)\n$")))
        << read.out;
    EXPECT_GE((time[1].matched ? 60.0 * std::stod(time[1]) : 0.0) + std::stod(time[2]), last);
    // --quiet says nothing of it.
    const Outcome quiet = RunWith({"--quiet", "read-chart", "--layout", layoutPath_, "--placement",
                                   folder_.File("printed.placement"), "--out", out_, "--force"});
    ASSERT_EQ(quiet.exitCode, 0) << quiet.err;
    EXPECT_EQ(quiet.out, "");
}

TEST_F(ChartCommandTest, ACtrlCWhileTeachingEndsTheQuestionsLine) {
    LayChart(layoutPath_);
    // The user gives A1, then presses Ctrl-C while asked for the second patch.
    class HandThenCtrlC : public LineInput {
    public:
        Result Wait(int) override {
            if (++calls_ == 1) {
                return Result::Line;
            }
            std::raise(SIGINT);
            return Result::Timeout;
        }

    private:
        int calls_ = 0;
    } hand;
    const std::string placement = folder_.File("printed.placement");
    const Outcome taught = RunWith({"teach", "--layout", layoutPath_, "--out", placement}, &hand);
    EXPECT_EQ(taught.exitCode, 130);
    EXPECT_NE(taught.out.find("A5 (the last patch of the first strip, beside the top-right "
                              "mark): \n"),
              std::string::npos)
        << taught.out;
    EXPECT_FALSE(std::filesystem::exists(placement));
}

TEST_F(ChartCommandTest, AWrongPatchTaughtIsRefusedByName) {
    LayChart(layoutPath_);
    // C1 (the first patch of the last strip) shown where D1 is... one strip short: B1.
    const auto teaching = layout_.TeachingPatches();
    HandAtTheTable hand({OnTable(layout_, *teaching[0]), OnTable(layout_, *teaching[1]),
                         OnTable(layout_, layout_.At(1, 0))});
    const std::string placement = folder_.File("printed.placement");
    const Outcome taught = RunWith({"teach", "--layout", layoutPath_, "--out", placement}, &hand);
    EXPECT_EQ(taught.exitCode, 1);
    EXPECT_NE(taught.err.find("q5t: the taught patches do not fit the layout: from A1 to D1 is "
                              "12.0 mm on the table but 36.0 mm on the chart"),
              std::string::npos)
        << taught.err;
    EXPECT_NE(taught.err.find("teach A1, A5, D1 again\n"), std::string::npos) << taught.err;
    EXPECT_FALSE(std::filesystem::exists(placement));
}

TEST_F(ChartCommandTest, AMirroredSheetIsRefusedAtTeachingWithTheReason) {
    LayChart(layoutPath_);
    // D1 shown as far from A1 and A5 as it is, on the other side of strip A: a sheet face down.
    const auto teaching = layout_.TeachingPatches();
    const Point a1 = OnTable(layout_, *teaching[0]);
    const Point d1 = OnTable(layout_, *teaching[2]);
    const Point mirrored{2 * a1.x - d1.x, 2 * a1.y - d1.y};
    const std::string reason = "q5t: the taught patches lie mirrored: D1 is on the other side of "
                               "the line from A1 to A5 than on the chart (the sheet face down, or "
                               "the patches taught in another order?); teach A1, A5, D1 again\n";
    HandAtTheTable hand({a1, OnTable(layout_, *teaching[1]), mirrored});
    const std::string placement = folder_.File("printed.placement");
    const Outcome taught = RunWith({"teach", "--layout", layoutPath_, "--out", placement}, &hand);
    EXPECT_EQ(taught.exitCode, 1);
    EXPECT_NE(taught.err.find(reason), std::string::npos) << taught.err;
    EXPECT_FALSE(std::filesystem::exists(placement));

    // The same points as --corners: refused before the head moves.
    std::vector<std::string> corners;
    for (const Point& p : {a1, OnTable(layout_, *teaching[1]), mirrored}) {
        corners.push_back(FormatFixed(p.x, 3) + "," + FormatFixed(p.y, 3));
    }
    const int movedBefore = Moves();
    const Outcome read = RunWith({"read-chart", "--layout", layoutPath_, "--corners", corners[0],
                                  corners[1], corners[2], "--out", out_});
    EXPECT_EQ(read.exitCode, 1);
    EXPECT_EQ(read.err, reason);
    EXPECT_EQ(Moves(), movedBefore);
    EXPECT_FALSE(std::filesystem::exists(out_));
}

TEST_F(ChartCommandTest, AResumeWithAnotherInstrumentIsRefusedUnlessForcedThenRecordedByStrip) {
    LayChart(layoutPath_);
    ASSERT_EQ(Teach().exitCode, 0);
    err_.When("reading strip C", [] { q5sim_firmware_force_error(0, "m", 5); });
    ASSERT_EQ(Read().exitCode, 1);
    const std::string partial = ReadText(out_);
    std::smatch serials;
    ASSERT_TRUE(std::regex_search(partial, serials,
                                  std::regex("\nINSTRUMENTATION\t\"(instrument \\S+ on table "
                                             "(\\S+))\"\n")))
        << partial;
    const std::string before = serials[1];
    const std::string now = "instrument 77001 on table " + serials[2].str();
    const int instrument = q5sim_instrument_in_head(0);
    const std::string serial = q5sim_instruments_serial_number(instrument);
    ASSERT_EQ(q5sim_instruments_set_serial_number(instrument, "77001"), 0);

    const int movedBefore = Moves();
    const Outcome refused = Read({"--resume"});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_EQ(refused.err, "q5t: '" + out_ + "' holds strips A-B read with " + before +
                               "; this read is with " + now +
                               ": --resume --force reads on with this one, the file naming what "
                               "read each strip\n");
    EXPECT_EQ(Moves(), movedBefore);
    EXPECT_EQ(ReadText(out_), partial);

    const Outcome forced = Read({"--resume", "--force"});
    ASSERT_EQ(forced.exitCode, 0) << forced.err;
    ExpectReadSaid(forced.out, "read 18 patches in 4 strips (resumed): wrote " + out_ + "\n");
    EXPECT_EQ(forced.err.find("reading strip A"), std::string::npos) << forced.err;
    const std::string mixed = ReadText(out_);
    EXPECT_NE(mixed.find("\nINSTRUMENTATION_BY_STRIP\t\"A-B: " + before + "; C-D: " + now + "\"\n"),
              std::string::npos)
        << mixed;
    // The file read back names both; read again over it, one instrument names itself alone.
    ASSERT_EQ(q5sim_instruments_set_serial_number(instrument, serial.c_str()), 0);
    EXPECT_EQ(Read({"--resume"}).exitCode, 0);
    ASSERT_EQ(Read({"--force"}).exitCode, 0);
    EXPECT_EQ(ReadText(out_).find("INSTRUMENTATION_BY_STRIP"), std::string::npos);
}

TEST_F(ChartCommandTest, AStripThatKeepsMiscountingIsReadAgainThenByGeometryThenStopsTheRead) {
    const ChartLayout twins = PrintedLayout(true);
    ASSERT_NO_FATAL_FAILURE(LayAndTeach(twins));
    // The sheet moved across the strips before the scan by geometry: it runs along the paper
    // between strips C and D, evenly white.
    err_.When("reading strip D (4 of 4) by geometry",
              [] { ASSERT_EQ(q5sim_place_chart(0, 70, 56, 1.5, 1.0), 0) << q5sim_chart_error(); });
    const Outcome read = Read({"--retries", "1"});
    EXPECT_EQ(read.exitCode, 1);
    // Each attempt by name, the last one's followed by the read by geometry.
    EXPECT_NE(read.err.find("q5t: strip D: 2 patches recognised, 3 expected: reading it again\n"),
              std::string::npos)
        << read.err;
    EXPECT_NE(read.err.find("q5t: strip D: 2 patches recognised, 3 expected: reading it by "
                            "geometry\n"),
              std::string::npos)
        << read.err;
    EXPECT_NE(read.err.find("q5t: the read stopped at strip D by geometry: its readings do not "
                            "show where its patches lie (they change too little along the "
                            "strip): is the instrument over the strip? (2 attempts, then one by "
                            "geometry)\n"),
              std::string::npos)
        << read.err;
    EXPECT_NE(read.err.find("holds strips A-C (3 of 4): the same read-chart with --resume "
                            "reads the rest\n"),
              std::string::npos)
        << read.err;
    MeasurementConditions conditions;
    const ChartMeasurements kept = MeasurementFile::Read(out_, twins, conditions);
    EXPECT_EQ(kept.size(), 15u);
    EXPECT_EQ(MeasurementFile::CompleteStrips(twins, kept),
              (std::vector<bool>{true, true, true, false}));

    // Moved by a whole strip, the scan by geometry reads strip C's patches, clearly cut: the
    // strip check refuses them, as it would with --strict.
    ASSERT_EQ(q5sim_place_chart(0, 70, 50, 1.5, 1.0), 0) << q5sim_chart_error();
    err_.When("reading strip D (1 of 1) by geometry",
              [] { ASSERT_EQ(q5sim_place_chart(0, 70, 62, 1.5, 1.0), 0) << q5sim_chart_error(); });
    const Outcome shifted = Read({"--resume", "--retries", "0"});
    EXPECT_EQ(shifted.exitCode, 1);
    EXPECT_TRUE(std::regex_search(
        shifted.err, std::regex("q5t: the read stopped at strip D by geometry: mean dE00 [0-9.]+ "
                                "from the expected colours[^\n]* \\(1 attempt, then one by "
                                "geometry\\)\n")))
        << shifted.err;
    EXPECT_EQ(
        MeasurementFile::CompleteStrips(twins, MeasurementFile::Read(out_, twins, conditions)),
        (std::vector<bool>{true, true, true, false}));
}

TEST_F(ChartCommandTest, AStripTheRecognitionMiscountsIsReadByGeometryAtNoise) {
    // Strip D's two equal neighbours are one patch to the recognition at every scan; the
    // instrument scatters 0.3 dE from reading to reading.
    const ChartLayout twins = PrintedLayout(true);
    ASSERT_NO_FATAL_FAILURE(LayAndTeach(twins));
    // Calibrated before the noise: at 0.3 dE the dirt check has its own retries to tell of.
    ASSERT_EQ(Run({"calibrate"}).exitCode, 0);
    const Outcome read = RunWith({"--sim-noise", "0.3,11", "read-chart", "--layout", layoutPath_,
                                  "--placement", folder_.File("printed.placement"), "--out", out_,
                                  "--retries", "1", "--no-calibrate"});
    ASSERT_EQ(read.exitCode, 0) << read.err;
    EXPECT_NE(read.err.find("q5t: strip D: 2 patches recognised, 3 expected: reading it by "
                            "geometry\n"),
              std::string::npos)
        << read.err;
    EXPECT_NE(read.err.find("reading strip D (4 of 4) by geometry"), std::string::npos) << read.err;

    // Recorded as such, with the spreads of the readings an instrument's noise gives. At this
    // noise the recognition may split a light patch of another strip too: it is read so.
    const It8Document file = It8Document::Load(out_);
    MeasurementConditions conditions;
    ASSERT_EQ(MeasurementFile::Read(out_, twins, conditions).size(), 18u);
    ASSERT_EQ(conditions.stripGeometry.size(), 4u);
    std::vector<bool> byGeometry(4);
    for (int strip = 0; strip < 4; ++strip) {
        SCOPED_TRACE(strip);
        const std::string& spread = conditions.stripGeometry[strip];
        byGeometry[strip] = !spread.empty();
        if (spread.empty()) {
            continue;
        }
        std::smatch figures;
        ASSERT_TRUE(
            std::regex_match(spread, figures, std::regex("(\\d+\\.\\d\\d) (\\d+\\.\\d\\d)")))
            << spread;
        const double mean = std::stod(figures[1]), largest = std::stod(figures[2]);
        EXPECT_GT(mean, 0.02);
        EXPECT_LE(mean, largest);
        EXPECT_LT(largest, 1.0);
        // A strip read by geometry was scanned again first.
        EXPECT_TRUE(conditions.stripReadAgain[strip]);
    }
    ASSERT_TRUE(byGeometry[3]);
    EXPECT_EQ(file.Keyword("STRIPS_BY_GEOMETRY").value_or(""), ChartLayout::StripNames(byGeometry));

    // Each patch read by geometry where it is printed, its colour what its spectrum gives.
    const int lab = file.FieldIndex("LAB_L");
    const int spec = file.FieldIndex("SPEC_380");
    for (int set = 0; set < 18; ++set) {
        const ChartPatch& patch = twins.Patches()[set];
        if (!byGeometry[patch.strip]) {
            continue;
        }
        SCOPED_TRACE(patch.Location());
        float printed[3], printedSpectrum[36];
        ASSERT_EQ(q5sim_printed_patch_lab(0, set, printed), 0);
        ASSERT_EQ(q5sim_printed_patch_spectrum(0, set, printedSpectrum), 0);
        const Colour measured{file.Number(set, lab), file.Number(set, lab + 1),
                              file.Number(set, lab + 2)};
        EXPECT_LT(DeltaE00(measured, {printed[0], printed[1], printed[2]}), 0.3);
        float spectrum[36], fromSpectrum[3];
        for (int band = 0; band < 36; ++band) {
            spectrum[band] = static_cast<float>(file.Number(set, spec + band) / 100.0);
            EXPECT_NEAR(spectrum[band], printedSpectrum[band], 0.005) << band;
        }
        q5sim_spectrum_to_lab(spectrum, fromSpectrum);
        EXPECT_LT(DeltaE00(measured, {fromSpectrum[0], fromSpectrum[1], fromSpectrum[2]}), 0.01);
    }

    // The picture marks the strips read by geometry, and no other.
    const Raster picture = ReadPng(folder_.File("printed.read.png"));
    ASSERT_GT(picture.width, 0);
    for (int strip = 0; strip < 4; ++strip) {
        EXPECT_EQ(LetterBox(picture, twins, strip) == ReadPicture::ByGeometry, byGeometry[strip])
            << strip;
    }
}

TEST_F(ChartCommandTest, AfterAStripReadByGeometryTheRecognitionReadsTheNextStrips) {
    // Strip A's first two patches are alike: the recognition takes them for one.
    const ChartLayout plain = PrintedLayout(false);
    std::vector<ChartPatch> patches = plain.Patches();
    patches[1].device = patches[0].device;
    patches[1].expected = patches[0].expected;
    const ChartLayout twins(plain.Space(), plain.Geometry(), patches, plain.Target());
    LayoutFile::Write(layoutPath_, twins);
    LayChart(layoutPath_);
    ASSERT_EQ(Teach().exitCode, 0);
    // With the user's own recognition mode, which the read by geometry sets back.
    const Outcome read = RunWith({"--option", "Q5TRecognitionAlgorithm=1", "read-chart", "--layout",
                                  layoutPath_, "--placement", folder_.File("printed.placement"),
                                  "--out", out_, "--retries", "0"});
    ASSERT_EQ(read.exitCode, 0) << read.err;
    EXPECT_NE(read.err.find("reading strip A (1 of 4) by geometry"), std::string::npos) << read.err;
    const It8Document file = It8Document::Load(out_);
    EXPECT_EQ(file.Keyword("STRIPS_BY_GEOMETRY").value_or(""), "A");
    EXPECT_EQ(file.Keyword("STRIPS_READ_AGAIN").value_or(""), "");
}

TEST_F(ChartCommandTest, AStripWithTooFewReadingsAPatchIsNotReadByGeometry) {
    const ChartLayout twins = PrintedLayout(true);
    ASSERT_NO_FATAL_FAILURE(LayAndTeach(twins));
    // An instrument that measures ten times more slowly: a reading or two a patch, which the
    // recognition still counts right but for strip D's equal neighbours.
    ASSERT_EQ(q5sim_instruments_set_integration_time(1, 0.05), 0);
    const Outcome read = Read({"--retries", "0", "--no-calibrate"});
    EXPECT_EQ(read.exitCode, 1);
    EXPECT_TRUE(std::regex_search(
        read.err, std::regex("q5t: the read stopped at strip D by geometry: patch D\\d has [0-3] "
                             "readings? in its middle half \\(4 needed\\): scan more slowly "
                             "\\(1 attempt, then one by geometry\\)\n")))
        << read.err;
    MeasurementConditions conditions;
    EXPECT_EQ(
        MeasurementFile::CompleteStrips(twins, MeasurementFile::Read(out_, twins, conditions)),
        (std::vector<bool>{true, true, true, false}));
}

TEST_F(ChartCommandTest, StripCheckWarnsOfFarColoursAndNeverKeepsAStripReadOffByAPatch) {
    LayChart(layoutPath_);
    ASSERT_EQ(Teach().exitCode, 0);
    // References that expect strip B one patch on (as if the strip were read off by a patch),
    // or every patch 30 lighter than it prints (as a target's guess at the printer may be).
    const auto writeReference = [&](const std::string& name, bool shifted) {
        const std::string reference = folder_.File(name);
        std::ofstream file(reference);
        file << "CGATS.17\nNUMBER_OF_FIELDS 4\nBEGIN_DATA_FORMAT\nSAMPLE_ID LAB_L LAB_A "
                "LAB_B\nEND_DATA_FORMAT\nNUMBER_OF_SETS 18\nBEGIN_DATA\n";
        for (int i = 0; i < 18; ++i) {
            const int from = shifted && i >= 5 && i < 10 ? (i == 9 ? 5 : i + 1) : i;
            const auto& lab = *layout_.Patches()[from].expected;
            const double lighter = shifted ? 0.0 : 30.0;
            file << i + 1 << " " << FormatFixed(std::min(lab[0] + lighter, 100.0), 3) << " "
                 << FormatFixed(lab[1], 3) << " " << FormatFixed(lab[2], 3) << "\n";
        }
        file << "END_DATA\n";
        return reference;
    };
    const std::string far = writeReference("far.cgats", false);
    const std::string shifted = writeReference("shifted.cgats", true);

    // Far colours alone: kept with a warning, refused with --strict.
    const Outcome warned = Read({"--reference", far, "--check-de", "10"});
    EXPECT_EQ(warned.exitCode, 0) << warned.err;
    EXPECT_NE(warned.err.find("q5t: warning: strip B: mean dE00 "), std::string::npos)
        << warned.err;
    EXPECT_NE(warned.err.find("(limit 10.0)"), std::string::npos) << warned.err;
    EXPECT_EQ(warned.err.find("shifted by one patch"), std::string::npos) << warned.err;
    const Outcome strict =
        Read({"--reference", far, "--check-de", "10", "--strict", "--retries", "0", "--force"});
    EXPECT_EQ(strict.exitCode, 1);
    EXPECT_NE(strict.err.find("q5t: the read stopped at strip A: mean dE00 "), std::string::npos)
        << strict.err;

    // Read off by a patch: read again and never kept, --strict or not; the file holds only
    // the strips that passed.
    for (const bool strictly : {false, true}) {
        SCOPED_TRACE(strictly ? "strict" : "default");
        std::vector<std::string> more = {"--reference", shifted, "--force"};
        if (strictly) {
            more.push_back("--strict");
        }
        const Outcome refused = Read(more);
        EXPECT_EQ(refused.exitCode, 1) << refused.err;
        EXPECT_NE(refused.err.find("q5t: the read stopped at strip B: mean dE00 "),
                  std::string::npos)
            << refused.err;
        EXPECT_NE(refused.err.find("shifted by one patch it would be 0.0"), std::string::npos)
            << refused.err;
        EXPECT_NE(refused.err.find("(3 attempts)"), std::string::npos) << refused.err;
        EXPECT_EQ(refused.err.find("warning: strip B"), std::string::npos) << refused.err;
        EXPECT_NE(refused.err.find("holds strips A (1 of 4)"), std::string::npos) << refused.err;
        MeasurementConditions conditions;
        const ChartMeasurements kept = MeasurementFile::Read(out_, layout_, conditions);
        EXPECT_EQ(MeasurementFile::CompleteStrips(layout_, kept),
                  (std::vector<bool>{true, false, false, false}));
        // A resume with the same reference never completes the file.
        const Outcome resumed = Read({"--reference", shifted, "--resume"});
        EXPECT_EQ(resumed.exitCode, 1) << resumed.err;
        EXPECT_EQ(MeasurementFile::CompleteStrips(layout_,
                                                  MeasurementFile::Read(out_, layout_, conditions)),
                  (std::vector<bool>{true, false, false, false}));
    }
}

TEST_F(ChartCommandTest, InterruptedReadsResumeToTheSameSets) {
    LayChart(layoutPath_);
    ASSERT_EQ(Teach().exitCode, 0);
    const Outcome whole = Read();
    ASSERT_EQ(whole.exitCode, 0) << whole.err;
    const std::string uninterrupted = Sets(out_);

    // A complete file stays unless forced; a partial one needs --resume or --force.
    const Outcome again = Read();
    EXPECT_EQ(again.exitCode, 2);
    EXPECT_EQ(again.err, "q5t: '" + out_ +
                             "' already holds the whole chart (18 patches): --force reads it "
                             "again over it\n");
    // Resumed until done, a whole file is success: nothing read, the table and file as they were.
    const std::string wholeText = ReadText(out_);
    const int movedBefore = Moves();
    const Outcome done = Read({"--resume"});
    EXPECT_EQ(done.exitCode, 0) << done.err;
    EXPECT_EQ(done.out,
              "'" + out_ + "' already holds the whole chart (18 patches): nothing was read\n");
    EXPECT_EQ(done.err, "");
    EXPECT_EQ(Moves(), movedBefore);
    EXPECT_EQ(ReadText(out_), wholeText);

    struct Case {
        const char* what;
        std::function<void()> strike;
        int exitCode;
    };
    const Case cases[] = {
        {"a motor fault", [] { q5sim_firmware_force_error(0, "m", 5); }, 1},
        {"SIGINT", [] { std::raise(SIGINT); }, 130},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int foilOff = q5sim_firmware_commands_received(0, "f0");
        err_.When("reading strip C", c.strike);
        const Outcome cut = Read({"--force"});
        EXPECT_EQ(cut.exitCode, c.exitCode) << cut.err;
        EXPECT_NE(cut.err.find("holds strips A-B (2 of 4): the same read-chart with --resume "
                               "reads the rest\n"),
                  std::string::npos)
            << cut.err;
        // The library's teardown ran: the foil is off and the motors let go.
        EXPECT_GT(q5sim_firmware_commands_received(0, "f0"), foilOff);
        EXPECT_NE(q5sim_firmware_mode(0), 4);
        // The partial file says so, and which calibration read the strips it holds.
        const std::string cutText = ReadText(out_);
        EXPECT_NE(cutText.find("\nINCOMPLETE\t\"yes\"\n"), std::string::npos) << cutText;
        EXPECT_NE(cutText.find("\nSTRIPS_MISSING\t\"C-D\"\n"), std::string::npos) << cutText;
        EXPECT_TRUE(
            std::regex_search(cutText, std::regex("\nCALIBRATION_BY_STRIP\t\"A-B: [0-9T:-]+Z\"\n")))
            << cutText;

        const Outcome partial = Read();
        EXPECT_EQ(partial.exitCode, 2);
        EXPECT_NE(partial.err.find("holds a part of the chart (2 strips of 4): --resume reads "
                                   "the rest, --force the whole chart over it"),
                  std::string::npos)
            << partial.err;

        const Outcome resumed = Read({"--resume"});
        ASSERT_EQ(resumed.exitCode, 0) << resumed.err;
        ExpectReadSaid(resumed.out, "read 18 patches in 4 strips (resumed): wrote " + out_ + "\n");
        EXPECT_EQ(resumed.err.find("reading strip A"), std::string::npos) << resumed.err;
        EXPECT_TRUE(Sets(out_) == uninterrupted) << FirstDifference(Sets(out_), uninterrupted);
        // Complete now: unmarked, the strips of each calibration named.
        const std::string resumedText = ReadText(out_);
        EXPECT_EQ(resumedText.find("INCOMPLETE"), std::string::npos) << resumedText;
        EXPECT_EQ(resumedText.find("STRIPS_MISSING"), std::string::npos) << resumedText;
        EXPECT_TRUE(std::regex_search(
            resumedText,
            std::regex("\nCALIBRATION_BY_STRIP\t\"A-(B: [0-9T:-]+Z; C-)?D: [0-9T:-]+Z\"\n")))
            << resumedText;
    }
}

TEST_F(ChartCommandTest, ASecondReadOfTheSameFileIsRefusedWhileTheFirstHoldsIt) {
    LayChart(layoutPath_);
    ASSERT_EQ(Teach().exitCode, 0);
    const std::string busy = "q5t: another read is writing '" + out_ + "' now (it holds '" + out_ +
                             ".lock'): wait for it to end, or read into another FILE with --out\n";
    const auto readWhileHeld = [&](std::vector<std::string> more) {
        // What a read-chart running in another process holds while it reads.
        const auto held = Varneth::Utilities::Files::FileLock::TryTake(out_ + ".lock");
        EXPECT_NE(held, nullptr);
        return Read(std::move(more));
    };
    const int movedBefore = Moves();
    const Outcome first = readWhileHeld({});
    EXPECT_EQ(first.exitCode, 3);
    EXPECT_EQ(first.err, busy);
    EXPECT_EQ(Moves(), movedBefore);
    EXPECT_FALSE(std::filesystem::exists(out_));

    // A complete read is not replaced behind its writer's back, not even with --force.
    ASSERT_EQ(Read().exitCode, 0);
    const std::string complete = ReadText(out_);
    for (const std::vector<std::string>& more :
         {std::vector<std::string>{"--force"}, std::vector<std::string>{"--resume"}}) {
        const Outcome second = readWhileHeld(more);
        EXPECT_EQ(second.exitCode, 3) << more[0];
        EXPECT_EQ(second.err, busy);
    }
    EXPECT_EQ(ReadText(out_), complete);
    EXPECT_FALSE(std::filesystem::exists(out_ + ".lock"));
    EXPECT_EQ(Read({"--force"}).exitCode, 0);
}

TEST_F(ChartCommandTest, RowsOfFiveNumbersAreNamedByTheirPlaceOnTheChart) {
    // The simulator's chart of rows, its first row given right to left.
    std::vector<std::string> args = ChartArguments();
    std::swap(args[0], args[2]);
    std::swap(args[1], args[3]);
    args.insert(args.begin(), "read-chart");
    const std::string cgats = folder_.File("rows.cgats");
    args.insert(args.end(), {"--cgats", cgats, "--png", folder_.File("rows.png")});
    const Outcome read = Run(args);
    ASSERT_EQ(read.exitCode, 0) << read.err;
    const It8Document file = It8Document::Load(cgats);
    const int name = file.FieldIndex("SAMPLE_NAME");
    const int lab = file.FieldIndex("LAB_L");
    const int columns = q5sim_chart_columns(0);
    ASSERT_EQ(file.SetCount(), q5sim_chart_rows(0) * columns);
    for (int set = 0; set < file.SetCount(); ++set) {
        const int row = set / columns, column = set % columns;
        SCOPED_TRACE(file.Value(set, name));
        EXPECT_EQ(file.Value(set, name),
                  std::string(1, char('A' + row)) + std::to_string(column + 1));
        float expected[3];
        ASSERT_EQ(q5sim_chart_patch_lab(0, row, column, expected), 0);
        // Neighbours of this chart lie 20 apart in lightness: a patch named after another
        // is far off.
        EXPECT_NEAR(file.Number(set, lab), expected[0], 1.0);
    }
}

TEST_F(ChartCommandTest, AnUnwritableMeasurementFileIsFoundBeforeTheTableMoves) {
    LayChart(layoutPath_);
    ASSERT_EQ(Teach().exitCode, 0);
    const std::string blocker = folder_.File("not-a-folder");
    std::ofstream(blocker) << "a file where the folder should be\n";
    const int movedBefore = Moves();
    const Outcome read =
        RunWith({"read-chart", "--layout", layoutPath_, "--placement",
                 folder_.File("printed.placement"), "--out", blocker + "/printed.ti3"});
    EXPECT_EQ(read.exitCode, 3);
    EXPECT_EQ(read.err, "q5t: cannot create the folder '" + blocker + "': Not a directory\n");
    EXPECT_EQ(Moves(), movedBefore);
}

TEST_F(ChartCommandTest, CornersGivenDirectlyReadAsThePlacementDoes) {
    LayChart(layoutPath_, "90,60,-2");
    ASSERT_EQ(Teach().exitCode, 0);
    ASSERT_EQ(Read().exitCode, 0);
    const std::string taught = Sets(out_);
    std::vector<std::string> corners;
    for (const ChartPatch* patch : layout_.TeachingPatches()) {
        const Point p = OnTable(layout_, *patch);
        corners.push_back(FormatFixed(p.x, 3) + "," + FormatFixed(p.y, 3));
    }
    const std::string out = folder_.File("corners.ti3");
    const Outcome read = RunWith({"read-chart", "--layout", layoutPath_, "--corners", corners[0],
                                  corners[1], corners[2], "--out", out});
    ASSERT_EQ(read.exitCode, 0) << read.err;
    EXPECT_TRUE(Sets(out) == taught) << FirstDifference(Sets(out), taught);

    // A chart said to lie beyond the travel is refused before the head moves.
    std::vector<std::string> beyond;
    for (const ChartPatch* patch : layout_.TeachingPatches()) {
        const Point p = OnTable(layout_, *patch);
        beyond.push_back(FormatFixed(p.x + 600.0, 3) + "," + FormatFixed(p.y, 3));
    }
    const std::string far = folder_.File("far.ti3");
    const int movedBefore = Moves();
    ASSERT_GT(movedBefore, 0);
    const Outcome outside = RunWith({"read-chart", "--layout", layoutPath_, "--corners", beyond[0],
                                     beyond[1], beyond[2], "--out", far});
    EXPECT_EQ(outside.exitCode, 1);
    EXPECT_NE(outside.err.find("q5t: strip A runs outside the table's travel (x 0–640 mm, "
                               "y 0–460 mm)"),
              std::string::npos)
        << outside.err;
    EXPECT_EQ(Moves(), movedBefore);
    EXPECT_FALSE(std::filesystem::exists(far));

    // Where the chart lies is needed once: not twice, not in halves; limits are not negative.
    struct Bad {
        std::vector<std::string> args;
        const char* message;
    };
    const Bad bad[] = {
        {{"--corners", corners[0], corners[1], corners[2], "--placement",
          folder_.File("printed.placement")},
         "q5t: read-chart takes where the chart lies once: --placement FILE or --corners X1,Y1 "
         "X2,Y2 X3,Y3, not both\n"},
        {{}, "q5t: read-chart --layout needs where the chart lies: --placement FILE"},
        {{"--corners", "1", corners[1], corners[2]}, "q5t: a corner is X,Y in mm, not '1'\n"},
        {{"--corners", corners[0], corners[1], corners[2], "--check-de", "-5"},
         "q5t: --check-de is a dE00 of at least 0, not '-5'\n"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.message);
        std::vector<std::string> args = {"read-chart", "--layout", layoutPath_, "--out", out};
        args.insert(args.end(), b.args.begin(), b.args.end());
        const Outcome refused = Run(args);
        EXPECT_EQ(refused.exitCode, 2);
        EXPECT_NE(refused.err.find(b.message), std::string::npos) << refused.err;
    }
}

TEST_F(ChartCommandTest, NoFileTheReadTakesIsWrittenOverAndNoStripIsSaidKeptThatIsNot) {
    LayChart(layoutPath_);
    const std::string placement = folder_.File("printed.placement");
    // teach writes no placement over its layout.
    const std::string layoutText = ReadText(layoutPath_);
    const Outcome overLayout =
        Run({"teach", "--layout", layoutPath_, "--from-simulator", "--out", layoutPath_});
    EXPECT_EQ(overLayout.exitCode, 2);
    EXPECT_NE(overLayout.err.find("q5t: the placement would overwrite the layout '" + layoutPath_ +
                                  "': choose another PLACEMENT with --out\n"),
              std::string::npos)
        << overLayout.err;
    ASSERT_EQ(Teach().exitCode, 0);

    // read-chart writes no measurement file over its layout, placement or reference, not
    // even with --force.
    const std::string reference = folder_.File("reference.cgats");
    std::ofstream(reference) << layoutText;
    for (const auto& [input, what] :
         {std::pair{layoutPath_, "layout"}, std::pair{placement, "placement"},
          std::pair{reference, "reference"}}) {
        SCOPED_TRACE(what);
        const std::string before = ReadText(input);
        const Outcome refused =
            Run({"read-chart", "--layout", layoutPath_, "--placement", placement, "--reference",
                 reference, "--out", input, "--force"});
        EXPECT_EQ(refused.exitCode, 2);
        EXPECT_NE(refused.err.find(std::string("q5t: the measurement file would overwrite the ") +
                                   what + " '" + input + "': choose another FILE with --out\n"),
                  std::string::npos)
            << refused.err;
        EXPECT_EQ(ReadText(input), before);
    }

    // A measurement file that cannot be written: the read stops at the first strip and
    // claims no strip kept.
    const std::string unwritable = placement + "/printed.ti3";
    const Outcome cut =
        Run({"read-chart", "--layout", layoutPath_, "--placement", placement, "--out", unwritable});
    EXPECT_EQ(cut.exitCode, 3);
    EXPECT_NE(cut.err.find("q5t: cannot create the folder '" + placement + "'"), std::string::npos)
        << cut.err;
    EXPECT_EQ(cut.err.find("holds strips"), std::string::npos) << cut.err;
}

TEST_F(ChartCommandTest, TheReadsPictureShowsWhatTheMeasurementFileHolds) {
    // Strip D miscounts whatever is done, and its read by geometry runs beside the strip:
    // the read stops after strip C.
    const ChartLayout twins = PrintedLayout(true);
    ASSERT_NO_FATAL_FAILURE(LayAndTeach(twins));
    // The reference expects the layout's colours, but patch 2 (A2) 40 lighter.
    const std::string reference = folder_.File("reference.cgats");
    std::map<std::string, Colour> expected;
    {
        std::ofstream file(reference);
        file << "CGATS.17\nNUMBER_OF_FIELDS 4\nBEGIN_DATA_FORMAT\nSAMPLE_ID LAB_L LAB_A "
                "LAB_B\nEND_DATA_FORMAT\nNUMBER_OF_SETS 18\nBEGIN_DATA\n";
        for (const ChartPatch& patch : twins.Patches()) {
            Colour lab = *patch.expected;
            lab[0] += patch.id == "2" ? 40.0 : 0.0;
            file << patch.id << " " << FormatFixed(lab[0], 3) << " " << FormatFixed(lab[1], 3)
                 << " " << FormatFixed(lab[2], 3) << "\n";
            expected[patch.id] = lab;
        }
        file << "END_DATA\n";
    }
    // Strip B's first scan runs along the paper between strips A and B, the second one on
    // the sheet laid back.
    err_.When("reading strip B", [this] {
        ASSERT_EQ(q5sim_place_chart(0, 70, 56, 1.5, 1.0), 0) << q5sim_chart_error();
        err_.When("reading strip B (2 of 4), again", [this] {
            ASSERT_EQ(q5sim_place_chart(0, 70, 50, 1.5, 1.0), 0) << q5sim_chart_error();
            err_.When("reading strip D (4 of 4) by geometry", [] {
                ASSERT_EQ(q5sim_place_chart(0, 70, 56, 1.5, 1.0), 0) << q5sim_chart_error();
            });
        });
    });
    const Outcome read = Read({"--reference", reference, "--retries", "1"});
    EXPECT_EQ(read.exitCode, 1);
    ASSERT_EQ(q5sim_place_chart(0, 70, 50, 1.5, 1.0), 0) << q5sim_chart_error();
    EXPECT_TRUE(std::regex_search(
        read.err, std::regex("q5t: strip B: \\d+ patch(es)? recognised, 5 expected: reading it "
                             "again\n")))
        << read.err;
    EXPECT_NE(read.err.find("holds strips A-C (3 of 4)"), std::string::npos) << read.err;

    // Beside the measurement file, its name without the extension.
    const std::string picturePath = folder_.File("printed.read.png");
    const Raster picture = ReadPng(picturePath);
    ASSERT_GT(picture.width, 0) << picturePath;
    ASSERT_EQ(picture.channels, 3);
    MeasurementConditions conditions;
    const ChartMeasurements measured = MeasurementFile::Read(out_, twins, conditions);
    ASSERT_EQ(measured.size(), 15u);

    const double scale = ReadPicture::Scale(twins);
    const auto pixel = [&](double mm) {
        return ReadPicture::Border + static_cast<int>(std::lround(mm * scale));
    };
    const auto rgb = [&](int x, int y) {
        return RgbCanvas::Rgb{static_cast<std::uint8_t>(picture.At(x, y, 0)),
                              static_cast<std::uint8_t>(picture.At(x, y, 1)),
                              static_cast<std::uint8_t>(picture.At(x, y, 2))};
    };
    const SrgbConverter srgb;
    const ChartGeometry& g = twins.Geometry();
    for (const ChartPatch& patch : twins.Patches()) {
        SCOPED_TRACE(patch.Location());
        const ChartPoint c = twins.Centre(patch);
        const int x0 = pixel(c.x - g.patchWidth / 2), x1 = pixel(c.x + g.patchWidth / 2);
        const int y0 = pixel(c.y - g.patchHeight / 2), y1 = pixel(c.y + g.patchHeight / 2);
        const int w = x1 - x0, h = y1 - y0;
        if (patch.strip == 3) {
            // Not read: nothing but the hatching, both of its greys.
            std::set<RgbCanvas::Rgb> seen;
            for (int y = y0; y < y1; ++y) {
                for (int x = x0; x < x1; ++x) {
                    seen.insert(rgb(x, y));
                }
            }
            EXPECT_EQ(seen,
                      (std::set<RgbCanvas::Rgb>{ReadPicture::HatchDark, ReadPicture::HatchLight}));
            continue;
        }
        // Measured top left, expected bottom right, as the file and the reference have them.
        EXPECT_EQ(rgb(x0 + w / 4, y0 + h / 4), srgb.ToSrgb(measured.at(patch.id).lab));
        EXPECT_EQ(rgb(x1 - w / 4, y1 - h / 4), srgb.ToSrgb(expected.at(patch.id)));
        // Only A2 is outlined: black at its edge, white inside that.
        const bool outlined = patch.id == "2";
        EXPECT_EQ(rgb(x0, y0 + h / 4) == ReadPicture::Ink, outlined);
        EXPECT_EQ(rgb(x0 + ChartStyle::ReadPictureOutline - 1, y0 + h / 4) == ReadPicture::Paper,
                  outlined);
    }
    // Strip B's letter stands on the orange of a strip read again; A's and C's do not.
    const int letterX = pixel(g.firstPatch.x - g.patchWidth / 2 - ChartStyle::LetterGap -
                              ChartStyle::LetterRoom + 0.5);
    for (int strip = 0; strip < 4; ++strip) {
        SCOPED_TRACE(strip);
        const int y = pixel(twins.Centre(strip, 0).y - g.patchHeight / 2 + 0.5);
        EXPECT_EQ(rgb(letterX, y) == ReadPicture::ReadAgain, strip == 1);
    }

    // The resumed read reads strip D by geometry: the picture still marks strip B read again
    // (the measurement file says so), and D read by geometry.
    const Outcome resumed = Read({"--resume", "--reference", reference, "--retries", "0"});
    EXPECT_EQ(resumed.exitCode, 0) << resumed.err;
    EXPECT_EQ(It8Document::Load(out_).Keyword("STRIPS_READ_AGAIN").value_or(""), "B");
    EXPECT_EQ(It8Document::Load(out_).Keyword("STRIPS_BY_GEOMETRY").value_or(""), "D");
    const Raster after = ReadPng(picturePath);
    ASSERT_GT(after.width, 0);
    for (int strip = 0; strip < 4; ++strip) {
        SCOPED_TRACE(strip);
        const RgbCanvas::Rgb letter = LetterBox(after, twins, strip);
        EXPECT_EQ(letter == ReadPicture::ReadAgain, strip == 1);
        EXPECT_EQ(letter == ReadPicture::ByGeometry, strip == 3);
    }

    // A read that ends the chart draws the picture again: every strip read, none again.
    LayoutFile::Write(layoutPath_, layout_);
    LayChart(layoutPath_);
    ASSERT_EQ(Teach().exitCode, 0);
    ASSERT_EQ(Read({"--force"}).exitCode, 0);
    const Raster whole = ReadPng(picturePath);
    ASSERT_GT(whole.width, 0);
    const ChartMeasurements all = MeasurementFile::Read(out_, layout_, conditions);
    const ChartPoint d = layout_.Centre(3, 2);
    const int dx = pixel(d.x - g.patchWidth / 4), dy = pixel(d.y - g.patchHeight / 4);
    const RgbCanvas::Rgb d3 = srgb.ToSrgb(all.at(layout_.At(3, 2).id).lab);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(whole.At(dx, dy, i), d3[i]);
    }
}

TEST_F(ChartCommandTest, APictureThatCannotBeWrittenStopsTheReadWithTheStripsKeptSaid) {
    LayChart(layoutPath_);
    ASSERT_EQ(Teach().exitCode, 0);
    // A folder where the picture goes: the measurement file holds strip A, the picture not.
    const std::string picture = folder_.File("printed.read.png");
    std::filesystem::create_directory(picture);
    const Outcome read = Read();
    EXPECT_EQ(read.exitCode, 3) << read.err;
    EXPECT_NE(read.err.find("q5t: cannot replace '" + picture + "'"), std::string::npos)
        << read.err;
    EXPECT_NE(read.err.find("holds strips A (1 of 4)"), std::string::npos) << read.err;
    MeasurementConditions conditions;
    EXPECT_EQ(
        MeasurementFile::CompleteStrips(layout_, MeasurementFile::Read(out_, layout_, conditions)),
        (std::vector<bool>{true, false, false, false}));
    EXPECT_TRUE(std::filesystem::is_empty(picture));
}

// A failed dirt check is calibrated again twice, by q5t calibrate and by read-chart alike,
// and after the third failure q5t says what it means; the instrument's calibrations count
// the attempts. Any other failure of the calibration is not tried again.
TEST_F(ChartCommandTest, AFailedDirtCheckIsCalibratedAgainTwiceThenExplained) {
    LayChart(layoutPath_);
    ASSERT_EQ(Teach().exitCode, 0);
    q5sim_instruments_clear_calls();
    ASSERT_EQ(RunWith({"calibrate"}).exitCode, 0);
    // The instrument's own calibrations that one calibration on the table makes.
    const int each = q5sim_instruments_calls("Q5_Calibrate");
    ASSERT_GT(each, 0);
    const auto [homeX, homeY] = Home();
    const std::regex again("q5t: the dirt check failed \\(the white tile read [0-9.]+ dE apart at "
                           "two places, more than 0\\.20 dE\\): calibrating again \\(2 of 3\\)\n");
    const std::regex meaning(
        "q5t: Q5_Calibrate failed with code 3: White base is dirty\\.\nq5t: the white tile read "
        "differently at two places in 3 calibrations, the last time by ([0-9.]+) dE \\(table "
        "property 5045\\), more than the threshold of 0\\.20 dE \\(property 5044\\) allows: "
        "clean the tile, or, if it is clean, the instrument scatters more than the threshold "
        "allows\n");
    // Strip A from just inside its first patch to just inside its last, for scan.
    const ChartGeometry& g = layout_.Geometry();
    const ChartPoint first = layout_.Centre(0, 0);
    const ChartPoint last = layout_.Centre(0, g.stripPatches - 1);
    Point start, end;
    ASSERT_EQ(q5sim_chart_to_table(0, first.x - g.patchWidth / 4, first.y, &start.x, &start.y), 0);
    ASSERT_EQ(q5sim_chart_to_table(0, last.x + g.patchWidth / 4, last.y, &end.x, &end.y), 0);
    const std::vector<std::vector<std::string>> commands = {
        {"calibrate"},
        {"read-chart", "--layout", layoutPath_, "--placement", folder_.File("printed.placement"),
         "--out", out_, "--force"},
        {"measure", "--calibrate"},
        {"scan", "--calibrate", FormatFixed(start.x, 2), FormatFixed(start.y, 2),
         FormatFixed(end.x, 2), FormatFixed(end.y, 2), "--cgats", folder_.File("strip.cgats"),
         "--png", folder_.File("strip.png")}};
    for (const std::vector<std::string>& command : commands) {
        SCOPED_TRACE(command[0]);
        // A smudge under the check's second reading, wiped when q5t says it calibrates again.
        ASSERT_EQ(q5sim_set_tile_dirt_spot(0, homeX, homeY - 1.0, 0.5, 0.3), 0);
        err_.When("calibrating again (2 of 3)", [] { q5sim_set_tile_dirt(0, 0.0); });
        q5sim_instruments_clear_calls();
        const Outcome once = RunWith(command);
        EXPECT_EQ(once.exitCode, 0) << once.err;
        EXPECT_TRUE(std::regex_search(once.err, again)) << once.err;
        EXPECT_EQ(once.err.find("(3 of 3)"), std::string::npos) << once.err;
        EXPECT_EQ(q5sim_instruments_calls("Q5_Calibrate"), 2 * each);

        // Dirty at every try: three calibrations, then what the failure means.
        ASSERT_EQ(q5sim_set_tile_dirt_spot(0, homeX, homeY - 1.0, 0.5, 0.3), 0);
        q5sim_instruments_clear_calls();
        const Outcome dirty = RunWith(command);
        EXPECT_EQ(dirty.exitCode, 1);
        EXPECT_NE(dirty.err.find("calibrating again (3 of 3)\n"), std::string::npos) << dirty.err;
        std::smatch found;
        ASSERT_TRUE(std::regex_search(dirty.err, found, meaning)) << dirty.err;
        EXPECT_GT(std::stod(found[1].str()), 0.2);
        EXPECT_EQ(q5sim_instruments_calls("Q5_Calibrate"), 3 * each);
        ASSERT_EQ(q5sim_set_tile_dirt(0, 0.0), 0);
    }

    // A head that does not sit flat fails its placement check once, as it always did.
    const int instrument = q5sim_instrument_in_head(0);
    ASSERT_EQ(q5sim_instruments_set_placement_factor(instrument, 1.5), 0);
    for (const std::vector<std::string>& command : commands) {
        SCOPED_TRACE(command[0]);
        q5sim_instruments_clear_calls();
        const Outcome placed = RunWith(command);
        EXPECT_EQ(placed.exitCode, 1);
        EXPECT_NE(placed.err.find("q5t: Q5_Calibrate failed with code 3: Ostrel not placed "
                                  "properly.\n"),
                  std::string::npos)
            << placed.err;
        EXPECT_EQ(placed.err.find("calibrating again"), std::string::npos) << placed.err;
        EXPECT_EQ(placed.err.find("the white tile read"), std::string::npos) << placed.err;
        EXPECT_LE(q5sim_instruments_calls("Q5_Calibrate"), each);
    }
}

TEST_F(ChartCommandTest, ChosenStripsAreReadAgainAndReplacedTheOthersKept) {
    LayChart(layoutPath_);
    ASSERT_EQ(Teach().exitCode, 0);
    ASSERT_EQ(Read().exitCode, 0);
    const std::string uninterrupted = Sets(out_);

    // Strips B and D spoilt in the file (as a smudged read leaves them), strip C dropped.
    MeasurementConditions conditions;
    ChartMeasurements spoilt = MeasurementFile::Read(out_, layout_, conditions);
    for (const ChartPatch& patch : layout_.Patches()) {
        if (patch.strip == 1 || patch.strip == 3) {
            spoilt.at(patch.id).lab[0] += 7.0;
        } else if (patch.strip == 2) {
            spoilt.erase(patch.id);
        }
    }
    conditions.layout = "printed.cgats";
    MeasurementFile::Write(out_, layout_, conditions, spoilt);

    const Outcome again = Read({"--strips", "B,D", "--no-calibrate"});
    ASSERT_EQ(again.exitCode, 0) << again.err;
    ExpectReadSaid(again.out,
                   "read 13 patches in 4 strips (B, D read again): wrote " + out_ + "\n");
    EXPECT_NE(again.err.find("reading strip B (1 of 2)"), std::string::npos) << again.err;
    EXPECT_NE(again.err.find("reading strip D (2 of 2)"), std::string::npos) << again.err;
    for (const char* other : {"reading strip A", "reading strip C"}) {
        EXPECT_EQ(again.err.find(other), std::string::npos) << again.err;
    }
    // B and D as the chart prints them, A kept, C still missing; the keywords say so.
    const It8Document file = It8Document::Load(out_);
    EXPECT_EQ(file.Keyword("STRIPS_READ").value_or(""), "3 of 4");
    EXPECT_EQ(file.Keyword("INCOMPLETE").value_or(""), "yes");
    EXPECT_EQ(file.Keyword("STRIPS_MISSING").value_or(""), "C");
    EXPECT_TRUE(std::regex_match(file.Keyword("CALIBRATION_BY_STRIP").value_or(""),
                                 std::regex("A: [0-9T:-]+Z; B: not calibrated; D: not calibrated")))
        << file.Keyword("CALIBRATION_BY_STRIP").value_or("");
    const ChartMeasurements now = MeasurementFile::Read(out_, layout_, conditions);
    ASSERT_EQ(now.size(), 13u);
    for (int set = 0; set < 18; ++set) {
        const ChartPatch& patch = layout_.Patches()[set];
        if (patch.strip == 2) {
            continue;
        }
        float expected[3];
        ASSERT_EQ(q5sim_printed_patch_lab(0, set, expected), 0);
        EXPECT_NEAR(now.at(patch.id).lab[0], expected[0], 0.01) << patch.Location();
    }

    // With C read again too, the file is the uninterrupted read's, and complete.
    const Outcome whole = Read({"--strips", "B-C"});
    ASSERT_EQ(whole.exitCode, 0) << whole.err;
    EXPECT_TRUE(Sets(out_) == uninterrupted) << FirstDifference(Sets(out_), uninterrupted);
    EXPECT_EQ(ReadText(out_).find("INCOMPLETE"), std::string::npos);
}

TEST_F(ChartCommandTest, StripsToReadAgainAreRefusedBeforeTheTableMoves) {
    LayChart(layoutPath_);
    ASSERT_EQ(Teach().exitCode, 0);
    const Outcome none = Read({"--strips", "B"});
    EXPECT_EQ(none.exitCode, 2);
    EXPECT_EQ(none.err, "q5t: there is no measurement file '" + out_ +
                            "' to read strips B again into: read the chart first\n");
    EXPECT_FALSE(std::filesystem::exists(out_));
    ASSERT_EQ(Read().exitCode, 0);
    const std::string before = ReadText(out_);
    const int movedBefore = Moves();
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {{"--strips", "B,E"}, "q5t: the chart has no strip E (it has 4 strips, A to D)\n"},
        {{"--strips", "b"},
         "q5t: --strips names strips by their letters, as in B,F or B-D, not 'b'\n"},
        {{"--strips", "B,,C"},
         "q5t: --strips names strips by their letters, as in B,F or B-D, not 'B,,C'\n"},
        {{"--strips", "C-A"},
         "q5t: --strips runs from the first strip to a later one, not 'C-A'\n"},
        {{"--strips", "B", "--resume"},
         "q5t: read-chart reads the strips the file lacks (--resume) or chosen strips again "
         "(--strips), not both\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1]);
        const Outcome refused = Read(c.args);
        EXPECT_EQ(refused.exitCode, 2);
        EXPECT_EQ(refused.err, c.err);
    }
    EXPECT_EQ(Moves(), movedBefore);
    EXPECT_EQ(ReadText(out_), before);
}

TEST_F(ChartCommandTest, APatchOfThePlacedChartIsMeasuredByItsName) {
    LayChart(layoutPath_);
    ASSERT_EQ(Teach().exitCode, 0);
    const std::string placement = folder_.File("printed.placement");
    const std::vector<std::string> patch = {"measure",     "--layout", layoutPath_,
                                            "--placement", placement,  "--calibrate"};
    // C2 is the twelfth patch of the target: the head goes there and reads its colour.
    std::vector<std::string> json = patch;
    json.insert(json.end(), {"--patch", "C2", "--json"});
    const Outcome measured = RunWith(json);
    ASSERT_EQ(measured.exitCode, 0) << measured.err;
    const nlohmann::json reading = ParseJson(measured.out);
    EXPECT_EQ(reading["patch"]["location"], "C2");
    EXPECT_EQ(reading["patch"]["sample_id"], "12");
    const Point c2 = OnTable(layout_, layout_.At(2, 1));
    EXPECT_NEAR(reading["position"]["x"].get<double>(), c2.x, 0.15);
    EXPECT_NEAR(reading["position"]["y"].get<double>(), c2.y, 0.15);
    float lab[3];
    ASSERT_EQ(q5sim_printed_patch_lab(0, 11, lab), 0);
    const char* const names[3] = {"L", "a", "b"};
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(reading["lab"][names[k]].get<double>(), lab[k], 0.05) << names[k];
    }
    // As text in inches, the patch named first.
    std::vector<std::string> text = patch;
    text.insert(text.end(), {"--patch", "A5", "--unit", "in"});
    const Outcome inches = RunWith(text);
    ASSERT_EQ(inches.exitCode, 0) << inches.err;
    const Point a5 = OnTable(layout_, layout_.At(0, 4));
    std::smatch at;
    ASSERT_TRUE(std::regex_search(inches.out, at,
                                  std::regex("^patch: A5 \\(sample 5\\)\nposition: ([0-9.]+) "
                                             "([0-9.]+) in\nreadings: 1\n")))
        << inches.out;
    EXPECT_NEAR(std::stod(at[1]) * 25.4, a5.x, 0.15);
    EXPECT_NEAR(std::stod(at[2]) * 25.4, a5.y, 0.15);

    // What names no patch of this chart moves nothing.
    const int movedBefore = Moves();
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const std::string none = " (its strips are A to D, of 5 patches, the last of 3)\n";
    const Case cases[] = {
        {{"--patch", "D4"}, "q5t: the layout has no patch D4" + none},
        {{"--patch", "E1"}, "q5t: the layout has no patch E1" + none},
        {{"--patch", "c2"}, "q5t: the layout has no patch c2" + none},
        {{"--patch", "C2", "--at", "10", "10"},
         "q5t: measure takes where to measure once: --at X Y or --patch C12, not both\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1]);
        std::vector<std::string> args = patch;
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome refused = RunWith(args);
        EXPECT_EQ(refused.exitCode, 2);
        EXPECT_EQ(refused.err, c.err);
    }
    const Outcome alone = RunWith({"measure", "--calibrate", "--patch", "C2"});
    EXPECT_EQ(alone.exitCode, 2);
    EXPECT_EQ(alone.err, "q5t: measure names a patch of a chart with --layout FILE --placement "
                         "FILE --patch C12, all three\n");
    EXPECT_EQ(Moves(), movedBefore);
}

namespace {

// A chart of two sheets of the printed chart's geometry: sheet 1 the printed layout, sheet 2
// its colours again in reverse order, named 19 to 36; the target's order alternates between
// the sheets (1, 19, 2, 20, ...).
ChartSheets TwoSheets() {
    const ChartLayout first = PrintedLayout();
    std::vector<ChartPatch> patches = first.Patches();
    for (std::size_t i = 0; i < patches.size(); ++i) {
        patches[i].id = std::to_string(i + 19);
        patches[i].device = first.Patches()[patches.size() - 1 - i].device;
        patches[i].expected = PrintersLab(patches[i].device);
    }
    const ChartLayout second(first.Space(), first.Geometry(), patches, first.Target());
    std::vector<std::string> order;
    for (int i = 1; i <= 18; ++i) {
        order.push_back(std::to_string(i));
        order.push_back(std::to_string(i + 18));
    }
    return ChartSheets({first, second}, order);
}

} // namespace

TEST_F(ChartCommandTest, TheSheetsOfAChartAreReadOneByOneIntoOneFileInTheTargetsOrder) {
    const ChartSheets chart = TwoSheets();
    const std::string two = folder_.File("two.cgats");
    const std::string out = folder_.File("two.ti3");
    LayoutFile::Write(two, chart);
    const auto read = [&](const std::string& sheet, std::vector<std::string> more = {}) {
        std::vector<std::string> args = {"read-chart",
                                         "--layout",
                                         two,
                                         "--sheet",
                                         sheet,
                                         "--placement",
                                         folder_.File("two-" + sheet + ".placement")};
        args.insert(args.end(), more.begin(), more.end());
        return RunWith(args);
    };
    LayChart(two);
    const Outcome whichSheet = Run({"teach", "--layout", two, "--from-simulator"});
    EXPECT_EQ(whichSheet.exitCode, 2);
    EXPECT_EQ(whichSheet.err, "q5t: the layout is a chart of 2 sheets: teach one of them with "
                              "--sheet K (1 to 2)\n");
    const Outcome taught = Run({"teach", "--layout", two, "--sheet", "1", "--from-simulator"});
    ASSERT_EQ(taught.exitCode, 0) << taught.err;
    EXPECT_NE(taught.out.find("wrote " + folder_.File("two-1.placement") + "\n"), std::string::npos)
        << taught.out;

    const Outcome first = read("1");
    ASSERT_EQ(first.exitCode, 0) << first.err;
    ExpectReadSaid(first.out, "read 18 patches in 4 strips of sheet 1 of 2: wrote " + out + "\n");
    const std::string one = ReadText(out);
    for (const char* line :
         {"SHEETS\t\"2\"", "SHEETS_READ\t\"1 of 2\"", "STRIPS_BY_SHEET\t\"1: A-D\"",
          "STRIPS_READ\t\"4 of 8\"", "INCOMPLETE\t\"yes\"", "STRIPS_MISSING\t\"2/A-D\""}) {
        EXPECT_NE(one.find(std::string("\n") + line + "\n"), std::string::npos) << line << "\n"
                                                                                << one;
    }
    EXPECT_TRUE(std::filesystem::exists(folder_.File("two-1.read.png")));
    MeasurementConditions conditions;
    const ChartMeasurements sheetOne = MeasurementFile::Read(out, chart, conditions);

    // What names no sheet, or no one sheet, is refused before the table moves.
    const int movedBefore = Moves();
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {{"read-chart", "--layout", two, "--placement", folder_.File("two-1.placement")},
         "q5t: the layout is a chart of 2 sheets: read one with --sheet K and its placement, "
         "two side by side with --sheet 1,2 and a --placement for each, or leave out "
         "--placement to be led through the sheets\n"},
        {{"read-chart", "--layout", two, "--sheet", "3", "--placement", "x.placement"},
         "q5t: the layout has no sheet 3 (its sheets are 1 to 2)\n"},
        {{"read-chart", "--layout", two, "--sheet", "1,2", "--placement",
          folder_.File("two-1.placement")},
         "q5t: read-chart reads 2 sheets here and is given where 1 sheet lies: --placement "
         "P1,P2 gives one for each sheet of --sheet, in its order\n"},
        {{"read-chart", "--layout", two, "--sheet", "1,1", "--placement", "a,b"},
         "q5t: --sheet names sheet 1 twice\n"},
        {{"read-chart", "--layout", two, "--strips", "B"},
         "q5t: --strips reads strips of one sheet: choose it with --sheet K\n"},
        {{"read-chart", "--layout", two, "--sheet", "1", "--placement",
          folder_.File("two-1.placement"), "--out", out},
         "q5t: '" + out +
             "' already holds sheet 1 of 2 whole (18 patches): --force reads it "
             "again over it\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        const Outcome refused = RunWith(c.args);
        EXPECT_EQ(refused.exitCode, 2);
        EXPECT_EQ(refused.err, c.err);
    }
    EXPECT_EQ(Moves(), movedBefore);
    EXPECT_EQ(ReadText(out), one);

    // Sheet 2, stopped in the middle and resumed: sheet 1 stays as it was read.
    const Outcome laid = Run({"--sim-chart", two, "--sim-sheet", "2@90,40,-1", "home"});
    ASSERT_EQ(laid.exitCode, 0) << laid.err;
    ASSERT_EQ(Run({"teach", "--layout", two, "--sheet", "2", "--from-simulator"}).exitCode, 0);
    err_.When("reading strip C", [] { std::raise(SIGINT); });
    const Outcome cut = read("2");
    EXPECT_EQ(cut.exitCode, 130);
    EXPECT_NE(cut.err.find("q5t: " + out +
                           " holds strips A-B (2 of 4) of sheet 2 of 2: the same "
                           "read-chart with --resume reads the rest\n"),
              std::string::npos)
        << cut.err;
    const std::string partial = ReadText(out);
    EXPECT_NE(partial.find("\nSTRIPS_BY_SHEET\t\"1: A-D; 2: A-B\"\n"), std::string::npos)
        << partial;
    EXPECT_NE(partial.find("\nSTRIPS_MISSING\t\"2/C-D\"\n"), std::string::npos) << partial;
    const Outcome resumed = read("2", {"--resume"});
    ASSERT_EQ(resumed.exitCode, 0) << resumed.err;
    ExpectReadSaid(resumed.out,
                   "read 18 patches in 4 strips of sheet 2 of 2 (resumed): wrote " + out + "\n");
    EXPECT_EQ(resumed.err.find("reading strip A"), std::string::npos) << resumed.err;

    // Complete: every patch in the target's order, each sheet's as it was read.
    const std::string whole = ReadText(out);
    EXPECT_EQ(whole.find("INCOMPLETE"), std::string::npos) << whole;
    EXPECT_NE(whole.find("\nSHEETS_READ\t\"2 of 2\"\n"), std::string::npos) << whole;
    const It8Document file = It8Document::Load(out);
    ASSERT_EQ(file.SetCount(), 36);
    const ChartMeasurements both = MeasurementFile::Read(out, chart, conditions);
    for (int set = 0; set < 36; ++set) {
        const ChartSheets::Where where = chart.TargetOrder()[set];
        const ChartPatch& patch = chart.Patch(where);
        SCOPED_TRACE(patch.id);
        EXPECT_EQ(file.Value(set, 0), patch.id);
        EXPECT_EQ(file.Value(set, 1), std::to_string(where.sheet) + "/" + patch.Location());
        if (where.sheet == 1) {
            EXPECT_EQ(both.at(patch.id).lab, sheetOne.at(patch.id).lab);
        } else {
            float lab[3];
            ASSERT_EQ(q5sim_sheet_patch_lab(0, 2, where.patch, lab), 0);
            EXPECT_NEAR(both.at(patch.id).lab[0], lab[0], 0.01);
        }
    }
    // A patch of sheet 2 by its name, which names no patch without the sheet.
    const std::vector<std::string> spot = {
        "measure",     "--layout", two,  "--placement", folder_.File("two-2.placement"),
        "--calibrate", "--patch",  "B3", "--json"};
    const Outcome unnamed = RunWith(spot);
    EXPECT_EQ(unnamed.exitCode, 2);
    EXPECT_EQ(unnamed.err, "q5t: the layout is a chart of 2 sheets: measure a patch of one of "
                           "them with --sheet K (1 to 2)\n");
    std::vector<std::string> named = spot;
    named.insert(named.end(), {"--sheet", "2"});
    const Outcome b3 = RunWith(named);
    ASSERT_EQ(b3.exitCode, 0) << b3.err;
    EXPECT_EQ(ParseJson(b3.out)["patch"]["sample_id"], "26");
    float b3Lab[3];
    ASSERT_EQ(q5sim_sheet_patch_lab(0, 2, 7, b3Lab), 0);
    EXPECT_NEAR(ParseJson(b3.out)["lab"]["L"].get<double>(), b3Lab[0], 0.05);

    // A strip of sheet 2 again, replaced in the file beside every other strip of both sheets.
    const std::string resumedSets = Sets(out);
    const Outcome strip = read("2", {"--strips", "B"});
    ASSERT_EQ(strip.exitCode, 0) << strip.err;
    ExpectReadSaid(strip.out, "read 18 patches in 4 strips of sheet 2 of 2 (B read again): wrote " +
                                  out + "\n");
    EXPECT_NE(strip.err.find("reading strip B (1 of 1)"), std::string::npos) << strip.err;
    EXPECT_TRUE(Sets(out) == resumedSets) << FirstDifference(Sets(out), resumedSets);

    // Read again whole over the resumed one: the same sets.
    ASSERT_EQ(read("2", {"--force"}).exitCode, 0);
    EXPECT_TRUE(Sets(out) == resumedSets) << FirstDifference(Sets(out), resumedSets);
}

namespace {

// Prints a layout with the simulated printer and lays it on the table at (x, y) turned by
// `degrees`, as --sim-chart and --sim-placement do, for a hand that swaps sheets while q5t runs.
void PrintAndLay(const ChartLayout& layout, double x, double y, double degrees) {
    std::vector<double> patches;
    for (const ChartPatch& patch : layout.Patches()) {
        const ChartPoint centre = layout.Centre(patch);
        patches.insert(patches.end(), {centre.x, centre.y});
        patches.insert(patches.end(), patch.device.begin(), patch.device.end());
    }
    const ChartGeometry& g = layout.Geometry();
    std::vector<double> marks;
    for (const ChartPoint& mark : g.marks) {
        marks.insert(marks.end(), {mark.x, mark.y, g.markSize, g.markLine});
    }
    ASSERT_EQ(q5sim_print_chart(0, Q5SIM_SPACE_RGB, g.paperWidth, g.paperHeight, g.patchWidth,
                                g.patchHeight, static_cast<int>(layout.Patches().size()),
                                patches.data(), static_cast<int>(marks.size() / 4), marks.data()),
              0)
        << q5sim_chart_error();
    ASSERT_EQ(q5sim_place_chart(0, x, y, degrees, 1.0), 0) << q5sim_chart_error();
}

// The user led through the sheets: lays each sheet asked for when asked for its first
// teaching patch, then brings the head over each teaching patch and presses Enter.
class SheetsAtTheTable : public LineInput {
public:
    SheetsAtTheTable(const ChartSheets& chart, std::vector<int> sheets)
        : chart_(chart), sheets_(std::move(sheets)) {}
    Result Wait(int) override {
        if (next_ >= 3 * sheets_.size()) {
            return Result::Closed;
        }
        const ChartLayout& sheet = chart_.Sheet(sheets_[next_ / 3]);
        if (next_ % 3 == 0) {
            PrintAndLay(sheet, 60.0 + 40.0 * static_cast<double>(next_ / 3), 45.0, 0.5);
        }
        const ChartPoint centre = sheet.Centre(*sheet.TeachingPatches()[next_ % 3]);
        Point p;
        EXPECT_EQ(q5sim_chart_to_table(0, centre.x, centre.y, &p.x, &p.y), 0);
        EXPECT_EQ(q5sim_move_head_by_hand(0, p.x + 0.3, p.y - 0.2), 0);
        ++next_;
        return Result::Line;
    }
    std::size_t Answered() const { return next_; }

private:
    const ChartSheets& chart_;
    std::vector<int> sheets_;
    std::size_t next_ = 0;
};

} // namespace

TEST_F(ChartCommandTest, WithoutASheetTheUserIsLedThroughTheSheetsTheFileLacks) {
    const ChartSheets chart = TwoSheets();
    const std::string two = folder_.File("two.cgats");
    const std::string out = folder_.File("two.ti3");
    LayoutFile::Write(two, chart);
    // Sheet 2 read already: only sheet 1 is asked for.
    PrintAndLay(chart.Sheet(2), 80.0, 40.0, 0.0);
    {
        SheetsAtTheTable hand(chart, {2});
        ASSERT_EQ(RunWith({"teach", "--layout", two, "--sheet", "2"}, &hand).exitCode, 0);
    }
    ASSERT_EQ(RunWith({"read-chart", "--layout", two, "--sheet", "2", "--placement",
                       folder_.File("two-2.placement")})
                  .exitCode,
              0);
    MeasurementConditions conditions;
    const ChartMeasurements sheetTwo = MeasurementFile::Read(out, chart, conditions);

    SheetsAtTheTable hand(chart, {1});
    const Outcome led = RunWith({"read-chart", "--layout", two}, &hand);
    ASSERT_EQ(led.exitCode, 0) << led.err;
    EXPECT_EQ(hand.Answered(), 3u);
    EXPECT_EQ(led.out.find("Lay sheet 2"), std::string::npos) << led.out;
    EXPECT_EQ(led.out.find("Lay sheet 1 of 2 on the table, then teach it.\nBring the head over "
                           "the middle of each patch by hand"),
              0u)
        << led.out;
    EXPECT_NE(led.out.find("wrote " + folder_.File("two-1.placement") + "\n"), std::string::npos)
        << led.out;
    EXPECT_NE(WithoutReadTimes(led.out).find("read 18 patches in 4 strips of sheet 1 of 2: wrote " +
                                             out + "\n" + out + " holds sheet 2 of 2 already\n" +
                                             out + " holds every sheet of the chart\n"),
              std::string::npos)
        << led.out;
    const ChartMeasurements both = MeasurementFile::Read(out, chart, conditions);
    ASSERT_EQ(both.size(), 36u);
    for (int i = 0; i < 18; ++i) {
        const ChartPatch& patch = chart.Sheet(1).Patches()[i];
        float lab[3];
        ASSERT_EQ(q5sim_printed_patch_lab(0, i, lab), 0);
        EXPECT_NEAR(both.at(patch.id).lab[0], lab[0], 0.01) << patch.Location();
        const std::string other = chart.Sheet(2).Patches()[i].id;
        EXPECT_EQ(both.at(other).lab, sheetTwo.at(other).lab);
    }

    // Whole now: led again, nothing is asked and nothing moves.
    const int movedBefore = Moves();
    SheetsAtTheTable none(chart, {});
    const Outcome again = RunWith({"read-chart", "--layout", two}, &none);
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(again.out.find("Lay sheet"), std::string::npos) << again.out;
    EXPECT_EQ(Moves(), movedBefore);
}

// q5t demo calibrates as q5t calibrate does: a failed dirt check twice again, then what it
// means.
TEST_F(ChartCommandTest, TheDemoCalibratesAgainAfterAFailedDirtCheck) {
    const auto [homeX, homeY] = Home();
    const std::vector<std::string> demo = {"demo", "--out", folder_.File("demo")};
    q5sim_instruments_clear_calls();
    ASSERT_EQ(RunWith(demo).exitCode, 0);
    const int each = q5sim_instruments_calls("Q5_Calibrate");
    ASSERT_GT(each, 0);

    ASSERT_EQ(q5sim_set_tile_dirt_spot(0, homeX, homeY - 1.0, 0.5, 0.3), 0);
    err_.When("calibrating again (2 of 3)", [] { q5sim_set_tile_dirt(0, 0.0); });
    q5sim_instruments_clear_calls();
    const Outcome once = RunWith(demo);
    EXPECT_EQ(once.exitCode, 0) << once.err;
    EXPECT_NE(once.out.find("  calibrate   on the white tile: done\n"), std::string::npos)
        << once.out;
    EXPECT_NE(once.err.find("q5t: the dirt check failed (the white tile read "), std::string::npos)
        << once.err;
    EXPECT_EQ(once.err.find("calibrating again (3 of 3)"), std::string::npos) << once.err;
    EXPECT_EQ(q5sim_instruments_calls("Q5_Calibrate"), 2 * each);

    ASSERT_EQ(q5sim_set_tile_dirt_spot(0, homeX, homeY - 1.0, 0.5, 0.3), 0);
    q5sim_instruments_clear_calls();
    const Outcome dirty = RunWith(demo);
    EXPECT_EQ(dirty.exitCode, 1);
    EXPECT_NE(dirty.err.find("calibrating again (3 of 3)\n"), std::string::npos) << dirty.err;
    EXPECT_NE(dirty.err.find("q5t: the white tile read differently at two places in 3 "
                             "calibrations, the last time by "),
              std::string::npos)
        << dirty.err;
    EXPECT_EQ(dirty.out.find("  calibrate"), std::string::npos) << dirty.out;
    EXPECT_EQ(q5sim_instruments_calls("Q5_Calibrate"), 3 * each);
}

TEST_F(ChartCommandTest, ACmyTargetIsLaidOutPrintedAndReadAsCmy) {
    // A CMY target as a target generator writes one (COLOR_REP "CMY", CMY_C/M/Y).
    const std::string target = folder_.File("cmy.ti1");
    {
        std::ofstream text(target);
        text << "CTI1\n\nCOLOR_REP \"CMY\"\n\nNUMBER_OF_FIELDS 4\nBEGIN_DATA_FORMAT\n"
                "SAMPLE_ID CMY_C CMY_M CMY_Y\nEND_DATA_FORMAT\n\nNUMBER_OF_SETS 24\nBEGIN_DATA\n";
        for (int i = 0; i < 24; ++i) {
            text << i + 1 << " " << i * 37 % 101 << " " << i * 53 % 101 << " " << i * 71 % 101
                 << "\n";
        }
        text << "END_DATA\n";
    }
    const std::string name = folder_.File("cmy");
    const Outcome laid = Run({"layout", target, "--out", name, "--paper", "A5", "--dpi", "60"});
    ASSERT_EQ(laid.exitCode, 0) << laid.err;
    const ChartLayout layout = LayoutFile::Read(name + ".cgats");
    EXPECT_EQ(layout.Space().kind, DeviceSpace::Kind::Cmy);
    EXPECT_EQ(layout.Space().fields, (std::vector<std::string>{"CMY_C", "CMY_M", "CMY_Y"}));
    // The picture: RGB, each patch the complement of its inks; the marks full ink.
    const Raster picture = ReadPng(name + ".png");
    ASSERT_EQ(picture.channels, 3);
    for (const ChartPatch& patch : layout.Patches()) {
        const ChartPoint centre = layout.Centre(patch);
        const int x = static_cast<int>(centre.x / 25.4 * 60),
                  y = static_cast<int>(centre.y / 25.4 * 60);
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(picture.At(x, y, c),
                      unsigned(std::lround((100.0 - patch.device[c]) / 100.0 * 255)))
                << patch.Location();
        }
    }

    // Printed in CMY by the simulated printer and read into a CMY measurement file.
    LayChart(name + ".cgats");
    const std::string placement = folder_.File("cmy.placement");
    ASSERT_EQ(Run({"teach", "--layout", name + ".cgats", "--from-simulator", "--out", placement})
                  .exitCode,
              0);
    const std::string measured = folder_.File("cmy.ti3");
    const Outcome read = RunWith(
        {"read-chart", "--layout", name + ".cgats", "--placement", placement, "--out", measured});
    ASSERT_EQ(read.exitCode, 0) << read.err;
    const It8Document file = It8Document::Load(measured);
    EXPECT_EQ(file.Keyword("COLOR_REP").value_or(""), "CMY_XYZ");
    ASSERT_EQ(file.SetCount(), 24);
    const int device = file.FieldIndex("CMY_C");
    const int lab = file.FieldIndex("LAB_L");
    ASSERT_GE(device, 0);
    ASSERT_EQ(file.FieldIndex("CMY_Y"), device + 2);
    for (int set = 0; set < 24; ++set) {
        const ChartPatch& patch = layout.Patches()[set];
        SCOPED_TRACE(patch.id);
        double values[3];
        float spectrum[36], expected[3];
        for (int c = 0; c < 3; ++c) {
            values[c] = file.Number(set, device + c);
            EXPECT_DOUBLE_EQ(values[c], patch.device[c]);
        }
        ASSERT_EQ(q5sim_printer_spectrum(Q5SIM_SPACE_CMY, values, spectrum), 0);
        q5sim_spectrum_to_lab(spectrum, expected);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(file.Number(set, lab + i), expected[i], 0.01);
        }
    }

    // Laid out again by what was measured: the order and the strip check's expected colours
    // follow the measurement file.
    const std::string again = folder_.File("cmy-measured");
    const Outcome relaid = Run({"layout", target, "--out", again, "--paper", "A5", "--dpi", "60",
                                "--reference", measured});
    ASSERT_EQ(relaid.exitCode, 0) << relaid.err;
    EXPECT_NE(relaid.out.find(" dE00 (from the reference cmy.ti3, a measurement file)\n"),
              std::string::npos)
        << relaid.out;
    const ChartLayout ordered = LayoutFile::Read(again + ".cgats");
    EXPECT_EQ(ordered.OrderKeywords().back(),
              (std::pair<std::string, std::string>{"ORDER_COLOURS",
                                                   "reference cmy.ti3 (a measurement file)"}));
    for (int set = 0; set < 24; ++set) {
        const ChartPatch& patch = ordered.Patches()[set];
        ASSERT_EQ(patch.id, file.Value(set, 0));
        ASSERT_TRUE(patch.expected.has_value()) << patch.id;
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR((*patch.expected)[i], file.Number(set, lab + i), 1e-4) << patch.id;
        }
    }
    // Measurements of CMY values do not cover an RGB target.
    const std::string rgb = folder_.File("rgb.ti1");
    std::ofstream(rgb) << "CTI1\nCOLOR_REP \"RGB\"\nNUMBER_OF_FIELDS 4\nBEGIN_DATA_FORMAT\n"
                          "SAMPLE_ID RGB_R RGB_G RGB_B\nEND_DATA_FORMAT\nNUMBER_OF_SETS 2\n"
                          "BEGIN_DATA\n1 0 0 0\n2 100 100 100\nEND_DATA\n";
    const Outcome refused = Run({"layout", rgb, "--reference", measured});
    EXPECT_EQ(refused.exitCode, 3);
    EXPECT_EQ(refused.err, "q5t: the reference '" + measured +
                               "' holds CMY device values (COLOR_REP 'CMY_XYZ'); the target's "
                               "are RGB\n");
}

TEST_F(ChartCommandTest, TwoSheetsSideBySideAreReadInOneRun) {
    const ChartSheets chart = TwoSheets();
    const std::string two = folder_.File("two.cgats");
    const std::string out = folder_.File("two.ti3");
    LayoutFile::Write(two, chart);
    const Outcome laid = Run(
        {"--sim-chart", two, "--sim-sheet", "1@60,40,0.5", "--sim-sheet", "2@340,60,-1", "home"});
    ASSERT_EQ(laid.exitCode, 0) << laid.err;
    for (const char* sheet : {"1", "2"}) {
        ASSERT_EQ(Run({"teach", "--layout", two, "--sheet", sheet, "--from-simulator"}).exitCode,
                  0);
    }
    const std::string placements =
        folder_.File("two-2.placement") + "," + folder_.File("two-1.placement");
    // One sheet alone: how many calls one calibration takes.
    q5sim_instruments_clear_calls();
    ASSERT_EQ(RunWith({"read-chart", "--layout", two, "--sheet", "1", "--placement",
                       folder_.File("two-1.placement"), "--out", folder_.File("one.ti3")})
                  .exitCode,
              0);
    const int calibration = q5sim_instruments_calls("Q5_Calibrate");
    ASSERT_GT(calibration, 0);
    q5sim_instruments_clear_calls();
    const Outcome both =
        RunWith({"read-chart", "--layout", two, "--sheet", "2,1", "--placement", placements});
    ASSERT_EQ(both.exitCode, 0) << both.err;
    // The sheets side by side after one calibration, which the file names for both.
    EXPECT_EQ(q5sim_instruments_calls("Q5_Calibrate"), calibration);
    EXPECT_EQ(WithoutReadTimes(both.out),
              "read 18 patches in 4 strips of sheet 2 of 2: wrote " + out +
                  "\nread 18 patches in 4 strips of sheet 1 of 2: wrote " + out + "\n");
    const std::string whole = ReadText(out);
    EXPECT_NE(whole.find("\nSHEETS_READ\t\"2 of 2\"\n"), std::string::npos) << whole;
    EXPECT_TRUE(std::regex_search(
        whole, std::regex("\nCALIBRATION_TIME\t\"([0-9T:-]+Z)\"\n(.*\n)*CALIBRATION_BY_STRIP\t\"1/"
                          "A-D: \\1; 2/A-D: \\1\"\n")))
        << whole;
    MeasurementConditions conditions;
    const ChartMeasurements measured = MeasurementFile::Read(out, chart, conditions);
    ASSERT_EQ(measured.size(), 36u);
    // Each sheet's patches as that sheet prints them where it lies.
    for (int sheet = 1; sheet <= 2; ++sheet) {
        for (int i = 0; i < 18; ++i) {
            const ChartPatch& patch = chart.Sheet(sheet).Patches()[i];
            float lab[3];
            ASSERT_EQ(q5sim_sheet_patch_lab(0, sheet, i, lab), 0);
            EXPECT_NEAR(measured.at(patch.id).lab[0], lab[0], 0.01)
                << sheet << "/" << patch.Location();
        }
    }
}

TEST_F(ChartCommandTest, AChartOfOneSheetIsItsSheetOne) {
    LayChart(layoutPath_);
    ASSERT_EQ(Teach().exitCode, 0);
    const Outcome second = Read({"--sheet", "2"});
    EXPECT_EQ(second.exitCode, 2);
    EXPECT_EQ(second.err, "q5t: the layout has no sheet 2 (it is a chart of one sheet)\n");
    EXPECT_FALSE(std::filesystem::exists(out_));
    // --sheet 1 reads it as without: the same words, the file in the one-sheet form.
    const Outcome first = Read({"--sheet", "1"});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    ExpectReadSaid(first.out, "read 18 patches in 4 strips: wrote " + out_ + "\n");
    const std::string text = ReadText(out_);
    EXPECT_EQ(text.find("SHEETS"), std::string::npos) << text;
    EXPECT_NE(text.find("\"A1\""), std::string::npos) << text;
    EXPECT_TRUE(std::filesystem::exists(folder_.File("printed.read.png")));
}
