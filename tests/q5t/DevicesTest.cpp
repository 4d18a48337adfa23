// SPDX-License-Identifier: MIT
// Several tables: q5t devices lists them in the order "Q5TDeviceType" counts them, and
// --device and --serial pick one for any command.
#include "Q5tFixture.h"
#include "q5sim.h"

namespace {

void ExpectHeadAt(int table, double x, double y) {
    double headX = 0.0;
    double headY = 0.0;
    ASSERT_EQ(q5sim_head_position(table, &headX, &headY), 0);
    EXPECT_NEAR(headX, x, 0.1) << "table " << table;
    EXPECT_NEAR(headY, y, 0.1) << "table " << table;
}

} // namespace

class DevicesTest : public Q5tFixture {
protected:
    // Three tables whose converters' serial numbers do not follow their order.
    void SetUp() override {
        Q5tFixture::SetUp();
        ASSERT_EQ(q5sim_reset_tables(3), 0);
        for (int table = 0; table < 3; ++table) {
            ASSERT_EQ(q5sim_converter_set_serial(table, Serials[table]), 0);
        }
    }
    static constexpr const char* Serials[3] = {"4711", "815", "90210"};
};

TEST_F(DevicesTest, ListsEveryTableInTheLibrarysOrder) {
    const Outcome listed = Run({"devices"});
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_EQ(listed.out, "table 1 (Q5TOstrelTable1): serial number 4711, simulated\n"
                          "table 2 (Q5TOstrelTable2): serial number 815, simulated\n"
                          "table 3 (Q5TOstrelTable3): serial number 90210, simulated\n");
    EXPECT_EQ(listed.err, "");

    // A table that cannot be opened is listed with the reason, and the others still are.
    ASSERT_EQ(q5sim_converter_unplug(1, 1), 0);
    const Outcome json = Run({"devices", "--json"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    const nlohmann::json parsed = ParseJson(json.out);
    EXPECT_EQ(parsed["simulated"], true);
    ASSERT_EQ(parsed["devices"].size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const nlohmann::json& entry = parsed["devices"][i];
        EXPECT_EQ(entry["number"], i + 1);
        EXPECT_EQ(entry["device_type"], "Q5TOstrelTable" + std::to_string(i + 1));
        EXPECT_TRUE(entry["usb"].is_null());
        if (i == 1) {
            EXPECT_TRUE(entry["serial_number"].is_null());
            EXPECT_EQ(entry["problem"], "Unable to open device");
        } else {
            EXPECT_EQ(entry["serial_number"], Serials[i]);
            EXPECT_TRUE(entry["problem"].is_null());
        }
    }
    // Listing looks for no instrument: the flag it sets for that is put back.
    EXPECT_EQ(Run({"--device", "1", "option", "get", "Q5TUseableWithoutQ5"}).out, "no\n");
}

TEST_F(DevicesTest, DeviceAndSerialPickTheTableForAnyCommand) {
    // Only the first head holds an instrument: the others open for "Q5TUseableWithoutQ5".
    const std::string without = "--option=Q5TUseableWithoutQ5=yes";
    const auto [homeX, homeY] = Home();
    const Outcome moved = Run({"--device", "3", without, "move", "40", "50"});
    ASSERT_EQ(moved.exitCode, 0) << moved.err;
    ExpectHeadAt(2, 40.0, 50.0);
    ExpectHeadAt(0, homeX, homeY);

    const Outcome bySerial = Run({"--serial", "815", without, "move", "60", "70"});
    ASSERT_EQ(bySerial.exitCode, 0) << bySerial.err;
    ExpectHeadAt(1, 60.0, 70.0);
    ExpectHeadAt(2, 40.0, 50.0);

    for (const std::vector<std::string>& line :
         {std::vector<std::string>{"--device", "2", without, "info", "--json"},
          std::vector<std::string>{"--serial", "815", without, "info", "--json"}}) {
        const Outcome info = Run(line);
        ASSERT_EQ(info.exitCode, 0) << info.err;
        EXPECT_EQ(ParseJson(info.out)["table_serial_number"], "815");
    }
    // The serial number picks the table with the instrument search on, as --device does.
    const Outcome first = Run({"--serial", "4711", "info", "--json"});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(ParseJson(first.out)["instrument_serial_number"], "72002");
    const Outcome empty = Run({"--serial", "90210", "position"});
    EXPECT_EQ(empty.exitCode, 1);
    EXPECT_NE(empty.err.find("code 100: No q5 device connected to table"), std::string::npos)
        << empty.err;
}

TEST_F(DevicesTest, ChoosingATableThatIsNotThereFails) {
    struct Case {
        std::vector<std::string> line;
        int exitCode;
        std::string message;
    };
    const Case cases[] = {
        {{"--device", "4", "position"},
         1,
         "Q5TOstrelTable4\") failed with code 9: Unable to open device"},
        {{"--serial", "999", "position"},
         1,
         "no table has the serial number 999 (found: 4711, 815, 90210)"},
        {{"--device", "0", "position"}, 2, "the table number must be a whole number of at least 1"},
        {{"--device", "128", "position"}, 2, "the table number runs from 1 to 127, not 128"},
        {{"--device", "1", "--serial", "4711", "position"}, 2, "exclude each other"},
        {{"--sim-tables", "0", "position"}, 2, "the number of simulated tables must be"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const Outcome outcome = Run(c.line);
        EXPECT_EQ(outcome.exitCode, c.exitCode);
        EXPECT_EQ(outcome.out, "");
        EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
    }
}

class DevicesProcessTest : public Q5tFixture {};

TEST_F(DevicesProcessTest, SimTablesGivesTheRunSeveralTables) {
    const ProcessResult one = RunQ5t({"devices"});
    ASSERT_EQ(one.exitCode, 0) << one.err;
    EXPECT_EQ(one.out, "table 1 (Q5TOstrelTable1): serial number 10000001, simulated\n");

    const ProcessResult three = RunQ5t({"--sim-tables", "3", "devices", "--json"});
    ASSERT_EQ(three.exitCode, 0) << three.err;
    const nlohmann::json devices = ParseJson(three.out)["devices"];
    ASSERT_EQ(devices.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const std::string serial = devices[i]["serial_number"];
        // The same table through --device, through --serial, and by the list's number.
        for (const std::vector<std::string>& pick :
             {std::vector<std::string>{"--device", std::to_string(i + 1)},
              std::vector<std::string>{"--serial", serial}}) {
            std::vector<std::string> line = {
                "--sim-tables", "3", "--option", "Q5TUseableWithoutQ5=yes", "info", "--json"};
            line.insert(line.end(), pick.begin(), pick.end());
            const ProcessResult info = RunQ5t(line);
            ASSERT_EQ(info.exitCode, 0) << info.err;
            EXPECT_EQ(ParseJson(info.out)["table_serial_number"], serial) << pick[1];
        }
        const ProcessResult filtered =
            RunQ5t({"--sim-tables", "3", "devices", "--device", std::to_string(i + 1)});
        EXPECT_EQ(filtered.out, "table " + std::to_string(i + 1) + " (Q5TOstrelTable" +
                                    std::to_string(i + 1) + "): serial number " + serial +
                                    ", simulated\n");
    }
    const ProcessResult real = RunQ5t({"--usb", "--sim-tables", "2", "devices"});
    EXPECT_EQ(real.exitCode, 2);
    EXPECT_NE(real.err.find("--sim-tables needs the simulated-table build"), std::string::npos);
}

TEST_F(DevicesProcessTest, RealBuildWithoutATableListsNone) {
    // No table is plugged into this machine: the product library reaches none.
    const ProcessResult none = RunQ5t({"--usb", "devices", "--json"});
    EXPECT_EQ(none.exitCode, 0) << none.err;
    EXPECT_EQ(ParseJson(none.out), nlohmann::json::parse(R"({"simulated": false, "devices": []})"));
    EXPECT_EQ(none.err.rfind("q5t: no table found\n", 0), 0) << none.err;
}
