// SPDX-License-Identifier: MIT
// CGATS files written and read in a process whose locale writes numbers with a comma.
#include "Charts/Files/CgatsFile.h"
#include "Charts/ChartError.h"
#include "Subprocess.h"

#include <clocale>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>

using namespace Varneth::Charts;

// glibc keeps the list it parsed from LOCPATH for the rest of the process; LeakSanitizer
// (in the sanitized build) is told that this one is not the test's.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:__argz_add_sep\n";
}

namespace {

std::vector<MeasuredPatch> SomePatches() {
    std::vector<MeasuredPatch> patches(3);
    for (int i = 0; i < 3; ++i) {
        patches[i].name = RowName(1) + std::to_string(i + 1);
        patches[i].row = 1;
        patches[i].column = i;
        patches[i].lab = {12.3456 + i, -65.4321, 0.5};
        for (int band = 0; band < SpectralBands; ++band) {
            patches[i].spectrum[band] = 0.012345 * (band + 1) + i;
        }
    }
    return patches;
}

// This thread in the comma locale for the object's lifetime, as for a host that chose it.
class CommaLocale {
public:
    explicit CommaLocale(const std::string& folder) {
        setenv("LOCPATH", folder.c_str(), 1);
        comma_ = newlocale(LC_ALL_MASK, "de_DE.UTF-8", locale_t(nullptr));
        unsetenv("LOCPATH");
        if (comma_ != locale_t(nullptr)) {
            previous_ = uselocale(comma_);
        }
    }
    ~CommaLocale() {
        if (comma_ != locale_t(nullptr)) {
            uselocale(previous_);
            freelocale(comma_);
        }
    }
    bool Active() const { return comma_ != locale_t(nullptr); }

private:
    locale_t comma_ = locale_t(nullptr);
    locale_t previous_ = locale_t(nullptr);
};

} // namespace

TEST(CgatsFileTest, RoundTripsUnderADecimalCommaLocale) {
    TemporaryFolder folder;
    if (!BuildCommaLocale(folder.File("locales"))) {
        GTEST_SKIP() << "no locale with a decimal comma can be built here";
    }
    const std::string path = folder.File("patches.cgats");
    const std::vector<MeasuredPatch> written = SomePatches();
    std::vector<MeasuredPatch> read;
    {
        CommaLocale comma(folder.File("locales"));
        ASSERT_TRUE(comma.Active());
        CgatsFile::Write(path, CgatsHeader{}, written);
        read = CgatsFile::Read(path);
        EXPECT_TRUE(CgatsFile::HasSpectra(path));
    }
    const std::string text = ReadText(path);
    EXPECT_NE(text.find("\tB2\t13.3456\t-65.4321\t0.5000\t1.012345\t"), std::string::npos) << text;
    ASSERT_EQ(read.size(), written.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].name, written[i].name);
        for (int c = 0; c < 3; ++c) {
            EXPECT_DOUBLE_EQ(read[i].lab[c], written[i].lab[c]);
        }
        for (int band = 0; band < SpectralBands; ++band) {
            EXPECT_NEAR(read[i].spectrum[band], written[i].spectrum[band], 1e-9);
        }
    }
}

TEST(CgatsFileTest, RefusesFilesItCannotUse) {
    TemporaryFolder folder;
    struct Case {
        const char* name;
        const char* content;
    };
    const Case cases[] = {
        {"not-cgats", "hello\n"},
        {"no-ids", "CGATS.17\nNUMBER_OF_FIELDS\t1\nBEGIN_DATA_FORMAT\nLAB_L\nEND_DATA_FORMAT\n"
                   "NUMBER_OF_SETS\t1\nBEGIN_DATA\n50\nEND_DATA\n"},
        {"bad-number", "CGATS.17\nNUMBER_OF_FIELDS\t2\nBEGIN_DATA_FORMAT\nSAMPLE_ID\tLAB_L\n"
                       "END_DATA_FORMAT\nNUMBER_OF_SETS\t1\nBEGIN_DATA\n1\tfifty\nEND_DATA\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.File(c.name);
        std::ofstream(path) << c.content;
        EXPECT_THROW(CgatsFile::Read(path), ChartError);
    }
    EXPECT_THROW(CgatsFile::Read(folder.File("missing")), ChartError);
    EXPECT_THROW(
        CgatsFile::Write(folder.File("no/such/folder/x.cgats"), CgatsHeader{}, SomePatches()),
        ChartError);
}
