// SPDX-License-Identifier: MIT
// Scans along a row of the chart.
#include "Scenario.h"

#include <algorithm>
#include <sstream>

using Scanning = Scenario;

namespace {

struct Line {
    float sx, sy, ex, ey;
};

Line RowLine(int row) {
    double sx, sy, ex, ey;
    EXPECT_EQ(q5sim_chart_row_scan_line(0, row, &sx, &sy, &ex, &ey), 0);
    return {float(sx), float(sy), float(ex), float(ey)};
}

} // namespace

TEST_F(Scanning, EveryRowComesBackPatchByPatchInTheChartsColours) {
    ASSERT_EQ(Q5_Calibrate(), 0) << LastError();
    SelectLab();
    const int columns = q5sim_chart_columns(0);
    ASSERT_GT(columns, 2);
    for (int row = 0; row < q5sim_chart_rows(0); ++row) {
        const Line line = RowLine(row);
        ASSERT_EQ(Q5_Scan(line.sx, line.sy, line.ex, line.ey), 0) << row << ": " << LastError();
        EXPECT_NEAR(Head().first, line.ex, 1e-4) << row;
        EXPECT_EQ(Option("Q5THoldPosition"), "yes") << row;
        ASSERT_EQ(Q5_GetNumberOfAvailableSamples(), columns) << "row " << row;
        for (int column = 0; column < columns; ++column) {
            float expected[3], measured[3];
            ASSERT_EQ(q5sim_chart_patch_lab(0, row, column, expected), 0);
            ASSERT_EQ(Q5_GetTriStimulus(measured, column), 0) << LastError();
            EXPECT_LT(DeltaE(measured, expected), 0.5)
                << "row " << row << ", patch " << column << ": L " << measured[0] << " a "
                << measured[1] << " b " << measured[2] << " expected L " << expected[0] << " a "
                << expected[1] << " b " << expected[2];
        }
    }
}

TEST_F(Scanning, BackwardsAlongARowGivesThePatchesInReverse) {
    ASSERT_EQ(Q5_Calibrate(), 0) << LastError();
    SelectLab();
    const Line line = RowLine(1);
    ASSERT_EQ(Q5_Scan(line.ex, line.ey, line.sx, line.sy), 0) << LastError();
    const int columns = q5sim_chart_columns(0);
    ASSERT_EQ(Q5_GetNumberOfAvailableSamples(), columns);
    for (int i = 0; i < columns; ++i) {
        float expected[3], measured[3];
        ASSERT_EQ(q5sim_chart_patch_lab(0, 1, columns - 1 - i, expected), 0);
        ASSERT_EQ(Q5_GetTriStimulus(measured, i), 0);
        EXPECT_LT(DeltaE(measured, expected), 0.5) << i;
    }
}

TEST_F(Scanning, ScanInInchesCoversTheSameRow) {
    ASSERT_EQ(Q5_Calibrate(), 0) << LastError();
    ASSERT_EQ(Q5_SetOption("5030", "2"), 0);
    const Line mm = RowLine(0);
    ASSERT_EQ(Q5_Scan(mm.sx / 25.4f, mm.sy / 25.4f, mm.ex / 25.4f, mm.ey / 25.4f), 0)
        << LastError();
    EXPECT_EQ(Q5_GetNumberOfAvailableSamples(), q5sim_chart_columns(0));
}

// A scan whose end lies off the table fails as a move there does, with the controller's own
// reason, at once: the controller ends the move as soon as it takes it, while the ramp data
// are being read. Nothing is measured and the motors are free again.
TEST_F(Scanning, EndOffTheTableFailsAtOnceWithTheControllersReason) {
    ASSERT_EQ(Q5_Calibrate(), 0) << LastError();
    EXPECT_EQ(Q5_SetPosition(700.0f, 100.0f), 102);
    EXPECT_EQ(LastError(), "Position out of range.");

    ASSERT_EQ(Q5_SetPosition(100.0f, 100.0f), 0) << LastError();
    ASSERT_EQ(Q5_TriggerMeasurement(), 0);
    q5sim_instruments_clear_calls();
    const uint64_t start = q5sim_now_us();
    EXPECT_EQ(Q5_Scan(100.0f, 100.0f, 700.0f, 100.0f), 102);
    EXPECT_EQ(LastError(), "Position out of range.");
    // Well within one reply time-out (2 s), not after the wait for the move's end ran out.
    EXPECT_LT(q5sim_now_us() - start, 500000u);
    EXPECT_EQ(q5sim_instruments_calls("Q5_TriggerCountedScan"), 0);
    EXPECT_EQ(Q5_GetNumberOfAvailableSamples(), 0);
    EXPECT_EQ(Option("Q5THoldPosition"), "no");
    EXPECT_EQ(Head(), std::make_pair(100.0, 100.0));

    // The table takes the next scan as usual.
    const Line line = RowLine(0);
    ASSERT_EQ(Q5_Scan(line.sx, line.sy, line.ex, line.ey), 0) << LastError();
    EXPECT_EQ(Q5_GetNumberOfAvailableSamples(), q5sim_chart_columns(0));
}

// A scan that starts where it ends, with no delay after it, ends its move as soon as the
// controller takes it, without an error: only an error answer ends a scan at once. Its
// completion answer, come while the ramp data were read, was another command's for that
// read, and the wait for the move's end runs out.
TEST_F(Scanning, OfNoLengthWithoutDelayWaitsInVainForTheMovesEnd) {
    ASSERT_EQ(Q5_Calibrate(), 0) << LastError();
    ASSERT_EQ(Q5_SetOption("Q5TScanDelay", "0"), 0);
    ASSERT_EQ(Q5_SetPosition(100.0f, 100.0f), 0) << LastError();
    EXPECT_EQ(Q5_Scan(100.0f, 100.0f, 100.0f, 100.0f), 1);
    EXPECT_EQ(LastError(), "Read timeout.");
    EXPECT_EQ(Q5_GetNumberOfAvailableSamples(), 0);
    EXPECT_EQ(Option("Q5THoldPosition"), "no");
}

// A coordinate of a scan lies on the unit the host wrote, as for a move.
TEST_F(Scanning, EndsOnTheUnitTheHostWrote) {
    ASSERT_EQ(Q5_Calibrate(), 0) << LastError();
    const Line line = RowLine(0);
    ASSERT_EQ(Q5_Scan(line.sx, 76.2f, line.ex, 76.2f), 0) << LastError();
    EXPECT_NEAR(Head().second, 76.2, 1e-9);
    ASSERT_EQ(Q5_SetOption("5030", "2"), 0);
    ASSERT_EQ(Q5_Scan(line.sx / 25.4f, 3.0f, line.ex / 25.4f, 3.0f), 0) << LastError();
    EXPECT_NEAR(Head().second, 76.2, 1e-9);
}

// Where each sample of the last scan was taken, by the ramp, for a host that cuts the samples
// itself: with the recognition off one position for every sample, rising from the start to
// the length of the move, then running back once the head would have stopped; none before a
// scan and none after a scan that failed.
TEST_F(Scanning, WithoutRecognitionEverySampleHasWhereTheRampPutsIt) {
    EXPECT_EQ(Option("Q5TScanSamplePositions"), "");
    ASSERT_EQ(Q5_Calibrate(), 0) << LastError();
    const Line line = RowLine(0);
    const auto positions = [] {
        std::vector<int> values;
        std::istringstream text(Option("Q5TScanSamplePositions"));
        for (int value = 0; text >> value;) {
            values.push_back(value);
        }
        return values;
    };
    ASSERT_EQ(Q5_Scan(line.sx, line.sy, line.ex, line.ey), 0) << LastError();
    const std::vector<int> recognised = positions();
    EXPECT_EQ(recognised.size() % 10, 0u);
    EXPECT_EQ(Q5_GetNumberOfAvailableSamples(), q5sim_chart_columns(0));

    ASSERT_EQ(Q5_SetOption("Q5TRecognitionAlgorithm", "0"), 0);
    ASSERT_EQ(Q5_Scan(line.sx, line.sy, line.ex, line.ey), 0) << LastError();
    const std::vector<int> raw = positions();
    ASSERT_EQ(static_cast<int>(raw.size()), Q5_GetNumberOfAvailableSamples());
    EXPECT_EQ(raw, recognised) << "the same ramp, whatever the recognition";
    const auto top = std::max_element(raw.begin(), raw.end());
    EXPECT_EQ(raw.front(), 0);
    EXPECT_TRUE(std::is_sorted(raw.begin(), top + 1));
    EXPECT_NEAR(*top, (line.ex - line.sx) * 10.0, 3.0);
    EXPECT_LT(raw.back(), *top);

    q5sim_instruments_fail_next("Q5_TriggerCountedScan", 42);
    EXPECT_EQ(Q5_Scan(line.sx, line.sy, line.ex, line.ey), 42);
    EXPECT_EQ(Option("Q5TScanSamplePositions"), "");
}
