// SPDX-License-Identifier: MIT
#pragma once
#include "Charts/Files/MeasurementFile.h"
#include "Charts/Files/MeasurementSheet.h"
#include "Charts/Model/ChartLayout.h"
#include "Charts/Model/ChartPlacement.h"
#include "Charts/Reading/ReadListener.h"
#include "Charts/Reading/StripCheck.h"
#include "Charts/Table/TableSession.h"

#include <memory>
#include <optional>
#include <string>

namespace Varneth::Utilities::Files {
class FileLock;
}

namespace Varneth::Charts {

/// Reads a chart laid out by the planner, strip by strip along its placement on the table,
/// into a measurement file. Each strip is one scan along its scan line (ScanLine), the
/// strips in turn from either end so that the head does not travel back; a strip whose
/// patch count is off (or, with `strict`, that fails the strip check) is read again up to
/// `retries` times before the read stops; one whose count is still off is then read by
/// geometry (Settings::byGeometry). After every strip the file holds every strip read so far.
class LayoutChartReader {
public:
    /// Which strips a read reads.
    enum class Mode {
        /// Every strip; a measurement file that is there is refused unless `force`, which
        /// reads the chart over it.
        Whole,
        /// The strips the measurement file lacks (every strip when there is none). Strips it
        /// holds that another instrument or table read are refused unless `force`, which goes
        /// on with them and records what read each strip.
        Resume,
        /// Strip `firstStrip` and every strip after it, keeping the strips before it that the
        /// measurement file holds (none with `force`).
        FromStrip,
        /// The strips `strips` again, replacing them in the measurement file, which keeps
        /// every other strip it holds. Refused without a measurement file (there is nothing
        /// to read again into) and for a strip the chart does not have. Strips kept that
        /// another instrument or table read are refused unless `force`, as for Resume.
        Strips,
    };
    struct Settings {
        std::string out;    ///< the measurement file
        std::string layout; ///< the layout's file name, for the measurement file
        Mode mode = Mode::Whole;
        int firstStrip = 0;      ///< for Mode::FromStrip, from 0
        std::vector<int> strips; ///< for Mode::Strips, from 0
        /// The chart the layout is a sheet of (null: the layout alone). The measurement
        /// file then gathers every sheet of it: a read of this sheet keeps the other sheets'
        /// patches, and Mode::Whole refuses a file only for what it holds of this sheet.
        const ChartSheets* chart = nullptr;
        bool force = false;
        bool calibrate = true;
        /// Without `calibrate`: when (ISO 8601) the instrument was calibrated for a read just
        /// before in the same session (another sheet read in the same run), which this read's
        /// strips are recorded with; empty: none, the strips are read uncalibrated.
        std::string calibratedAt;
        int retries = 2;
        /// A strip that fails the strip check is read again (and stops the read) instead of
        /// being kept with a warning.
        bool strict = false;
        /// A strip whose patches the instrument's recognition still miscounts after the
        /// retries is read once more without it, cut by the layout's geometry
        /// (GeometricStripReader), instead of stopping the read. Such a strip is held to the
        /// strip check as with `strict`.
        bool byGeometry = true;
    };
    /// What the read came to.
    struct Result {
        std::size_t patches = 0;  ///< measured patches the file holds
        int strips = 0;           ///< the chart's strips
        bool resumed = false;     ///< it went on from a measurement file
        bool nothingRead = false; ///< the file held the whole chart already: nothing moved
        /// When the calibration this read's strips were read with was made; "" for none.
        std::string calibrationTime;
    };

    /// `session`, the layout, placement and check and `listener` must outlive the reader.
    LayoutChartReader(TableSession& session, const ChartLayout& layout,
                      const ChartPlacement& placement, const StripCheck& check, Settings settings,
                      ReadListener& listener)
        : session_(session), layout_(layout), placement_(placement), check_(check),
          settings_(std::move(settings)), listener_(listener), file_(layout_, settings_.chart) {}

    /// Throws ChartError: (Kind::Setting) for a first strip the chart does not have,
    /// (Kind::Busy) while another read writes the same file, (Kind::OtherInstrument) for
    /// strips kept from the file that another instrument or table read,
    /// (Kind::OutputComplete, OutputPartial, OutputUnusable) for a
    /// measurement file that is there and is not to be resumed, (Kind::Placement) for a strip
    /// out of the table's reach, (Kind::Reading) when a strip cannot be read within the
    /// retries, (Kind::CannotWrite) for the file; and what the session raises when a call
    /// fails or the caller interrupts. In every case the file keeps the strips read before.
    Result Run();

private:
    /// The hold on the measurement file's lock file (OUT.lock) for this read. Throws
    /// ChartError (Kind::Busy) while another read, in this process or another, holds it.
    std::unique_ptr<Utilities::Files::FileLock> HoldOutput() const;
    /// Refuses to overwrite a complete read or a partial one unasked; returns what a
    /// resumed read starts with (all of the chart when the file is complete).
    ChartMeasurements Existing(MeasurementConditions& conditions);
    /// Refuses (ChartError, Kind::OtherInstrument) to go on with strips `kept` from the file
    /// that another instrument or table read, unless a forced resume, which then records
    /// what read each strip.
    void CheckInstrumentation(MeasurementConditions& conditions,
                              const std::vector<bool>& kept) const;
    void CheckTravel();
    /// Refuses (ChartError, Kind::Setting) a first strip or chosen strips the chart does not
    /// have.
    void CheckStripsChosen() const;
    /// Whether the mode reads `strip` (when the file lacks it): every strip, those from the
    /// first strip on, or the strips chosen.
    bool Chosen(int strip) const;
    /// For Mode::Strips: the measurement file that the chosen strips replace strips in, less
    /// those strips. Throws ChartError (Kind::Setting) when there is none, (Kind::BadFile)
    /// when it cannot be read.
    ChartMeasurements ExistingWithoutChosen(MeasurementConditions& conditions);
    /// Existing() for a sheet of a chart of several: what the file holds of the other sheets
    /// is kept, what it holds of this sheet refused, resumed or read over as for a chart of
    /// one sheet.
    ChartMeasurements ExistingOfSheet(MeasurementConditions& conditions);
    /// The measurement file whose picture (ReadPicture::PathFor) shows this read: the file
    /// itself, or for a sheet of several "OUT-k" with the file's extension.
    std::string PictureBeside() const;
    /// One scan of a strip: the patches in the strip's order. Fails (a text) when the
    /// instrument recognised another number of patches, or the check refuses the strip.
    std::optional<std::string> ReadStrip(int strip, ChartMeasurements& measured);
    /// The strip read by geometry (GeometricStripReader) into `measured`, its spreads into
    /// `conditions`; fails (a text) as ReadStrip does. `reading` is the strip's progress event.
    std::optional<std::string> ReadByGeometry(int strip, ReadEvent reading,
                                              ChartMeasurements& measured,
                                              MeasurementConditions& conditions);
    /// Keeps the strip's patches, `colours` and `spectra` in the strip's order, after the
    /// strip check; fails (a text) when `strict` and the check refuses them.
    std::optional<std::string> Keep(int strip, const std::string& name,
                                    const std::vector<Colour>& colours,
                                    const std::vector<std::array<double, SpectralBands>>& spectra,
                                    ChartMeasurements& measured, bool strict);

    TableSession& session_;
    const ChartLayout& layout_;
    const ChartPlacement& placement_;
    const StripCheck& check_;
    Settings settings_;
    ReadListener& listener_;
    MeasurementSheet file_;
    /// Set by ReadStrip when the instrument recognised another number of patches.
    bool miscounted_ = false;
};

} // namespace Varneth::Charts
