// SPDX-License-Identifier: MIT
#pragma once
#include "Charts/ChartError.h"
#include "Charts/Model/MeasuredPatch.h"
#include "Charts/Table/DriverFunctions.h"
#include "Charts/Table/InterruptRequest.h"
#include "Charts/Table/TableUnits.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace Varneth::Charts {

/// The table as a host sees it through the driver's functions: the one wrapper of the 22
/// functions that the chart library and its hosts share. Every call that fails is raised
/// with the driver's last error and extended information, read at once (the next call would
/// replace them); after every call the caller's interrupt request is looked at. Not
/// thread-safe: one session per thread (the driver serialises its calls anyway).
///
/// A host that has failures and interrupts of its own derives from the session and throws
/// them from Raise and ThrowIfInterrupted: the chart library passes them through unchanged.
class TableSession {
public:
    /// `driver` and `interrupt` (null: never interrupted) must outlive the session.
    explicit TableSession(const DriverFunctions& driver,
                          const InterruptRequest* interrupt = nullptr)
        : driver_(driver), interrupt_(interrupt) {}
    virtual ~TableSession() = default;
    TableSession(const TableSession&) = delete;
    TableSession& operator=(const TableSession&) = delete;

    const DriverFunctions& Driver() const { return driver_; }

    std::string GetOption(const std::string& key);
    /// The option's value, or nothing when the driver cannot give it (no such key, a table
    /// that does not tell): nothing is raised, but an interrupt still stops.
    std::optional<std::string> TryGetOption(const std::string& key);
    /// The driver's "Q5TVersion", without the blanks it ends in.
    std::string Version();
    void SetOption(const std::string& key, const std::string& value);
    void SetUnit(Unit unit);

    /// "instrument S on table T" for a file's header; "" when the table has no instrument.
    std::string Instrumentation();
    /// 0 connected, 2 not connected, 100 no instrument on the table: raises nothing.
    int TableConnection();
    void Home();
    void Move(const Point& target);
    Point Position();
    /// Homes the head over the white tile and calibrates the instrument there.
    void Calibrate();
    /// As Calibrate, but a failed calibration is not raised: the driver's code (0 on
    /// success), to be followed at once by FailedCall for a failure. A failed homing is
    /// raised, and an interrupt still stops.
    int TryCalibrate();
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
    /// Every reading of one scan, without the instrument's recognition, and where along the
    /// scan each was taken: table units (0.1 mm) from the start, as the table's ramp gives
    /// them (the driver's "Q5TScanSamplePositions": they count from the start of the move,
    /// and run on past the stop).
    struct ScanSamples {
        std::vector<MeasuredPatch> samples;
        std::vector<double> positions;
    };
    /// Scans from `start` to `end` with the recognition off (Q5TRecognitionAlgorithm 0),
    /// and sets it back as it was, also when the scan fails. Throws ChartError
    /// (Kind::Reading) when the driver does not say where the samples were taken.
    ScanSamples ScanWithoutRecognition(const Point& start, const Point& end);

    /// Raises the failure of `function` for a non-zero code.
    void Check(int code, const char* function);
    /// Raises the failure of the call just made, with the driver's texts about it.
    [[noreturn]] void Fail(const std::string& function, int code,
                           const std::string& optionKey = "");
    /// The failure of the call just made, with the driver's texts about it, not raised: read
    /// it straight after the call (the next call replaces the texts).
    TableCall FailedCall(const std::string& function, int code, const std::string& optionKey = "");
    /// Raises `call` as the session raises every failed call.
    [[noreturn]] void Fail(const TableCall& call);

    /// Stops (ChartError, Kind::Interrupted) when the caller asked for it.
    virtual void ThrowIfInterrupted();
    /// Throws the failure of a call: ChartError (Kind::Table) with the call.
    [[noreturn]] virtual void Raise(const TableCall& call);

private:
    MeasuredPatch ReadPatch(int index, int row);
    /// The colour options the results are read under, set once per session.
    void SetColourOptions();

    const DriverFunctions& driver_;
    const InterruptRequest* interrupt_;
    bool colourOptionsSet_ = false;
};

} // namespace Varneth::Charts
