// Scans along a row of the chart.
#include "Scenario.h"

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
