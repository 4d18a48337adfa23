// SPDX-License-Identifier: MIT
#pragma once
#include "HostLibrary.h"
#include "Json.h"
#include "MeasuredPatch.h"

#include <array>
#include <string>
#include <vector>

namespace Varneth::Tools::q5t {

/// Length units a host can choose for positions (the library's property 5030).
enum class Unit { Millimetre = Q5_UNIT_MILLIMETRE, TableUnit = Q5_UNIT_TABLE, Inch = Q5_UNIT_INCH };

/// "mm", "in" or "table"; throws HostError (ExitUsage) for anything else.
Unit ParseUnit(const std::string& text);
const char* UnitName(Unit unit);

struct Point {
    double x = 0.0;
    double y = 0.0;
};

/// Decimal places that show a position in `unit` to a tenth of a millimetre or better.
int UnitDecimals(Unit unit);
/// "12.50 30.00 mm"
std::string FormatPoint(const Point& point, Unit unit);
/// A length in the table's own unit (0.1 mm) in `unit`.
double FromTableUnits(double value, Unit unit);
/// {"x": 12.5, "y": 30, "unit": "mm"}
Json PointJson(const Point& point, Unit unit);

/// The table as a host sees it through the library's functions. Every call that fails
/// throws CallError with the library's last error and extended information, read at once
/// (the next call would replace them).
class TableSession {
public:
    explicit TableSession(HostLibrary& library) : library_(library) {}

    std::string GetOption(const std::string& key);
    /// The library's "Q5TVersion", without the blanks it ends in.
    std::string Version();
    void SetOption(const std::string& key, const std::string& value);
    void SetUnit(Unit unit);

    /// "instrument S on table T" for a file's header; "" when the table has no instrument.
    std::string Instrumentation();
    /// 0 connected, 2 not connected, 100 no instrument on the table: never throws.
    int TableConnection();
    void Home();
    void Move(const Point& target);
    Point Position();
    /// Homes the head over the white tile and calibrates the instrument there.
    void Calibrate();
    /// One measurement where the head is (CIELAB D50, 2 degree observer, and the spectrum).
    MeasuredPatch MeasureHere();
    /// The four densities of stored sample `index` and which of them the instrument selected
    /// (Q5_GetDensities).
    struct Densities {
        std::array<float, 4> values{};
        int selected = 0;
    };
    Densities ReadDensities(int index);
    /// Whether the instrument's button is down now (Q5_KeyPressed).
    bool KeyPressed();
    /// Scans from `start` to `end` and returns the patches the instrument recognised, in
    /// the order they were measured, named after `row`.
    std::vector<MeasuredPatch> ScanRow(const Point& start, const Point& end, int row);
    void SynchronizeWhitebases(std::vector<float> whiteBase);

    /// Throws CallError for a non-zero code of `function`.
    void Check(int code, const char* function);
    /// Throws CallError for the call just made, with the library's texts about it.
    [[noreturn]] void Fail(const std::string& function, int code);

private:
    MeasuredPatch ReadPatch(int index, int row);
    /// The colour options the results are read under, set once per run.
    void SetColourOptions();

    HostLibrary& library_;
    bool colourOptionsSet_ = false;
};

} // namespace Varneth::Tools::q5t
