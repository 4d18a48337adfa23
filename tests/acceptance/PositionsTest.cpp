// SPDX-License-Identifier: MIT
// Positions in the host's units, homing, the foil and the table's properties by option.
#include "Scenario.h"

#include <cstdlib>

using Positions = Scenario;

namespace {

long Counter(const char* key) {
    return std::strtol(Q5_GetOption(key), nullptr, 10);
}

} // namespace

TEST_F(Positions, EveryUnitMovesTheHeadToTheSamePlace) {
    struct Case {
        const char* unit; // property 5030
        float x, y;       // in that unit
        double mmX, mmY;  // where the head goes
    };
    const Case cases[] = {
        {"0", 25.5f, 12.5f, 25.5, 12.5},   // millimetres
        {"1", 255.0f, 125.0f, 25.5, 12.5}, // table units
        {"2", 1.0f, 0.5f, 25.4, 12.7},     // inches: 1 inch is 254 table units
        {"1", 12.9f, 3.7f, 1.2, 0.3},      // table units are truncated toward zero
        {"0", 2.59f, 1.31f, 2.5, 1.3},     // and so are millimetres, once converted
    };
    for (const Case& c : cases) {
        ASSERT_EQ(SetOption("5030", c.unit), 0) << LastError();
        ASSERT_EQ(Q5_SetPosition(c.x, c.y), 0) << c.unit << ": " << LastError();
        EXPECT_NEAR(Head().first, c.mmX, 1e-9) << c.unit << " " << c.x;
        EXPECT_NEAR(Head().second, c.mmY, 1e-9) << c.unit << " " << c.y;
        float x = NAN, y = NAN;
        ASSERT_EQ(Q5_GetPosition(&x, &y), 0) << LastError();
        const double perMm = c.unit[0] == '0' ? 1.0 : (c.unit[0] == '1' ? 10.0 : 1 / 25.4);
        EXPECT_FLOAT_EQ(x, float(c.mmX * perMm)) << c.unit << " " << c.x;
        EXPECT_FLOAT_EQ(y, float(c.mmY * perMm)) << c.unit << " " << c.y;
    }
    // Inches come back exactly.
    ASSERT_EQ(SetOption("5030", "2"), 0);
    ASSERT_EQ(Q5_SetPosition(1.0f, 1.0f), 0);
    float x = 0, y = 0;
    ASSERT_EQ(Q5_GetPosition(&x, &y), 0);
    EXPECT_EQ(x, 1.0f);
    EXPECT_EQ(y, 1.0f);
}

// Coordinates are truncated toward zero to whole table units, but a host's float that lies
// within its own rounding of a whole unit is that unit: 76.2 mm is the float 76.19999694...,
// 761.99997 units, and 3 inches are 761.9999999999999 units once converted.
TEST_F(Positions, CoordinatesMeanWhatTheHostWrote) {
    struct Case {
        const char* unit; // property 5030
        bool visor;
        float x, y;      // in that unit
        double mmX, mmY; // where the head goes
    };
    const Case cases[] = {
        {"0", false, 76.2f, 50.0f, 76.2, 50.0},
        {"2", false, 3.0f, 2.0f, 76.2, 50.8},
        {"1", false, 762.0f, 500.0f, 76.2, 50.0},
        // Truncation itself stays: 1000.6 and 105.7 units.
        {"0", false, 100.06f, 50.0f, 100.0, 50.0},
        {"0", false, 10.57f, 50.0f, 10.5, 50.0},
        // Toward zero for a negative coordinate too: -7.6 mm is -75.999999 units, so -76;
        // in visor coordinates the controller adds 120 units to y.
        {"0", true, 30.0f, -7.6f, 5.0, 4.4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("unit ") + c.unit + ", " + std::to_string(c.x) + ", " +
                     std::to_string(c.y));
        ASSERT_EQ(SetOption("5030", c.unit), 0) << LastError();
        ASSERT_EQ(SetOption("Q5TIsVisorCoordinate", c.visor ? "yes" : "no"), 0) << LastError();
        ASSERT_EQ(Q5_SetPosition(c.x, c.y), 0) << LastError();
        EXPECT_NEAR(Head().first, c.mmX, 1e-9);
        EXPECT_NEAR(Head().second, c.mmY, 1e-9);
    }
    // The position reads back as what the host wrote.
    ASSERT_EQ(SetOption("Q5TIsVisorCoordinate", "no"), 0);
    ASSERT_EQ(SetOption("5030", "0"), 0);
    ASSERT_EQ(Q5_SetPosition(76.2f, 50.0f), 0) << LastError();
    float x = NAN, y = NAN;
    ASSERT_EQ(Q5_GetPosition(&x, &y), 0) << LastError();
    EXPECT_EQ(x, 76.2f);

    // The home rule's half unit by the same rounding: 0.5 units in inches is the float
    // 0.00196850393, 0.4999999981 units, and moves the head (to 0, 0) instead of homing it.
    ASSERT_EQ(SetOption("5030", "2"), 0);
    ASSERT_EQ(Q5_SetPosition(float(0.05 / 25.4), 0.0f), 0) << LastError();
    EXPECT_EQ(Head(), std::make_pair(0.0, 0.0));
}

TEST_F(Positions, TargetWithinHalfATableUnitOfTheOriginHomes) {
    ASSERT_EQ(SetOption("5030", "1"), 0);
    ASSERT_EQ(Q5_SetPosition(300.0f, 200.0f), 0) << LastError();
    const long homings = Counter("Q5TMetricAbsHomeMovements");
    const long moves = Counter("Q5TMetricAbsMovements");

    ASSERT_EQ(Q5_SetPosition(0.3f, -0.4f), 0) << LastError();
    EXPECT_EQ(Head(), Home());
    EXPECT_EQ(Counter("Q5TMetricAbsHomeMovements"), homings + 1);
    EXPECT_EQ(Counter("Q5TMetricAbsMovements"), moves);

    ASSERT_EQ(Q5_SetPosition(300.0f, 200.0f), 0);
    ASSERT_EQ(Q5_SetPosition(0.5f, 0.0f), 0) << LastError();
    EXPECT_EQ(Head(), std::make_pair(0.0, 0.0));
    EXPECT_EQ(Counter("Q5TMetricAbsHomeMovements"), homings + 1);
    EXPECT_EQ(Counter("Q5TMetricAbsMovements"), moves + 2);

    ASSERT_EQ(Q5_SetPosition(300.0f, 200.0f), 0);
    ASSERT_EQ(Q5_GoToHomePosition(), 0) << LastError();
    EXPECT_EQ(Head(), Home());
    EXPECT_EQ(Counter("Q5TMetricAbsHomeMovements"), homings + 2);

    // A coordinate that is not a number is no target near the origin: refused, not homed.
    ASSERT_EQ(Q5_SetPosition(300.0f, 200.0f), 0);
    EXPECT_EQ(Q5_SetPosition(NAN, 0.0f), 102);
    EXPECT_EQ(LastError(), "Position out of range.");
    EXPECT_EQ(Head(), std::make_pair(30.0, 20.0));
    EXPECT_EQ(Counter("Q5TMetricAbsHomeMovements"), homings + 2);
}

TEST_F(Positions, VisorCoordinatesAreTheControllersOwnOffset) {
    ASSERT_EQ(Q5_SetOption("Q5TIsVisorCoordinate", "yes"), 0) << LastError();
    EXPECT_EQ(Option("Q5TIsVisorCoordinate"), "yes");
    ASSERT_EQ(Q5_SetPosition(50.0f, 30.0f), 0) << LastError();
    // The simulated controller's visor coordinates lie 25 mm along x and -12 mm along y
    // from its own.
    EXPECT_EQ(Head(), std::make_pair(25.0, 42.0));
    float x = 0, y = 0;
    ASSERT_EQ(Q5_GetPosition(&x, &y), 0) << LastError();
    EXPECT_EQ(x, 50.0f);
    EXPECT_EQ(y, 30.0f);
    ASSERT_EQ(Q5_SetOption("Q5TIsVisorCoordinate", "no"), 0);
    ASSERT_EQ(Q5_GetPosition(&x, &y), 0);
    EXPECT_EQ(x, 25.0f);
    EXPECT_EQ(y, 42.0f);
}

TEST_F(Positions, UnitsTheHostCannotChooseFailEveryPositionCall) {
    ASSERT_EQ(SetOption("5030", "3"), 0);
    float x = 0, y = 0;
    EXPECT_EQ(Q5_SetPosition(1.0f, 1.0f), 10);
    EXPECT_EQ(LastError(), "Invalid unit");
    EXPECT_EQ(Q5_GetPosition(&x, &y), 10);
    EXPECT_EQ(LastError(), "Invalid unit in properties.");
    EXPECT_EQ(Q5_Scan(1, 1, 2, 2), 10);
    EXPECT_EQ(Head(), Home());
}

TEST_F(Positions, PositionsOffTheTableAreRefused) {
    const std::pair<float, float> cases[] = {
        {700.0f, 10.0f}, {10.0f, -5.0f}, {1e9f, 10.0f}, {10.0f, -1e30f}};
    for (const auto& [x, y] : cases) {
        EXPECT_EQ(Q5_SetPosition(x, y), 102) << x << "," << y;
        EXPECT_EQ(LastError(), "Position out of range.") << x << "," << y;
    }
    EXPECT_EQ(Head(), Home());
}

TEST_F(Positions, FoilAndItsButtonThroughOptions) {
    struct Case {
        const char* key;
        const char* value;
        const char* readBack;
    };
    const Case cases[] = {
        {"Q5TEnableElectrostaticFoil", "yes", "yes"},
        {"Q5TEnableElectrostaticFoil", "0", "no"},
        {"Q5TEnableElectrostaticFoil", "1", "yes"},
        {"Q5TEnableElectrostaticFoilButton", "no", "no"},
        {"Q5TEnableElectrostaticFoilButton", "yes", "yes"},
        {"Q5THoldPosition", "1", "yes"},
        {"Q5THoldPosition", "no", "no"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Q5_SetOption(c.key, c.value), 0) << c.key << ": " << LastError();
        EXPECT_EQ(Option(c.key), c.readBack) << c.key << "=" << c.value;
    }
    // The foil stays on with the other switches in any state.
    EXPECT_EQ(Option("Q5TEnableElectrostaticFoil"), "yes");
    // Leaving the table switches the foil off and its button on again.
    ASSERT_EQ(Q5_SetOption("Q5TEnableElectrostaticFoilButton", "no"), 0);
    ASSERT_EQ(Q5_SetOption("Reset", "All"), 0);
    EXPECT_EQ(Option("Q5TEnableElectrostaticFoil"), "no");
    EXPECT_EQ(Option("Q5TEnableElectrostaticFoilButton"), "yes");
}

TEST_F(Positions, TableReadingsThroughOptions) {
    EXPECT_NE(Option("Q5TFirmwareVersion"), "");
    EXPECT_EQ(Option("Q5TSerialNumber").find_first_not_of("0123456789"), std::string::npos);
    EXPECT_NE(Option("Q5TSerialNumber"), "");
    ASSERT_EQ(Q5_SetOption("Q5TFirmwareVersion", "3"), 10);
    EXPECT_EQ(LastError(), "Can't set read only property 5201");
    // Moves count: one more absolute move after one move.
    const long moves = Counter("Q5TMetricAbsMovements");
    ASSERT_EQ(Q5_SetPosition(10.0f, 10.0f), 0);
    EXPECT_EQ(Counter("Q5TMetricAbsMovements"), moves + 1);
    EXPECT_EQ(Option("Q5TMaxSpeed").find_first_not_of("0123456789"), std::string::npos);
}

TEST_F(Positions, ServiceModeKeysReachEveryProperty) {
    struct Case {
        const char* key;
        const char* value;
        const char* readBack;
    };
    const Case cases[] = {
        {"5043", "-12", "-12"}, // a long
        {"5044", "0.5", "0.5"}, // a float
        {"5205", "1", "1"},     // straight to the table: the foil
        {"5205", "0", "0"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Q5_SetOption(c.key, c.value), 0) << c.key << ": " << LastError();
        EXPECT_EQ(Option(c.key), c.readBack) << c.key;
    }
    EXPECT_EQ(Option("Q5TEnableElectrostaticFoil"), "no");
    // A property the table knows only by number.
    EXPECT_EQ(Option("5250"), "");
    // Not service-mode keys: they go to the instrument SDK, which does not know them.
    EXPECT_NE(Q5_SetOption("+5043", "1"), 0);
    EXPECT_NE(Q5_SetOption("4999", "1"), 0);
    EXPECT_EQ(Option("5043"), "-12");
}
