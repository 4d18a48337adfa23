// SPDX-License-Identifier: MIT
#include "Charts/Reading/WhiteTileCalibration.h"

#include "Charts/Model/NumberText.h"

namespace Varneth::Charts {

namespace {

std::optional<double> Number(const std::optional<std::string>& text) {
    return text ? ParseNumber(*text) : std::nullopt;
}

std::string DeltaE(double value) {
    return FormatFixed(value, 2) + " dE";
}

} // namespace

bool WhiteTileCalibration::IsDirtCheck(const TableCall& call) {
    // The driver's named message is the first line of its last error.
    return call.code == Q5_ERROR_CALIBRATION &&
           call.lastError.substr(0, call.lastError.find('\n')) == Q5_MESSAGE_WHITE_BASE_DIRTY;
}

void WhiteTileCalibration::Run(ReadListener& listener) {
    ReadEvent event;
    event.kind = ReadEvent::Kind::Calibrating;
    event.text = "calibrating on the white tile ...";
    listener.Progress(event);
    for (int attempt = 0;; ++attempt) {
        const int code = session_.TryCalibrate();
        if (code == Q5_ERROR_NONE) {
            break;
        }
        TableCall call = session_.FailedCall("Q5_Calibrate", code);
        if (!IsDirtCheck(call)) {
            session_.Fail(call);
        }
        // Read after the failure's texts: reading the properties replaces them.
        const DirtCheck check = ReadDirtCheck();
        if (attempt == DirtRetries) {
            call.meaning = Meaning(check, attempt + 1);
            session_.Fail(call);
        }
        event.attempt = attempt + 1;
        event.text = "the dirt check failed" + Difference(check) + ": calibrating again (" +
                     std::to_string(attempt + 2) + " of " + std::to_string(DirtRetries + 1) + ")";
        listener.Progress(event);
    }
    ReadEvent done;
    done.kind = ReadEvent::Kind::Calibrated;
    done.attempt = event.attempt;
    done.text = "calibrated";
    listener.Progress(done);
}

WhiteTileCalibration::DirtCheck WhiteTileCalibration::ReadDirtCheck() {
    DirtCheck check;
    check.measured = Number(session_.TryGetOption("5045"));
    check.threshold = Number(session_.TryGetOption("5044"));
    return check;
}

std::string WhiteTileCalibration::Difference(const DirtCheck& check) {
    if (!check.measured) {
        return "";
    }
    return " (the white tile read " + DeltaE(*check.measured) + " apart at two places" +
           (check.threshold ? ", more than " + DeltaE(*check.threshold) : std::string()) + ")";
}

std::string WhiteTileCalibration::Meaning(const DirtCheck& check, int calibrations) {
    std::string text =
        "the white tile read differently at two places in " +
        CountOf(static_cast<std::size_t>(calibrations), "calibration", "calibrations") + ", ";
    if (check.measured) {
        text += "the last time by " + DeltaE(*check.measured) + " (table property 5045), ";
    }
    text += "more than the threshold" +
            (check.threshold ? " of " + DeltaE(*check.threshold) : std::string()) + " (" +
            (check.measured ? "" : "table ") +
            "property 5044) allows: clean the tile, or, if it is clean, the instrument scatters "
            "more than the threshold allows";
    return text;
}

} // namespace Varneth::Charts
