// SPDX-License-Identifier: MIT
// A simulated world written to a state file and read back.
#include "WorldState.h"
#include "Firmware.h"
#include "InstrumentBank.h"
#include "StateArchive.h"
#include "Surface.h"
#include "World.h"
#include "q5sim.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

using q5sim::StateArchive;
using q5sim::World;
using q5sim::WorldState;

namespace {

namespace fs = std::filesystem;

class WorldStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        q5sim_reset();
        folder_ = fs::temp_directory_path() /
                  ("q5sim-state-" + std::to_string(std::rand()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
    }
    void TearDown() override {
        q5sim_reset();
        fs::remove_all(folder_);
    }

    static std::string Text(World& world) {
        StateArchive archive;
        WorldState::ToArchive(world, archive);
        return archive.Text();
    }

    std::string File() const { return (folder_ / WorldState::FileName).string(); }

    fs::path folder_;
};

// Everything a scenario can change, changed.
void Shape() {
    ASSERT_EQ(q5sim_reset_tables(2), 0);
    ASSERT_EQ(q5sim_set_instrument_in_head(1, 0), 0);
    ASSERT_EQ(q5sim_set_tile_dirt_spot(1, 14.0, 9.0, 0.7, 0.03), 0);
    const float grey[2 * 36] = {0.25f, 0.5f};
    ASSERT_EQ(q5sim_chart_set(0, 1, 2, 50.0, 60.0, 10.0, 10.0, 10.0, grey), 0);
    const double patches[] = {10, 10, 0, 20, 40, 5, 20, 10, 100, 0, 0, 100};
    const double marks[] = {3, 3, 2, 0.5};
    ASSERT_EQ(q5sim_print_chart(1, Q5SIM_SPACE_CMYK, 60, 30, 10, 8, 2, patches, 1, marks), 0);
    ASSERT_EQ(q5sim_place_chart(1, 120.5, 80.25, -2.5, 0.998), 0);
    ASSERT_EQ(q5sim_instruments_set_serial_number(1, "80017"), 0);
    ASSERT_EQ(q5sim_instruments_set_placement_factor(1, 1.07), 0);
    ASSERT_EQ(q5sim_instruments_set_modes(1, "SingleReflectance"), 0);
    ASSERT_EQ(q5sim_instruments_set_connected(1, 0), 0);
    ASSERT_EQ(q5sim_instruments_set_noise(0, 0.03, 99), 0);
    ASSERT_EQ(q5sim_converter_set_serial(1, "4711"), 0);
    ASSERT_EQ(q5sim_firmware_clear_white_base(0), 0);
    // Readings and a calibration of the instrument in table 1's head: noise drawn, the
    // calibration held by the instrument.
    q5sim::InstrumentBank& bank = World::Get().Instruments();
    ASSERT_EQ(bank.SetOption("DeviceType", "Ostrel0"), 0);
    ASSERT_EQ(bank.SetOption("MeasurementMode", "ScanningReflectance"), 0);
    ASSERT_EQ(bank.Calibrate(), 0);
    ASSERT_EQ(bank.TriggerMeasurement(), 0);
    q5sim_advance_ms(12345.5);
}

} // namespace

TEST_F(WorldStateTest, WhatIsKeptComesBackAsItWas) {
    Shape();
    World& before = World::Get();
    std::string error;
    ASSERT_TRUE(WorldState::Save(before, folder_.string(), error)) << error;
    std::unique_ptr<World> after = WorldState::Load(folder_.string(), error);
    ASSERT_TRUE(after) << error;
    EXPECT_EQ(Text(*after), Text(before));

    // And it behaves as the world it came from.
    EXPECT_EQ(after->Clock().NowUs(), before.Clock().NowUs());
    EXPECT_EQ(after->InstrumentInHead(1), 0);
    EXPECT_EQ(after->InstrumentInHead(0), 1);
    EXPECT_EQ(after->GetFirmware(0).Flash(), before.GetFirmware(0).Flash());
    float here[36], there[36];
    for (const auto& point :
         {std::pair<double, double>{1300.0, 950.0}, {1400.0, 950.0}, {140.0, 90.0}}) {
        before.GetSurface(1).SpectrumAt(point.first, point.second, here);
        after->GetSurface(1).SpectrumAt(point.first, point.second, there);
        EXPECT_TRUE(std::equal(here, here + 36, there)) << point.first << "," << point.second;
    }
    // The noise goes on where it was, not from its start.
    q5sim::InstrumentBank& bank = after->Instruments();
    ASSERT_EQ(bank.SetOption("DeviceType", "Ostrel0"), 0);
    EXPECT_EQ(bank.Get(0)->noiseDraws, 4u);
    EXPECT_TRUE(bank.Get(0)->calibrated);
    EXPECT_EQ(bank.Get(0)->calibrationScale.count("ScanningReflectance"), 1u);
    EXPECT_EQ(bank.Get(0)->mode, "SingleReflectance") << "the host's settings are not kept";
    EXPECT_TRUE(fs::directory_iterator(folder_) != fs::directory_iterator());
    int files = 0;
    for (const auto& entry : fs::directory_iterator(folder_))
        files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1) << "nothing left aside";
}

TEST_F(WorldStateTest, HeadIsKeptWhereItsMoveEnds) {
    // A move under way when the process leaves ends before the next one comes.
    q5sim::Firmware& firmware = World::Get().GetFirmware(0);
    const std::string frames[] = {";i0", ";m0"
                                         "0bb8"
                                         "07d0"
                                         "0064"};
    for (const std::string& body : frames) {
        uint8_t sum = 0;
        for (char c : body)
            sum = uint8_t(sum - uint8_t(c));
        std::ostringstream frame;
        frame << body << std::hex;
        frame.width(2);
        frame.fill('0');
        frame << int(sum);
        const std::string text = frame.str() + "\r";
        for (char c : text)
            firmware.ReceiveByte(uint8_t(c), World::Get().Clock().NowUs());
        // Let the initialisation run to its end; the move only just start.
        q5sim_advance_ms(body == ";i0" ? 5000.0 : 10.0);
    }
    ASSERT_GT(firmware.BusyUntilUs(), World::Get().Clock().NowUs()) << "still moving";
    std::string error;
    ASSERT_TRUE(WorldState::Save(World::Get(), folder_.string(), error)) << error;
    std::unique_ptr<World> after = WorldState::Load(folder_.string(), error);
    ASSERT_TRUE(after) << error;
    double x = 0, y = 0;
    after->GetFirmware(0).HeadPositionAt(after->Clock().NowUs(), x, y);
    EXPECT_EQ(x, 3000.0);
    EXPECT_EQ(y, 2000.0);
    EXPECT_EQ(after->GetFirmware(0).Mode(), 2);
    EXPECT_GE(after->Clock().NowUs(), firmware.BusyUntilUs());
}

TEST_F(WorldStateTest, FilesThatAreNoWorldAreRefusedByName) {
    std::string error;
    EXPECT_FALSE(WorldState::Load(folder_.string(), error));
    EXPECT_EQ(error, "") << "no file is no error";

    ASSERT_TRUE(WorldState::Save(World::Get(), folder_.string(), error)) << error;
    const std::string good = [&] {
        std::ifstream in(File());
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }();
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    const struct {
        std::string text;
        std::string says;
    } cases[] = {
        {"", "it does not begin with \"q5sim-state 1\""},
        {replaced("q5sim-state 1", "q5sim-state 2"), "it does not begin with"},
        {good.substr(0, good.size() - 3), "it ends in the middle of a line"},
        {replaced("\ntables 1\n", "\ntables 0\n"), "the value of tables is missing"},
        {replaced("\ntable0.firmware.mode 0\n", "\ntable0.firmware.mode 3\n"),
         "table0.firmware.mode"},
        {replaced("\ninstrument1.repeatability 0\n", "\n"), "instrument1.repeatability"},
        {replaced("\ntable0.instrumentInHead 1\n", "\ntable0.instrumentInHead 7\n"),
         "table0.instrumentInHead"},
        {replaced("\nclockUs ", "\nclockUs x"), "clockUs"},
        {replaced("\ntable0.printed 0\n", "\ntable0.printed 1\n"), "table0.printed.sheet"},
        {replaced("\ntable0.firmware.limits 0 6400 ", "\ntable0.firmware.limits 0 64000 "),
         "table0.firmware.limits"},
        {replaced("\ntable0.firmware.counters 1523 ", "\ntable0.firmware.counters "),
         "table0.firmware.counters"},
        {replaced("\ntable0.firmware.flash ", "\ntable0.firmware.flash 00"),
         "table0.firmware.flash"},
        {replaced("\ntable0.firmware.prepared 0\n", "\ntable0.firmware.prepared 32768\n"),
         "table0.firmware.prepared"},
        {replaced("\ntable0.chart 1000 1000 120 120 200 3 8\n",
                  "\ntable0.chart 1000 1000 120 120 200 3 9\n"),
         "table0.chart.spectra"},
        {replaced("\ninstrument0.integrationTime ", "\ninstrument0.integrationTime -"),
         "instrument0.integrationTime"},
        {replaced("\ninstrument0.calibrated 0\ninstrument0.calibrationModes \n",
                  "\ninstrument0.calibrated 0\ninstrument0.calibrationModes Single\n"),
         "instrument0.calibration.0"},
    };
    for (const auto& c : cases) {
        {
            std::ofstream out(File(), std::ios::binary | std::ios::trunc);
            out << c.text;
        }
        EXPECT_FALSE(WorldState::Load(folder_.string(), error)) << c.says;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_EQ(error.rfind(File(), 0), 0u) << error;
    }
}

// A file of the format's first version, as the version before the tables of keys wrote it
// (every kind of value a file holds: bytes, numbers, lists, text with escapes, a printed
// sheet, a calibration, a frame half received), reads and writes again exactly as it was.
TEST_F(WorldStateTest, AFileOfTheFirstFormatReadsAndWritesAsItWas) {
    const fs::path fixture = fs::path(Q5T_TESTS_DIR) / "world" / "data" / "format-1.q5sim";
    std::ifstream in(fixture, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    ASSERT_FALSE(text.str().empty()) << fixture;
    fs::create_directories(folder_);
    fs::copy_file(fixture, File());
    std::string error;
    std::unique_ptr<World> world = WorldState::Load(folder_.string(), error);
    ASSERT_TRUE(world) << error;
    EXPECT_EQ(Text(*world), text.str());
}

// Several printed sheets are kept with their numbers, each on the table or not, and come
// back where they lay; sheet 1 under the keys of the one sheet of the first format. A kept
// sheet that would overlap another is refused by its key.
TEST_F(WorldStateTest, SeveralSheetsAreKeptEachWhereItLies) {
    const double patches[] = {10, 10, 0, 20, 40, 5, 20, 10, 100, 0, 0, 100};
    const double marks[] = {3, 3, 2, 0.5};
    for (int sheet : {1, 2, 7})
        ASSERT_EQ(
            q5sim_print_sheet(0, sheet, Q5SIM_SPACE_CMYK, 60, 30, 10, 8, 2, patches, 1, marks), 0);
    ASSERT_EQ(q5sim_place_sheet(0, 1, 120.0, 80.0, 0.0, 1.0), 0);
    ASSERT_EQ(q5sim_place_sheet(0, 7, 300.5, 200.25, 12.5, 1.01), 0);
    World& before = World::Get();
    const std::string text = Text(before);
    EXPECT_NE(text.find("\ntable0.printed 2\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\ntable0.sheet2.printed 1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\ntable0.sheet7.printed 2\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\ntable0.sheet7.printed.placement 300.5 200.25 12.5 1.01\n"),
              std::string::npos)
        << text;
    std::string error;
    ASSERT_TRUE(WorldState::Save(before, folder_.string(), error)) << error;
    std::unique_ptr<World> after = WorldState::Load(folder_.string(), error);
    ASSERT_TRUE(after) << error;
    EXPECT_EQ(Text(*after), text);
    const q5sim::Surface& surface = after->GetSurface(0);
    EXPECT_EQ(surface.Sheets(), (std::vector<int>{1, 2, 7}));
    EXPECT_TRUE(surface.SheetOnTable(1));
    EXPECT_FALSE(surface.SheetOnTable(2));
    EXPECT_TRUE(surface.SheetOnTable(7));
    float here[36], there[36];
    for (int sheet : {1, 7}) {
        double x = 0, y = 0;
        ASSERT_EQ(q5sim_sheet_to_table(0, sheet, 10.0, 10.0, &x, &y), 0);
        before.GetSurface(0).SpectrumAt(x * 10.0, y * 10.0, here);
        after->GetSurface(0).SpectrumAt(x * 10.0, y * 10.0, there);
        EXPECT_TRUE(std::equal(here, here + 36, there)) << sheet;
        float patch[36];
        ASSERT_EQ(q5sim_sheet_patch_spectrum(0, sheet, 0, patch), 0);
        EXPECT_TRUE(std::equal(patch, patch + 36, there)) << "patch 1 of sheet " << sheet;
    }

    const auto refused = [&](const std::string& from, const std::string& to,
                             const std::string& says) {
        std::string changed = text;
        const size_t at = changed.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        changed.replace(at, from.size(), to);
        {
            std::ofstream out(File(), std::ios::binary | std::ios::trunc);
            out << changed;
        }
        EXPECT_FALSE(WorldState::Load(folder_.string(), error)) << says;
        EXPECT_NE(error.find(says), std::string::npos) << error;
    };
    refused("\ntable0.sheet7.printed.placement 300.5 200.25 12.5 1.01\n",
            "\ntable0.sheet7.printed.placement 150 90 0 1\n",
            "table0.sheet7.printed.placement: the paper would overlap sheet 1");
    refused("\ntable0.sheet2.printed 1\n", "\ntable0.sheet2.printed 3\n",
            "table0.sheet2.printed is missing or out of range");
    refused("\ntable0.sheet2.printed.sheet ", "\ntable0.sheet2.printed.shee ",
            "table0.sheet2.printed.sheet is missing");
}
