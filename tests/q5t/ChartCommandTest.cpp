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
    EXPECT_EQ(read.out, "read 18 patches in 4 strips: wrote " + out_ + "\n");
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
    EXPECT_EQ(forced.out, "read 18 patches in 4 strips (resumed): wrote " + out_ + "\n");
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

TEST_F(ChartCommandTest, AStripThatKeepsMiscountingIsReadAgainThenStopsTheRead) {
    const ChartLayout twins = PrintedLayout(true);
    LayoutFile::Write(layoutPath_, twins);
    LayChart(layoutPath_);
    ASSERT_EQ(Teach().exitCode, 0);
    const Outcome read = Read({"--retries", "1"});
    EXPECT_EQ(read.exitCode, 1);
    // Each attempt by name, the last without "again".
    EXPECT_NE(read.err.find("q5t: strip D: 2 patches recognised, 3 expected: reading it again\n"),
              std::string::npos)
        << read.err;
    EXPECT_NE(read.err.find("q5t: strip D: 2 patches recognised, 3 expected\n"), std::string::npos)
        << read.err;
    EXPECT_NE(read.err.find("q5t: the read stopped at strip D: 2 patches recognised, 3 "
                            "expected (2 attempts)\n"),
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
        EXPECT_EQ(resumed.out, "read 18 patches in 4 strips (resumed): wrote " + out_ + "\n");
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
    // Strip D miscounts whatever is done: the read stops after strip C.
    const ChartLayout twins = PrintedLayout(true);
    LayoutFile::Write(layoutPath_, twins);
    LayChart(layoutPath_);
    ASSERT_EQ(Teach().exitCode, 0);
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
        err_.When("reading strip B (2 of 4), again", [] {
            ASSERT_EQ(q5sim_place_chart(0, 70, 50, 1.5, 1.0), 0) << q5sim_chart_error();
        });
    });
    const Outcome read = Read({"--reference", reference, "--retries", "1"});
    EXPECT_EQ(read.exitCode, 1);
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

    // A read that ends the chart draws the picture again: every strip read, none again.
    const Outcome resumed = Read({"--resume", "--reference", reference});
    EXPECT_EQ(resumed.exitCode, 1) << resumed.err; // strip D still miscounts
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
    const std::vector<std::vector<std::string>> commands = {
        {"calibrate"},
        {"read-chart", "--layout", layoutPath_, "--placement", folder_.File("printed.placement"),
         "--out", out_, "--force"}};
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
