// SPDX-License-Identifier: MIT
#include "Charts/Reading/LayoutChartReader.h"

#include "Charts/ChartError.h"
#include "Charts/Files/ReplaceFile.h"
#include "Charts/Model/NumberText.h"
#include "Charts/Pictures/ReadPicture.h"
#include "Charts/Reading/GeometricStripReader.h"
#include "Charts/Reading/SheetCheck.h"
#include "Charts/Reading/TableTravel.h"
#include "Charts/Reading/WhiteTileCalibration.h"
#include "Utilities/Files/FileLock.h"

#include <algorithm>
#include <ctime>
#include <filesystem>

namespace Varneth::Charts {

namespace {

int Count(const std::vector<bool>& strips) {
    return static_cast<int>(std::count(strips.begin(), strips.end(), true));
}

std::string Mm(double value) {
    return FormatFixed(value, 1);
}

ReadEvent Event(ReadEvent::Kind kind, std::string text, int strip = -1) {
    ReadEvent event;
    event.kind = kind;
    event.strip = strip;
    event.text = std::move(text);
    return event;
}

} // namespace

std::unique_ptr<Utilities::Files::FileLock> LayoutChartReader::HoldOutput() const {
    namespace fs = std::filesystem;
    const fs::path out(settings_.out);
    const fs::path lock = settings_.out + ".lock";
    std::error_code error;
    if (out.has_parent_path()) {
        fs::create_directories(out.parent_path(), error);
    }
    std::unique_ptr<Utilities::Files::FileLock> held;
    try {
        held = Utilities::Files::FileLock::TryTake(lock);
    } catch (const std::system_error&) {
        // No file can be made beside it: neither can another read write it, and the check
        // before the table moves (CheckReplaceable) says why in the words of the writes.
        return nullptr;
    }
    if (!held) {
        throw ChartError(ChartError::Kind::Busy, "another read is writing '" + settings_.out +
                                                     "' now (it holds '" + lock.string() + "')");
    }
    return held;
}

ChartMeasurements LayoutChartReader::Existing(MeasurementConditions& conditions) {
    if (settings_.mode == Mode::Strips) {
        return ExistingWithoutChosen(conditions);
    }
    if (settings_.chart != nullptr && settings_.chart->Count() > 1) {
        return ExistingOfSheet(conditions);
    }
    std::error_code error;
    const std::string& out = settings_.out;
    if (!std::filesystem::exists(out, error)) {
        if (settings_.mode == Mode::Resume) {
            listener_.Progress(
                Event(ReadEvent::Kind::NothingToResume,
                      "nothing to resume in '" + out + "': reading the whole chart"));
        }
        return {};
    }
    // A forced resume keeps what the file holds, whatever read it.
    if (settings_.force && settings_.mode != Mode::Resume) {
        return {};
    }
    ChartMeasurements measured;
    try {
        measured = file_.Read(out, conditions);
    } catch (const ChartError& failure) {
        throw ChartError(ChartError::Kind::OutputUnusable, failure.what());
    }
    if (settings_.mode == Mode::FromStrip) {
        // The strips from the first one on are read again.
        for (const ChartPatch& patch : layout_.Patches()) {
            if (patch.strip >= settings_.firstStrip) {
                measured.erase(patch.id);
            }
        }
        return measured;
    }
    const std::vector<bool> complete = MeasurementFile::CompleteStrips(layout_, measured);
    const bool resume = settings_.mode == Mode::Resume;
    if (Count(complete) == layout_.Strips() && !resume) {
        throw ChartError(ChartError::Kind::OutputComplete,
                         "'" + out + "' already holds the whole chart (" +
                             CountOf(measured.size(), "patch", "patches") + ")");
    }
    if (!resume) {
        throw ChartError(ChartError::Kind::OutputPartial,
                         "'" + out + "' holds a part of the chart (" +
                             CountOf(static_cast<std::size_t>(Count(complete)), "strip", "strips") +
                             " of " + std::to_string(layout_.Strips()) + ")");
    }
    return measured;
}

void LayoutChartReader::CheckInstrumentation(MeasurementConditions& conditions,
                                             const std::vector<bool>& kept) const {
    conditions.stripInstrumentation.resize(kept.size());
    const std::string now = conditions.Instrumentation();
    std::vector<bool> other(kept.size(), false);
    std::string before;
    for (std::size_t strip = 0; strip < kept.size(); ++strip) {
        const std::string& read = conditions.stripInstrumentation[strip];
        if (kept[strip] && !read.empty() && !now.empty() && read != now) {
            other[strip] = true;
            before = before.empty() ? read : before;
        }
    }
    const bool forced =
        settings_.force && (settings_.mode == Mode::Resume || settings_.mode == Mode::Strips);
    if (Count(other) > 0 && !forced) {
        throw ChartError(ChartError::Kind::OtherInstrument,
                         "'" + settings_.out + "' holds strips " + ChartLayout::StripNames(other) +
                             " read with " + before + "; this read is with " + now);
    }
}

void LayoutChartReader::CheckTravel() {
    // A table that does not tell: the driver checks every move anyway.
    const std::optional<TableTravel> travel = TableTravel::TryRead(session_);
    if (!travel) {
        return;
    }
    const double xMin = FromTableUnits(travel->xMin, Unit::Millimetre);
    const double xMax = FromTableUnits(travel->xMax, Unit::Millimetre);
    const double yMin = FromTableUnits(travel->yMin, Unit::Millimetre);
    const double yMax = FromTableUnits(travel->yMax, Unit::Millimetre);
    for (int strip = 0; strip < layout_.Strips(); ++strip) {
        const ScanLine scan = layout_.StripScan(strip);
        for (const ChartPoint& end : {scan.start, scan.end}) {
            const Point at = placement_.ToTable(end);
            if (at.x < xMin || at.x > xMax || at.y < yMin || at.y > yMax) {
                throw ChartError(ChartError::Kind::Placement,
                                 "strip " + ChartLayout::StripName(strip) +
                                     " runs outside the table's travel (" +
                                     travel->Text(Unit::Millimetre) + ") at " + Mm(at.x) + " " +
                                     Mm(at.y) + " mm: lay the sheet further in and teach it again");
            }
        }
    }
}

void LayoutChartReader::CheckStripsChosen() const {
    const std::string strips =
        CountOf(static_cast<std::size_t>(layout_.Strips()), "strip", "strips");
    if (settings_.mode == Mode::FromStrip &&
        (settings_.firstStrip < 0 || settings_.firstStrip >= layout_.Strips())) {
        throw ChartError(ChartError::Kind::Setting, "the chart has no strip " +
                                                        std::to_string(settings_.firstStrip + 1) +
                                                        " to read from (it has " + strips + ")");
    }
    if (settings_.mode != Mode::Strips) {
        return;
    }
    if (settings_.strips.empty()) {
        throw ChartError(ChartError::Kind::Setting, "no strips were chosen to read again");
    }
    for (int strip : settings_.strips) {
        if (strip < 0 || strip >= layout_.Strips()) {
            throw ChartError(
                ChartError::Kind::Setting,
                "the chart has no strip " +
                    (strip < 0 ? std::to_string(strip + 1) : ChartLayout::StripName(strip)) +
                    " (it has " + strips + ", A to " +
                    ChartLayout::StripName(layout_.Strips() - 1) + ")");
        }
    }
}

std::string LayoutChartReader::PictureBeside() const {
    if (settings_.chart == nullptr || settings_.chart->Count() == 1) {
        return settings_.out;
    }
    // Each sheet's picture of its own: "chart.ti3" -> "chart-2.read.png".
    const std::filesystem::path out(settings_.out);
    return (out.parent_path() / out.stem()).string() + "-" + std::to_string(layout_.SheetNumber()) +
           out.extension().string();
}

bool LayoutChartReader::Chosen(int strip) const {
    switch (settings_.mode) {
    case Mode::FromStrip:
        return strip >= settings_.firstStrip;
    case Mode::Strips:
        return std::find(settings_.strips.begin(), settings_.strips.end(), strip) !=
               settings_.strips.end();
    case Mode::Whole:
    case Mode::Resume:
        break;
    }
    return true;
}

ChartMeasurements LayoutChartReader::ExistingOfSheet(MeasurementConditions& conditions) {
    std::error_code error;
    const std::string& out = settings_.out;
    const std::string sheet = file_.Name();
    if (!std::filesystem::exists(out, error)) {
        if (settings_.mode == Mode::Resume) {
            listener_.Progress(
                Event(ReadEvent::Kind::NothingToResume,
                      "nothing to resume in '" + out + "': reading the whole " + sheet));
        }
        return {};
    }
    ChartMeasurements measured;
    try {
        measured = file_.Read(out, conditions);
    } catch (const ChartError& failure) {
        // A forced read of the sheet reads over a file it cannot use, as on one sheet.
        if (settings_.force && settings_.mode == Mode::Whole) {
            return {};
        }
        throw ChartError(ChartError::Kind::OutputUnusable, failure.what());
    }
    const bool fromStrip = settings_.mode == Mode::FromStrip;
    if (fromStrip || (settings_.mode == Mode::Whole && settings_.force)) {
        // This sheet's strips from the first one on (all of them when forced) are read again.
        for (const ChartPatch& patch : layout_.Patches()) {
            if (!fromStrip || patch.strip >= settings_.firstStrip) {
                measured.erase(patch.id);
            }
        }
        return measured;
    }
    if (settings_.mode == Mode::Resume) {
        return measured;
    }
    const std::vector<bool> complete = MeasurementFile::CompleteStrips(layout_, measured);
    if (Count(complete) == layout_.Strips()) {
        throw ChartError(ChartError::Kind::OutputComplete,
                         "'" + out + "' already holds " + sheet + " whole (" +
                             CountOf(file_.Held(measured), "patch", "patches") + ")");
    }
    if (file_.HoldsAny(measured)) {
        throw ChartError(ChartError::Kind::OutputPartial,
                         "'" + out + "' holds a part of " + sheet + " (" +
                             CountOf(static_cast<std::size_t>(Count(complete)), "strip", "strips") +
                             " of " + std::to_string(layout_.Strips()) + ")");
    }
    // The other sheets' patches stay; this sheet is read whole into the file beside them.
    return measured;
}

ChartMeasurements LayoutChartReader::ExistingWithoutChosen(MeasurementConditions& conditions) {
    const std::string& out = settings_.out;
    std::vector<bool> chosen(static_cast<std::size_t>(layout_.Strips()), false);
    for (int strip : settings_.strips) {
        chosen[static_cast<std::size_t>(strip)] = true;
    }
    std::error_code error;
    if (!std::filesystem::exists(out, error)) {
        throw ChartError(ChartError::Kind::Setting,
                         "there is no measurement file '" + out + "' to read strips " +
                             ChartLayout::StripNames(chosen) + " again into: read the chart first");
    }
    // What the file cannot give back is not written over either: it is the user's to look at.
    ChartMeasurements measured = file_.Read(out, conditions);
    for (const ChartPatch& patch : layout_.Patches()) {
        if (chosen[static_cast<std::size_t>(patch.strip)]) {
            measured.erase(patch.id);
        }
    }
    return measured;
}

std::optional<std::string> LayoutChartReader::ReadStrip(int strip, ChartMeasurements& measured) {
    const std::vector<const ChartPatch*> patches = layout_.Strip(strip);
    const ScanLine scan = layout_.StripScan(strip);
    const Point left = placement_.ToTable(scan.start);
    const Point right = placement_.ToTable(scan.end);
    // Every other strip from its far end: the head goes on from where the last one ended.
    const bool backwards = strip % 2 == 1;
    std::vector<MeasuredPatch> found =
        session_.ScanRow(backwards ? right : left, backwards ? left : right, strip);
    const std::string name = "strip " + ChartLayout::StripName(strip);
    miscounted_ = found.size() != patches.size();
    if (miscounted_) {
        return name + ": " + CountOf(found.size(), "patch", "patches") + " recognised, " +
               std::to_string(patches.size()) + " expected";
    }
    if (backwards) {
        std::reverse(found.begin(), found.end());
    }
    std::vector<Colour> colours;
    std::vector<std::array<double, SpectralBands>> spectra;
    for (const MeasuredPatch& patch : found) {
        colours.push_back(patch.lab);
        spectra.push_back(patch.spectrum);
    }
    return Keep(strip, name, colours, spectra, measured, settings_.strict);
}

std::optional<std::string>
LayoutChartReader::Keep(int strip, const std::string& name, const std::vector<Colour>& colours,
                        const std::vector<std::array<double, SpectralBands>>& spectra,
                        ChartMeasurements& measured, bool strict) {
    const std::vector<const ChartPatch*> patches = layout_.Strip(strip);
    if (const std::optional<StripCheck::Finding> why = check_.Inspect(patches, colours)) {
        // Read off by a patch is a strip that does not fit the layout: never kept. Colours
        // far from the expected ones alone may be the target's guess at the printer.
        if (strict || why->shifted) {
            return name + ": " + why->text;
        }
        listener_.Progress(Event(ReadEvent::Kind::Warning, name + ": " + why->text, strip));
    }
    for (std::size_t i = 0; i < patches.size(); ++i) {
        if (!patches[i]->spacer) {
            PatchMeasurement& measurement = measured[patches[i]->id];
            measurement.lab = colours[i];
            measurement.xyz = XyzFromLab(colours[i]);
            measurement.spectrum = spectra[i];
        }
    }
    return std::nullopt;
}

std::optional<std::string> LayoutChartReader::ReadByGeometry(int strip, ReadEvent reading,
                                                             ChartMeasurements& measured,
                                                             MeasurementConditions& conditions) {
    reading.text = "reading strip " + ChartLayout::StripName(strip) + " (" +
                   std::to_string(reading.number) + " of " + std::to_string(reading.of) +
                   ") by geometry";
    reading.attempt = settings_.retries + 1;
    listener_.Progress(reading);
    const GeometricStripReader::Result read =
        GeometricStripReader(session_, layout_, placement_).Read(strip, strip % 2 == 1);
    if (read.failure) {
        return read.failure;
    }
    std::vector<Colour> colours;
    std::vector<std::array<double, SpectralBands>> spectra;
    for (const GeometricStripReader::Patch& patch : read.patches) {
        colours.push_back(patch.lab);
        spectra.push_back(patch.spectrum);
    }
    const std::string name = "strip " + ChartLayout::StripName(strip) + " by geometry";
    // Nothing but the geometry says these are the strip's patches: a strip that the check
    // finds suspect is not kept, strict or not.
    if (std::optional<std::string> failure = Keep(strip, name, colours, spectra, measured, true)) {
        return failure;
    }
    conditions.stripGeometry[static_cast<std::size_t>(strip)] =
        FormatFixed(read.meanSpread, 2) + " " + FormatFixed(read.maxSpread, 2);
    return std::nullopt;
}

LayoutChartReader::Result LayoutChartReader::Run() {
    CheckStripsChosen();
    // Held until the read ends, so that a second read of the same file neither replaces what
    // this one writes nor reads a file this one is about to replace.
    const std::unique_ptr<Utilities::Files::FileLock> held = HoldOutput();
    MeasurementConditions conditions;
    ChartMeasurements measured = Existing(conditions);
    std::vector<bool> done = MeasurementFile::CompleteStrips(layout_, measured);
    // The strips this read scans: those the file lacks of the strips the mode reads.
    std::vector<bool> wanted(done.size());
    for (std::size_t strip = 0; strip < done.size(); ++strip) {
        wanted[strip] = !done[strip] && Chosen(static_cast<int>(strip));
    }
    Result result;
    result.strips = layout_.Strips();
    result.resumed = file_.HoldsAny(measured);
    if (Count(wanted) == 0) {
        // Resumed until done: nothing is left to read, the table and the file stay as they are.
        result.patches = file_.Held(measured);
        result.nothingRead = true;
        return result;
    }
    conditions.layout = settings_.layout;

    const std::string& out = settings_.out;
    // Before the table moves: a measurement file that cannot be written would lose the read.
    CheckReplaceable(out);
    conditions.instrumentSerial = session_.GetOption("Q5TQ5SerialNumber");
    conditions.tableSerial = session_.GetOption("Q5TSerialNumber");
    // Before the strips kept are told: a read refused here keeps none of them.
    CheckInstrumentation(conditions, done);
    listener_.StripsKept(done);
    session_.SetUnit(Unit::Millimetre);
    CheckTravel();
    conditions.whiteBaseTime.clear();
    // Seconds since 1970; -1 for a table whose white base was never transferred. A table
    // that keeps no time: the file says nothing of it.
    const std::optional<std::string> whiteBase =
        session_.TryGetOption("Q5TLastWhiteBaseTransferTime");
    const std::optional<double> seconds = whiteBase ? ParseNumber(*whiteBase) : std::nullopt;
    if (seconds && *seconds >= 0.0) {
        conditions.whiteBaseTime = FormatIsoTime(static_cast<std::time_t>(*seconds));
    }
    conditions.stripCalibration.resize(static_cast<std::size_t>(layout_.Strips()));
    std::string calibration = MeasurementFile::NotCalibrated;
    if (settings_.calibrate || !settings_.calibratedAt.empty()) {
        std::string now = settings_.calibratedAt;
        if (settings_.calibrate) {
            WhiteTileCalibration(session_).Run(listener_);
            now = FormatIsoTime(std::time(nullptr));
        }
        const std::string& before = conditions.calibrationTime;
        // A calibration the file names already (a sheet before in the same run) once.
        const bool named = before.size() >= now.size() &&
                           before.compare(before.size() - now.size(), now.size(), now) == 0;
        conditions.calibrationTime =
            conditions.calibrated && !before.empty() ? (named ? before : before + ", " + now) : now;
        conditions.calibrated = true;
        calibration = now;
        result.calibrationTime = now;
    }
    // The foil holds the sheet flat while the head travels over it.
    session_.SetOption("Q5TEnableElectrostaticFoil", "yes");
    // Before the first strip: the sheet on the table is the one to read and lies where it
    // was taught, or nothing is read.
    if (const std::optional<std::string> note =
            SheetCheck(layout_, settings_.layout).Run(session_, placement_)) {
        listener_.Progress(Event(ReadEvent::Kind::Warning, *note));
    }
    const int toRead = Count(wanted);
    int read = 0;
    // How the strips kept from the file were read stays recorded; those read now are told.
    conditions.stripReadAgain.resize(done.size(), false);
    conditions.stripGeometry.resize(done.size());
    std::vector<bool>& readAgain = conditions.stripReadAgain;
    for (int strip = 0; strip < layout_.Strips(); ++strip) {
        if (!wanted[strip]) {
            continue;
        }
        conditions.stripGeometry[static_cast<std::size_t>(strip)].clear();
        // A request made while the last strip was written (or by a listener) stops the read
        // before the next scan.
        session_.ThrowIfInterrupted();
        ++read;
        std::optional<std::string> failure;
        ReadEvent reading;
        for (int attempt = 0; attempt <= settings_.retries; ++attempt) {
            reading = Event(ReadEvent::Kind::Reading,
                            "reading strip " + ChartLayout::StripName(strip) + " (" +
                                std::to_string(read) + " of " + std::to_string(toRead) + ")" +
                                (attempt > 0 ? ", again" : ""),
                            strip);
            reading.number = read;
            reading.of = toRead;
            reading.attempt = attempt;
            listener_.Progress(reading);
            readAgain[strip] = attempt > 0;
            failure = ReadStrip(strip, measured);
            if (!failure) {
                break;
            }
            const bool geometry =
                attempt == settings_.retries && miscounted_ && settings_.byGeometry;
            ReadEvent failed = Event(ReadEvent::Kind::StripFailed,
                                     *failure + (attempt < settings_.retries ? ": reading it again"
                                                 : geometry ? ": reading it by geometry"
                                                            : ""),
                                     strip);
            failed.attempt = attempt;
            listener_.Progress(failed);
        }
        const bool byGeometry = failure && miscounted_ && settings_.byGeometry;
        if (byGeometry) {
            failure = ReadByGeometry(strip, reading, measured, conditions);
            if (failure) {
                ReadEvent failed = Event(ReadEvent::Kind::StripFailed, *failure, strip);
                failed.attempt = settings_.retries + 1;
                listener_.Progress(failed);
            }
        }
        if (failure) {
            throw ChartError(ChartError::Kind::Reading,
                             "the read stopped at " + *failure + " (" +
                                 CountOf(static_cast<std::size_t>(settings_.retries) + 1, "attempt",
                                         "attempts") +
                                 (byGeometry ? ", then one by geometry" : "") + ")");
        }
        conditions.stripInstrumentation[strip] = conditions.Instrumentation();
        conditions.stripCalibration[strip] = calibration;
        ReplaceFile(out, [&](const std::string& path) { file_.Write(path, conditions, measured); });
        // Only what the file on disk holds counts as kept.
        done[strip] = true;
        listener_.StripsKept(done);
        std::vector<bool> geometry(done.size());
        for (std::size_t i = 0; i < geometry.size(); ++i) {
            geometry[i] = !conditions.stripGeometry[i].empty();
        }
        ReadPicture::WriteBeside(PictureBeside(), {layout_, measured, check_, readAgain, geometry});
    }
    session_.SetOption("Q5TEnableElectrostaticFoil", "no");
    ReadEvent finished =
        Event(ReadEvent::Kind::Done,
              "read " + CountOf(static_cast<std::size_t>(toRead), "strip", "strips"));
    finished.of = toRead;
    listener_.Progress(finished);
    result.patches = file_.Held(measured);
    return result;
}

} // namespace Varneth::Charts
