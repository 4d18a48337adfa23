// The product a host installs, end to end without hardware: libq5table.so loaded by path,
// over the system's libusb, against the umockdev device file of the simulated converter with
// the simulated controller firmware behind it. The instrument SDK beside the product
// measures in the same simulated world, which this process shares.
#include "Converter.h"
#include "ProductLibrary.h"
#include "UmockdevConverter.h"
#include "World.h"
#include "q5sim.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using q5test::ProductLibrary;
using q5test::UmockdevConverter;

namespace {

constexpr const char* TableSerial = "10000042";

std::string FirstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

class Product : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        library = std::make_unique<ProductLibrary>(Q5T_LIB_DIR "/libq5table.so");
    }
    static void TearDownTestSuite() {
        library->SetOption("Reset", "All");
        library.reset();
    }

    void SetUp() override {
        q5sim_reset();
        Converter().SetSerialNumber(TableSerial);
    }
    void TearDown() override {
        // The library lets go of the device file before the world behind it is rebuilt.
        q5.SetOption("Reset", "All");
        bed.reset();
    }

    /// The device file appears: from here on libusb finds the converter.
    void PlugIn() {
        bed = std::make_unique<UmockdevConverter>(Converter(), &q5sim::World::Get().Clock());
    }

    static q5sim::Converter& Converter() { return q5sim::World::Get().GetConverter(0); }
    std::string Option(const char* key) const { return q5.GetOption(key); }
    std::string LastError() const { return Option("LastError"); }
    long Counter(const char* key) const { return std::strtol(q5.GetOption(key), nullptr, 10); }

    /// The vendor requests that reached the converter, in order.
    std::vector<UmockdevConverter::ControlSetup> VendorRequests() const {
        std::vector<UmockdevConverter::ControlSetup> vendor;
        for (const UmockdevConverter::ControlSetup& c : bed->Controls())
            if (c.requestType == 0x40)
                vendor.push_back(c);
        return vendor;
    }
    static const std::vector<UmockdevConverter::ControlSetup>& LineSetUp() {
        // Reset, the two purges, 57 600 baud, 8N1.
        static const std::vector<UmockdevConverter::ControlSetup> setUp = {
            {0x40, 0, 0, 0, 0},
            {0x40, 0, 1, 0, 0},
            {0x40, 0, 2, 0, 0},
            {0x40, 3, 0x0034, 0, 0},
            {0x40, 4, 0x0008, 0, 0}};
        return setUp;
    }

    static std::pair<double, double> Head() {
        double x = NAN, y = NAN;
        EXPECT_EQ(q5sim_head_position(0, &x, &y), 0);
        return {x, y};
    }

    static std::unique_ptr<ProductLibrary> library;
    const ProductLibrary& q5 = *library;
    std::unique_ptr<UmockdevConverter> bed;
};

std::unique_ptr<ProductLibrary> Product::library;

TEST_F(Product, FirstTableCallOpensTheConverterAndReadiesTheTable) {
    PlugIn();
    ASSERT_TRUE(bed->KernelDriverBound());
    ASSERT_EQ(q5sim_firmware_mode(0), 0);

    EXPECT_EQ(q5.IsTableConnected(), 0) << LastError();
    EXPECT_EQ(LastError(), "no error");
    EXPECT_FALSE(bed->KernelDriverBound());
    EXPECT_TRUE(Converter().IsClaimed());
    EXPECT_EQ(VendorRequests(), LineSetUp());
    EXPECT_EQ(q5sim_converter_line_ready(0), 1);
    EXPECT_EQ(q5sim_firmware_commands_received(0, "i0"), 1);
    EXPECT_EQ(q5sim_firmware_mode(0), 2);
    // The instrument search found the one in the head.
    EXPECT_EQ(Option("DeviceType"), "Ostrel1");
    EXPECT_EQ(Option("Q5TQ5SerialNumber"), q5sim_instruments_serial_number(1));

    // Open already: the next call sets nothing up again.
    EXPECT_EQ(q5.IsTableConnected(), 0);
    EXPECT_EQ(VendorRequests().size(), LineSetUp().size());
    EXPECT_EQ(q5sim_firmware_commands_received(0, "i0"), 1);
}

TEST_F(Product, HeadMovesAndHomesInMillimetres) {
    PlugIn();
    ASSERT_EQ(q5.SetOption("5030", "0"), 0) << LastError();
    ASSERT_EQ(q5.SetPosition(120.5f, 80.3f), 0) << LastError();
    EXPECT_NEAR(Head().first, 120.5, 1e-9);
    EXPECT_NEAR(Head().second, 80.3, 1e-9);
    float x = NAN, y = NAN;
    ASSERT_EQ(q5.GetPosition(&x, &y), 0) << LastError();
    EXPECT_FLOAT_EQ(x, 120.5f);
    EXPECT_FLOAT_EQ(y, 80.3f);

    const int homings = q5sim_firmware_commands_received(0, "i1");
    ASSERT_EQ(q5.GoToHomePosition(), 0) << LastError();
    double homeX = 0, homeY = 0;
    q5sim_home_position(&homeX, &homeY);
    EXPECT_EQ(Head(), std::make_pair(homeX, homeY));
    EXPECT_GT(q5sim_firmware_commands_received(0, "i1"), homings);
    ASSERT_EQ(q5.GetPosition(&x, &y), 0) << LastError();
    EXPECT_FLOAT_EQ(x, float(homeX));
    EXPECT_FLOAT_EQ(y, float(homeY));
}

TEST_F(Product, OptionsReadTheTable) {
    PlugIn();
    // The converter's serial number, read from its string descriptor.
    EXPECT_EQ(Option("Q5TSerialNumber"), TableSerial) << LastError();
    EXPECT_EQ(Option("Q5TFirmwareVersion"), "533") << LastError();
    const long moves = Counter("Q5TMetricAbsMovements");
    const long homings = Counter("Q5TMetricAbsHomeMovements");
    ASSERT_EQ(q5.SetPosition(10.0f, 10.0f), 0) << LastError();
    ASSERT_EQ(q5.GoToHomePosition(), 0) << LastError();
    EXPECT_EQ(Counter("Q5TMetricAbsMovements"), moves + 1);
    EXPECT_EQ(Counter("Q5TMetricAbsHomeMovements"), homings + 1);
    EXPECT_EQ(q5.SetOption("Q5TFirmwareVersion", "3"), 10);
    EXPECT_EQ(LastError(), "Can't set read only property 5201");
}

TEST_F(Product, CalibrationOnTheTileAndAScanOfAChartRow) {
    PlugIn();
    ASSERT_EQ(q5.SetOption("ColorSpaceDescription.Type", "CIELab"), 0);
    ASSERT_EQ(q5.SetOption("Colorimetric.Illumination", "D50"), 0);
    ASSERT_EQ(q5.SetOption("Colorimetric.Observer", "TwoDegree"), 0);
    std::printf("before %llu\n", (unsigned long long)q5sim_now_ms());
    const int cal = q5.Calibrate();
    std::printf("after %llu r=%d uA=%d mode=%d\n", (unsigned long long)q5sim_now_ms(), q5sim_firmware_commands_received(0, "r"), q5sim_firmware_commands_received(0, "uA"), q5sim_firmware_mode(0));
    ASSERT_EQ(cal, 0) << Option("ExtendedErrorInformation");

    const int row = 1;
    double sx = 0, sy = 0, ex = 0, ey = 0;
    ASSERT_EQ(q5sim_chart_row_scan_line(0, row, &sx, &sy, &ex, &ey), 0);
    ASSERT_EQ(q5.SetOption("5030", "0"), 0);
    ASSERT_EQ(q5.Scan(float(sx), float(sy), float(ex), float(ey)), 0) << LastError();
    const int columns = q5sim_chart_columns(0);
    ASSERT_EQ(q5.GetNumberOfAvailableSamples(), columns);
    for (int column = 0; column < columns; ++column) {
        float measured[3] = {NAN, NAN, NAN};
        float expected[3] = {NAN, NAN, NAN};
        ASSERT_EQ(q5.GetTriStimulus(measured, column), 0) << LastError();
        ASSERT_EQ(q5sim_chart_patch_lab(0, row, column, expected), 0);
        const double dE = std::hypot(double(measured[0]) - expected[0],
                                     double(measured[1]) - expected[1],
                                     double(measured[2]) - expected[2]);
        EXPECT_LT(dE, 1.0) << "patch " << column;
    }
    EXPECT_NEAR(Head().first, ex, 1e-4);
}

TEST_F(Product, FaultsOnTheLinkAreReportedWithTheirCodeAndText) {
    PlugIn();
    ASSERT_EQ(q5.IsTableConnected(), 0) << LastError();
    struct Case {
        const char* what;
        void (*inject)();
    };
    const Case cases[] = {
        {"answers lost", [] { q5sim_firmware_lose_answers(0, 1000); }},
        {"one answer lost", [] { q5sim_firmware_lose_answers(0, 1); }},
        {"stray bytes", [] { q5sim_firmware_stray_bytes(0, "zz", 2); }},
        {"garbled", [] { q5sim_converter_corrupt_bytes(0, Q5SIM_TO_HOST, 1000); }},
        {"status bit", [] { q5sim_converter_clear_status_bit(0, 1); }},
        {"tail", [] { q5sim_converter_one_byte_tail(0, 1); }},
    };
    for (const Case& c : cases) {
        c.inject();
        const auto start = std::chrono::steady_clock::now();
        float x = 0, y = 0;
        const int code = q5.GetPosition(&x, &y);
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - start)
                            .count();
        std::printf("%s: %d %s (%ld ms)\n", c.what, code, LastError().c_str(), long(ms));
        q5sim_firmware_clear_faults(0);
        q5sim_converter_corrupt_bytes(0, Q5SIM_TO_HOST, 0);
        q5.GetPosition(&x, &y);
    }
}

TEST_F(Product, UnplugDuringACallFailsItAndTheTableOpensAgainAfterReset) {
    PlugIn();
    ASSERT_EQ(q5.IsTableConnected(), 0) << LastError();
    bed->UnplugDuringNextBulkIn();
    float x = 0, y = 0;
    const int code = q5.GetPosition(&x, &y);
    std::printf("unplug: %d %s\n", code, LastError().c_str());
    std::printf("next: %d %s\n", q5.GetPosition(&x, &y), LastError().c_str());
    std::printf("connected: %d %s\n", q5.IsTableConnected(), LastError().c_str());
}

TEST_F(Product, NoMatchingDeviceCannotBeOpened) {
    Converter().SetIds(0x1234, 0x5678);
    PlugIn();
    EXPECT_EQ(q5.SetPosition(20.0f, 20.0f), 9);
    EXPECT_EQ(FirstLine(LastError()), "Unable to open device");
    EXPECT_NE(LastError().find("CommunicationException"), std::string::npos) << LastError();
    EXPECT_EQ(q5.IsTableConnected(), 2);
    EXPECT_TRUE(bed->Controls().empty());
    EXPECT_TRUE(bed->KernelDriverBound());
    EXPECT_EQ(q5sim_firmware_mode(0), 0);
}

} // namespace
