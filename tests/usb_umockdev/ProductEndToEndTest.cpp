// SPDX-License-Identifier: MIT
// The product a host installs, end to end without hardware: libq5table.so loaded by path,
// over the system's libusb, against the umockdev device file of the simulated converter with
// the simulated controller firmware behind it. The instrument SDK beside the product
// measures in the same simulated world, which this process shares.
#include "Charts/Table/HostLibrary.h"
#include "Converter.h"
#include "UmockdevConverter.h"
#include "World.h"
#include "q5sim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using q5test::UmockdevConverter;
using Varneth::Charts::HostLibrary;

namespace {

constexpr const char* TableSerial = "10000042";

std::string FirstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

class Product : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        library = std::make_unique<HostLibrary>(Q5T_LIB_DIR "/libq5table.so");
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
        static const std::vector<UmockdevConverter::ControlSetup> setUp = {{0x40, 0, 0, 0, 0},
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

    static std::unique_ptr<HostLibrary> library;
    const HostLibrary& q5 = *library;
    std::unique_ptr<UmockdevConverter> bed;
};

std::unique_ptr<HostLibrary> Product::library;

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
    ASSERT_EQ(q5.Calibrate(), 0) << Option("ExtendedErrorInformation");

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
        const double dE =
            std::hypot(double(measured[0]) - expected[0], double(measured[1]) - expected[1],
                       double(measured[2]) - expected[2]);
        EXPECT_LT(dE, 1.0) << "patch " << column;
    }
    EXPECT_NEAR(Head().first, ex, 1e-4);
}

TEST_F(Product, FaultsOnTheLinkAreReportedWithTheirCodeAndText) {
    PlugIn();
    ASSERT_EQ(q5.IsTableConnected(), 0) << LastError();
    ASSERT_EQ(q5.SetOption("5030", "0"), 0);
    ASSERT_EQ(q5.SetPosition(30.0f, 40.0f), 0) << LastError();
    struct Case {
        const char* what;
        void (*inject)();
        int code;
        const char* text;
    };
    const Case cases[] = {
        {"answer lost", [] { q5sim_firmware_lose_answers(0, 1); }, 1, "Read timeout."},
        {"checksum wrong", [] { q5sim_firmware_corrupt_checksums(0, 1); }, 1,
         "Checksum not valid."},
        {"command refused", [] { q5sim_firmware_reject(0, 1); }, 2, "Invalid command (NAK)."},
        {"bytes garbled on the line", [] { q5sim_converter_corrupt_bytes(0, Q5SIM_TO_HOST, 64); },
         1, "Missing ':'."},
        {"modem status without its mark", [] { q5sim_converter_clear_status_bit(0, 1000); }, 1,
         "Read timeout."},
        // Noise before an answer is skipped.
        {"stray bytes", [] { q5sim_firmware_stray_bytes(0, "x\r7z", 4); }, 0, "no error"},
        {"stray bytes on the line", [] { q5sim_converter_inject_stray(0, "\r\r7", 3); }, 0,
         "no error"},
    };
    for (const Case& c : cases) {
        c.inject();
        const int queries = q5sim_firmware_commands_received(0, "p0");
        float x = NAN, y = NAN;
        EXPECT_EQ(q5.GetPosition(&x, &y), c.code) << c.what;
        EXPECT_EQ(FirstLine(LastError()), c.text) << c.what;
        EXPECT_GT(q5sim_firmware_commands_received(0, "p0"), queries) << c.what;
        if (c.code == 0) {
            EXPECT_EQ(x, 30.0f) << c.what;
            EXPECT_EQ(y, 40.0f) << c.what;
        }
        // Whatever the fault left on the line does not spoil the next exchange.
        q5sim_firmware_clear_faults(0);
        q5sim_converter_corrupt_bytes(0, Q5SIM_TO_HOST, 0);
        q5sim_converter_clear_status_bit(0, 0);
        x = y = NAN;
        EXPECT_EQ(q5.GetPosition(&x, &y), 0) << c.what << ": " << LastError();
        EXPECT_EQ(x, 30.0f) << c.what;
        EXPECT_EQ(y, 40.0f) << c.what;
    }
}

TEST_F(Product, UnplugDuringACallFailsItAndTheTableOpensAgainAfterReset) {
    PlugIn();
    ASSERT_EQ(q5.IsTableConnected(), 0) << LastError();
    const std::string gone = "LIBUSB_ERROR_NO_DEVICE: No such device (it may have been "
                             "disconnected)";
    bed->UnplugDuringNextBulkIn();
    float x = NAN, y = NAN;
    EXPECT_EQ(q5.GetPosition(&x, &y), 9);
    EXPECT_EQ(LastError(), "Error in UsbIo function: \"ReadSync\" Error: " + gone +
                               "\nCommunicationException\n");
    EXPECT_EQ(q5.SetPosition(20.0f, 20.0f), 9);
    EXPECT_EQ(FirstLine(LastError()), "Error in UsbIo function: \"WriteSync\" Error: " + gone);
    EXPECT_EQ(q5.IsTableConnected(), 2);

    ASSERT_EQ(q5sim_converter_unplug(0, 0), 0);
    ASSERT_EQ(q5.SetOption("Reset", "All"), 0) << LastError();
    const size_t before = VendorRequests().size();
    ASSERT_EQ(q5.SetOption("5030", "0"), 0);
    EXPECT_EQ(q5.SetPosition(20.0f, 20.0f), 0) << LastError();
    EXPECT_EQ(Head(), std::make_pair(20.0, 20.0));
    // Plugged in again the converter has its power-on settings: the line is set up anew.
    const std::vector<UmockdevConverter::ControlSetup> vendor = VendorRequests();
    ASSERT_EQ(vendor.size(), before + LineSetUp().size());
    EXPECT_TRUE(std::equal(LineSetUp().begin(), LineSetUp().end(), vendor.begin() + before));
    EXPECT_EQ(q5sim_converter_line_ready(0), 1);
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
