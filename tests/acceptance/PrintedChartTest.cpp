// SPDX-License-Identifier: MIT
// Scans along the strips of a sheet printed by the simulated printer, laid a little skewed,
// with the instrument's noise on: recognition tells neighbouring patches apart where a real
// chart's would be, and no further.
#include "Scenario.h"

using PrintedChartScan = Scenario;

namespace {

constexpr double PatchWidth = 8.0;
constexpr double PatchHeight = 8.0;

struct Strip {
    double y;                    // centre line, chart millimetres
    double firstX;               // centre of the first patch
    double pitch;                // centre to centre along the strip
    std::vector<double> greyInk; // K per patch
};

// Prints the strips in grey (black ink, "K"), lays the sheet turned by 1.5 degrees and 0.4 %
// large, and returns the patches' spectra strip by strip.
std::vector<std::vector<std::vector<float>>> Lay(const std::vector<Strip>& strips) {
    std::vector<double> patches;
    for (const Strip& strip : strips)
        for (size_t i = 0; i < strip.greyInk.size(); ++i)
            patches.insert(patches.end(),
                           {strip.firstX + strip.pitch * double(i), strip.y, strip.greyInk[i]});
    const double marks[] = {5, 5, 4, 0.5, 185, 5, 4, 0.5, 5, 95, 4, 0.5};
    EXPECT_EQ(q5sim_print_chart(0, Q5SIM_SPACE_K, 190, 100, PatchWidth, PatchHeight,
                                int(patches.size() / 3), patches.data(), 3, marks),
              0);
    EXPECT_EQ(q5sim_place_chart(0, 150.0, 120.0, 1.5, 1.004), 0);
    std::vector<std::vector<std::vector<float>>> spectra;
    int index = 0;
    for (const Strip& strip : strips) {
        spectra.emplace_back();
        for (size_t i = 0; i < strip.greyInk.size(); ++i, ++index) {
            std::vector<float> s(36);
            EXPECT_EQ(q5sim_printed_patch_spectrum(0, index, s.data()), 0);
            spectra.back().push_back(s);
        }
    }
    return spectra;
}

// From a quarter patch inside the first patch to a quarter patch inside the last.
int ScanStrip(const Strip& strip) {
    const double first = strip.firstX - PatchWidth / 4;
    const double last =
        strip.firstX + strip.pitch * double(strip.greyInk.size() - 1) + PatchWidth / 4;
    double sx, sy, ex, ey;
    EXPECT_EQ(q5sim_chart_to_table(0, first, strip.y, &sx, &sy), 0);
    EXPECT_EQ(q5sim_chart_to_table(0, last, strip.y, &ex, &ey), 0);
    EXPECT_EQ(Q5_Scan(float(sx), float(sy), float(ex), float(ey)), 0) << Q5_GetOption("LastError");
    return Q5_GetNumberOfAvailableSamples();
}

float MostApart(const std::vector<float>& a, const std::vector<float>& b) {
    float most = 0.0f;
    for (size_t i = 0; i < a.size(); ++i)
        most = std::max(most, std::fabs(a[i] - b[i]));
    return most;
}

} // namespace

TEST_F(PrintedChartScan, NeighboursThatDifferAreToldApartEvenInTheDark) {
    ASSERT_EQ(q5sim_instruments_set_noise(1, 0.05, 7), 0);
    // Dark neighbours a few dE apart differ by less than 0.02 in reflectance: the colour
    // tells them apart. Then a ramp, and a strip whose patches alternate.
    const std::vector<Strip> strips = {
        {20.0, 20.0, PatchWidth, {100, 94, 88, 82, 88, 94, 100, 94}},
        {40.0, 20.0, PatchWidth, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}},
        {60.0, 20.0, PatchWidth, {100, 0, 100, 0, 50, 0, 50}},
    };
    const auto spectra = Lay(strips);
    ASSERT_LT(MostApart(spectra[0][2], spectra[0][3]), 0.02f) << "the case this is about";
    ASSERT_EQ(Q5_Calibrate(), 0) << LastError();
    for (size_t s = 0; s < strips.size(); ++s) {
        ASSERT_EQ(ScanStrip(strips[s]), int(strips[s].greyInk.size())) << "strip " << s;
        for (size_t i = 0; i < spectra[s].size(); ++i) {
            float expected[3], measured[3];
            q5sim_spectrum_to_lab(spectra[s][i].data(), expected);
            ASSERT_EQ(Q5_GetTriStimulus(measured, int(i)), 0);
            EXPECT_LT(DeltaE(measured, expected), 0.3) << "strip " << s << " patch " << i;
        }
    }
}

TEST_F(PrintedChartScan, PaperBetweenPatchesAndEqualNeighboursCountAsTheyAre) {
    // Patches 2 mm apart along the strip: the paper between them is a patch of its own, as
    // for any instrument that cuts where the colour changes. Equal neighbours are one.
    const std::vector<Strip> strips = {
        {20.0, 20.0, PatchWidth + 2.0, {40, 70, 20, 90}},
        {40.0, 20.0, PatchWidth, {40, 40, 70, 70, 70, 20}},
        // A patch that prints like paper next to the paper around it changes nothing.
        {60.0, 20.0, PatchWidth + 2.0, {0, 50}},
    };
    Lay(strips);
    ASSERT_EQ(Q5_Calibrate(), 0) << LastError();
    EXPECT_EQ(ScanStrip(strips[0]), 4 + 3);
    EXPECT_EQ(ScanStrip(strips[1]), 3);
    EXPECT_EQ(ScanStrip(strips[2]), 2) << "a patch printed like paper runs into the gap";
}

TEST_F(PrintedChartScan, HeadGoesWhereAHandPushesItWhileTheMotorsAreFree) {
    EXPECT_EQ(q5sim_move_head_by_hand(0, 200.0, 150.0), -1) << "motors not up yet";
    ASSERT_EQ(Q5_IsTableConnected(), 0) << LastError();
    ASSERT_EQ(Option("Q5THoldPosition"), "no");
    ASSERT_EQ(q5sim_move_head_by_hand(0, 200.0, 150.0), 0);
    float x = 0, y = 0;
    ASSERT_EQ(Q5_GetPosition(&x, &y), 0) << LastError();
    EXPECT_EQ(x, 200.0f);
    EXPECT_EQ(y, 150.0f);
    EXPECT_EQ(q5sim_move_head_by_hand(0, 700.0, 150.0), -1) << "beyond the travel";
    // A move leaves the motors holding the head.
    ASSERT_EQ(Q5_SetPosition(250.0f, 150.0f), 0) << LastError();
    ASSERT_EQ(Option("Q5THoldPosition"), "yes");
    EXPECT_EQ(q5sim_move_head_by_hand(0, 200.0, 150.0), -1);
    EXPECT_EQ(Head(), std::make_pair(250.0, 150.0));
}
