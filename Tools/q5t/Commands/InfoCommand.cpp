// SPDX-License-Identifier: MIT
#include "Commands/InfoCommand.h"

#include "Charts/Reading/TableTravel.h"
#include "Commands/SharedOptions.h"
#include "Output/Json.h"
#include "Output/Numbers.h"

#include <cstdlib>

namespace Varneth::Tools::q5t {

using Charts::TableTravel;

namespace {

struct Counter {
    const char* key;   ///< the library's option key
    const char* label; ///< the text form's label
    const char* name;  ///< the JSON key
    bool distance;     ///< counted in table units
};

// The table's usage counters, as the library names them.
const Counter Counters[] = {
    {"Q5TMetricAbsHomeMovements", "absolute home movements", "absolute_home_movements", false},
    {"Q5TMetricAbsMovements", "absolute movements", "absolute_movements", false},
    {"Q5TMetricAbsDistance", "absolute distance", "absolute_distance", true},
    {"Q5TMetricResets", "resets", "resets", false},
    {"Q5TMetricRelHomeMovements", "home movements since reset", "home_movements_since_reset",
     false},
    {"Q5TMetricRelMovements", "movements since reset", "movements_since_reset", false},
    {"Q5TMetricRelDistance", "distance since reset", "distance_since_reset", true}};

std::string Pad(const std::string& label) {
    std::string text = label + ":";
    text.resize(std::max<std::size_t>(text.size() + 1, 29), ' ');
    return text;
}

std::string ConnectionText(int code) {
    switch (code) {
    case Q5_ERROR_NONE:
        return "connected";
    case Q5_ERROR_NOT_CONNECTED:
        return "connected, no instrument in the head";
    default:
        return "not connected";
    }
}

// A counter's text as a number; the library's text when it is none.
Json CounterJson(const std::string& text, bool distance, Unit unit) {
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0') {
        return Json::String(text);
    }
    return distance
               ? Json::Number(FromTableUnits(static_cast<double>(value), unit), UnitDecimals(unit))
               : Json::Integer(value);
}

std::string CounterText(const std::string& text, bool distance, Unit unit) {
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (!distance || text.empty() || *end != '\0') {
        return text;
    }
    return FormatCompact(FromTableUnits(value, unit), UnitDecimals(unit)) + " " + UnitName(unit);
}

} // namespace

InfoCommand::InfoCommand()
    : Command(
          {"info",
           "[--unit U] [--json]",
           "versions, table connection, firmware, serial numbers, travel, counters",
           {{"Prints the library's version, whether the table and an instrument are connected,\n"
             "the firmware, the table's and the instrument's serial numbers, how far the head\n"
             "travels and the table's usage counters (distances in --unit, default mm).\n"
             "With --json, one object: library, library_version, table (the connection as in\n"
             "the text), firmware, table_serial_number, instrument_serial_number (null without\n"
             "an instrument), travel (unit, x_min, x_max, y_min, y_max) and counters\n"
             "(absolute_home_movements, absolute_movements, absolute_distance, resets,\n"
             "home_movements_since_reset, movements_since_reset, distance_since_reset;\n"
             "distances in travel's unit).\n"
             "Without a usable table or instrument, info prints what it found and fails.\n",
             {SharedOptions::UnitOption("")}}}}) {}

Command::Action InfoCommand::Prepare(const CommandLine& line) const {
    line.ExpectPositionals(0, "q5t info [--unit U] [--json]");
    const Unit unit = SharedOptions::ChosenUnit(line);
    const bool json = line.WantsJson();
    return [unit, json](CommandContext& context) {
        TableSession& session = context.session;
        std::ostream& out = context.console.out;
        Json object = Json::Object();
        // Each value is read before its line is printed: a failing read leaves no half line.
        const auto field = [&](const std::string& label, const std::string& name,
                               const std::string& value) {
            if (json) {
                object.Set(name, Json::String(value));
            } else {
                out << Pad(label) << value << "\n";
            }
        };
        field("library", "library", context.library.Path());
        field("library version", "library_version", session.Version());
        const int connection = session.TableConnection();
        field("table", "table", ConnectionText(connection));
        if (connection != Q5_ERROR_NONE) {
            // Without an instrument the table opens only for "Q5TUseableWithoutQ5".
            session.Fail("Q5_IsTableConnected", connection);
        }
        field("firmware", "firmware", session.GetOption("Q5TFirmwareVersion"));
        field("table serial number", "table_serial_number", session.GetOption("Q5TSerialNumber"));
        // Opened for "Q5TUseableWithoutQ5", the table has no instrument to name.
        const std::string instrument = session.GetOption("Q5TQ5SerialNumber");
        if (json) {
            object.Set("instrument_serial_number",
                       instrument.empty() ? Json::Null() : Json::String(instrument));
        } else {
            out << Pad("instrument serial") << (instrument.empty() ? "none" : instrument) << "\n";
        }
        const TableTravel travel = TableTravel::Read(session);
        if (json) {
            const int decimals = UnitDecimals(unit);
            Json limits = Json::Object();
            limits.Set("unit", Json::String(UnitName(unit)))
                .Set("x_min", Json::Number(FromTableUnits(travel.xMin, unit), decimals))
                .Set("x_max", Json::Number(FromTableUnits(travel.xMax, unit), decimals))
                .Set("y_min", Json::Number(FromTableUnits(travel.yMin, unit), decimals))
                .Set("y_max", Json::Number(FromTableUnits(travel.yMax, unit), decimals));
            object.Set("travel", std::move(limits));
        } else {
            out << Pad("travel") << travel.Text(unit) << "\n";
        }
        Json counters = Json::Object();
        for (const Counter& counter : Counters) {
            const std::string value = session.GetOption(counter.key);
            if (json) {
                counters.Set(counter.name, CounterJson(value, counter.distance, unit));
            } else {
                out << Pad(counter.label) << CounterText(value, counter.distance, unit) << "\n";
            }
        }
        if (json) {
            object.Set("counters", std::move(counters));
            out << object.Text() << "\n";
        }
    };
}

} // namespace Varneth::Tools::q5t
