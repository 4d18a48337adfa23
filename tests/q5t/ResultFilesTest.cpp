// SPDX-License-Identifier: MIT
// The files q5t writes, read back with Little CMS and libpng and checked against the chart
// the simulator laid on the table.
#include "ChartFiles.h"
#include "Q5tFixture.h"

#include <regex>

class ResultFilesTest : public Q5tFixture {
protected:
    // read-chart over the whole simulated chart; returns the CGATS and PNG files.
    ChartFiles ReadChart(const std::vector<std::string>& environment = {}, bool inProcess = true) {
        const std::string cgats = folder_.File("chart.cgats");
        const std::string png = folder_.File("chart.png");
        // Calibrated in the same run: each run starts from the simulator's default world.
        std::vector<std::string> args = {"read-chart", "--calibrate"};
        for (const std::string& arg : ChartArguments()) {
            args.push_back(arg);
        }
        args.insert(args.end(), {"--cgats", cgats, "--png", png});
        if (inProcess) {
            const Outcome outcome = Run(args);
            EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
        } else {
            args.insert(args.begin(), Q5tExecutable());
            const ProcessResult result = RunProcess(args, environment);
            EXPECT_EQ(result.exitCode, 0) << result.err;
            EXPECT_EQ(result.err, "");
        }
        return ChartFiles(cgats, png);
    }
};

TEST_F(ResultFilesTest, CgatsFileHoldsTheChartsPatchesInOrder) {
    ReadChart().ExpectCgatsMatchesChart();
}

TEST_F(ResultFilesTest, PictureShowsEachPatchAsItsSrgbSwatch) {
    ReadChart().ExpectPictureShowsThePatches();
}

TEST_F(ResultFilesTest, NumbersUseAPointWhateverTheLocale) {
    const std::string locales = folder_.File("locales");
    if (!BuildCommaLocale(locales)) {
        GTEST_SKIP() << "no locale with a decimal comma can be built here";
    }
    // glibc's setlocale keeps a copy of LOCPATH for good, which LeakSanitizer would report.
    const ChartFiles files = ReadChart(
        {"LOCPATH=" + locales, "LC_ALL=de_DE.UTF-8", "ASAN_OPTIONS=detect_leaks=0"}, false);
    const std::string text = ReadText(folder_.File("chart.cgats"));
    const std::size_t data = text.find("BEGIN_DATA\n");
    ASSERT_NE(data, std::string::npos) << text;
    EXPECT_EQ(text.find(',', data), std::string::npos);
    EXPECT_TRUE(std::regex_search(text.substr(data), std::regex("\t-?[0-9]+\\.[0-9]{4}\t")));
    files.ExpectCgatsMatchesChart();
}
