// SPDX-License-Identifier: MIT
// Every fault the simulated table can inject, crossed with every operation that talks to the
// table. A cell starts from a freshly loaded library and a fresh world, arms one fault on the
// commands of its operation, makes the operation's call and checks its code, its last error
// and the simulated time it took; then, with the fault gone, the same call must work again.
#include "FaultMatrix.h"

#include "../support/TemporaryStateFolder.h"
#include "q5sim.h"
#include "q5table.h"
#include "support/ControllerErrorTexts.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <functional>
#include <sstream>

namespace faults {

namespace {

// What the library raises for a table that does not answer as it must, by the exchange's
// own texts and the export's code for their classes.
const Outcome Timeout{1, "Read timeout."};
const Outcome BadChecksum{1, "Checksum not valid."};
const Outcome BadErrorByte{1, "Invalid error byte."};
const Outcome Busy{1, "Device busy."};
const Outcome Refused{2, "Invalid command (NAK)."};
const Outcome Success{0, "no error"};

// A failure class the export does not list: code 9, its text, its class and a line feed each.
Outcome Unlisted(const std::string& text, const std::string& className) {
    return {9, text + "\n" + className + "\n"};
}

std::string Decimal(int n) {
    return std::to_string(n);
}

// A converter pulled out: the USB stack's failure passes up unchanged, as an unlisted class.
Outcome UnpluggedAt(const char* transfer) {
    return Unlisted(std::string("Error in UsbIo function: \"") + transfer +
                        "\" Error: No such device (it may have been disconnected)",
                    "CommunicationException");
}

// The first RAM write of the new block refused.
Outcome FlashRefused(int code) {
    return Unlisted("Can't write to ram: " + q5test::FlashErrorText(code) + ".",
                    "FirmwareException");
}

// A synchronisation's first flash command is the unlock of the configuration sector.
Outcome UnlockError(int code) {
    return Unlisted("Can't unlock: " + q5test::FlashErrorText(code) + ".", "FirmwareException");
}

// Opening asks the controller where the stored block lies; the load fails with its answer.
Outcome ConfigurationBlockError(int code) {
    const std::string text = code == 1   ? "No config block."
                             : code == 2 ? "Checksum error in config block."
                                         : "Can't get config block (" + Decimal(code) + ")";
    return Unlisted("Invalid configuration data (" + text + ").", "FirmwareException");
}

Outcome MoveError(int code) {
    switch (code) {
    case 1:
        return {102, "Position out of range."};
    case 2:
        return {10, "Speed out of range."};
    case 3:
        return {101, "Maximum accuracy exceeded."};
    case 4:
        return {101, "Current limit reached."};
    case 8:
        return Unlisted("No configuration data available.", "FirmwareException");
    case 9:
        return Unlisted("Invalid configuration data.", "FirmwareException");
    default:
        return {1, "unknown error - " + Decimal(code)};
    }
}

Outcome InitializationError(int code) {
    return {1, "Device initialization failed : " + q5test::InitialisationErrorText(code) + " (" +
                   Decimal(code) + ")."};
}

Outcome HomingError(int code) {
    return {1, "Can't find white plate (" + Decimal(code) + ")."};
}

Outcome PlainError(int code) {
    return {1, "unknown error - " + Decimal(code)};
}

Outcome NotExamined(int) {
    return Success;
}

struct Operation {
    std::string name;
    // The commands the faults strike.
    std::string letters;
    bool withInstrument;
    // Opened (and calibrated) before the fault is armed, or opened by the call itself.
    bool openFirst;
    bool calibrateFirst;
    // The call repeats itself once after any failure (the export's second attempt, or the
    // ready mode's reset and second try): a fault must strike twice to show.
    bool repeats;
    // A failure leaves the table open or closed, never half open: the next call needs no
    // new selection of the table, even after an unplug.
    bool reopensItself;
    double limitMs;
    std::function<int()> call;
    std::function<Outcome(int)> errorCode;
};

float g_moveX = 0, g_moveY = 0;

int Opening() {
    float x = NAN, y = NAN;
    return Q5_GetPosition(&x, &y);
}

int ScanRow() {
    double sx, sy, ex, ey;
    q5sim_chart_row_scan_line(0, 0, &sx, &sy, &ex, &ey);
    return Q5_Scan(float(sx), float(sy), float(ex), float(ey));
}

int SynchronizeTileWhite() {
    float white[36];
    q5sim_tile_spectrum(white);
    return Q5_SynchronizeWhitebases(white);
}

int OptionResult(const char* key, const char* value) {
    return Q5_SetOption(key, value);
}

// A get form returns text; its code reaches the host through the error handler.
int g_handlerCode = 0;

void Q5_CALL CaptureCode(const char*, int code, const char*) {
    g_handlerCode = code;
}

int ReadFirmwareVersion() {
    Q5_RegisterErrorHandler(CaptureCode);
    g_handlerCode = 0;
    const std::string version = Q5_GetOption("Q5TFirmwareVersion");
    if (g_handlerCode == 0 && version.empty())
        return -1;
    return g_handlerCode;
}

const std::vector<Operation>& AllOperations() {
    // The simulated time one exchange may take: the reply and completion time-outs of its
    // record (2 s each by default, 15 s for motion), for each send.
    static const std::vector<Operation> operations = {
        {"opening", "k", false, false, false, false, false, 60000, Opening,
         ConfigurationBlockError},
        {"ready mode", "i0", false, false, false, true, false, 80000, Opening, InitializationError},
        {"instrument search", "c", true, false, false, false, false, 80000, Opening, NotExamined},
        {"move", "m0", false, true, false, true, false, 80000,
         [] { return Q5_SetPosition(g_moveX, g_moveY); }, MoveError},
        {"home", "i1", false, true, false, true, false, 80000, [] { return Q5_GoToHomePosition(); },
         HomingError},
        {"hold", "s", false, true, false, false, false, 10000,
         [] { return OptionResult("Q5THoldPosition", "yes"); }, PlainError},
        {"foil", "f", false, true, false, false, false, 10000,
         [] { return OptionResult("Q5TEnableElectrostaticFoil", "yes"); }, NotExamined},
        {"calibration", "m0", true, true, false, false, false, 200000,
         [] { return Q5_Calibrate(); }, MoveError},
        // The move along the row ends at once with its error, while the ramp data are read.
        {"scan", "m2", true, true, true, false, false, 200000, ScanRow, MoveError},
        {"white-base sync", "u", true, true, false, false, true, 200000, SynchronizeTileWhite,
         UnlockError},
        {"option read", "a1", false, true, false, false, false, 10000, ReadFirmwareVersion,
         NotExamined},
    };
    return operations;
}

struct Fault {
    std::string name;
    // Arms the fault to strike `times` commands or answers of the targeted letters.
    std::function<void(const Operation&, int times)> arm;
    // What the call reports.
    std::function<Outcome(const Operation&)> expected;
    // Strikes answers rather than commands: a command that takes time has two of them.
    bool answers = false;
    bool unplugs = false;
    // Cuts the write after the erase: the next opening must put the old block back from
    // the host's copy and say so.
    bool damagesBlock = false;
};

void ResetWorld(bool withInstrument) {
    Q5_SetOption("Q5TUseableWithoutQ5", "no");
    Q5_SetOption("Reset", "All");
    q5sim_reset();
    if (!withInstrument)
        Q5_SetOption("Q5TUseableWithoutQ5", "yes");
}

std::string Failure(const char* what) {
    return std::string(what) + ": " + Q5_GetOption("LastError");
}

// Brings the table to where the operation starts; "" when it got there.
std::string Prepare(const Operation& op) {
    ResetWorld(op.withInstrument);
    double hx, hy;
    q5sim_home_position(&hx, &hy);
    g_moveX = float(hx + 30.0);
    g_moveY = float(hy + 20.0);
    if (!op.openFirst)
        return "";
    if (Opening() != 0)
        return Failure("opening");
    if (op.calibrateFirst && Q5_Calibrate() != 0)
        return Failure("calibration");
    return "";
}

CellResult RunCell(const Operation& op, const Fault& fault) {
    CellResult cell;
    cell.operation = op.name;
    cell.fault = fault.name;
    cell.limitMs = op.limitMs;
    // No copy of a block from another cell.
    TemporaryStateFolder state;
    const std::string prepared = Prepare(op);
    if (!prepared.empty()) {
        cell.got = {-1, "not prepared: " + prepared};
        return cell;
    }
    const std::string blockBefore = fault.damagesBlock ? Q5_GetOption("Q5TFlash_3000") : "";
    cell.expected = fault.expected(op);
    q5sim_firmware_target(0, op.letters.c_str());
    fault.arm(op, op.repeats ? (fault.answers ? 4 : 2) : 1);
    const uint64_t start = q5sim_now_us();
    cell.got.code = op.call();
    cell.elapsedMs = double(q5sim_now_us() - start) / 1000.0;
    cell.got.lastError = Q5_GetOption("LastError");
    if (fault.unplugs && cell.got.lastError.find("\"WriteSync\"") != std::string::npos)
        cell.expected = UnpluggedAt("WriteSync");

    // The fault gone, the same call works again. A pulled-out converter is a new device
    // once plugged in: the host selects the table anew, as it would after any unplug.
    q5sim_firmware_clear_faults(0);
    q5sim_converter_unplug(0, 0);
    // A move the fault interrupted may still be on its way: a host waits for the head.
    q5sim_advance_ms(30000);
    if (fault.unplugs && !op.reopensItself &&
        Q5_SetOption("Q5TDeviceType", "Q5TOstrelTable1") != 0) {
        cell.recoveryError = Failure("selecting the table again");
        return cell;
    }
    if (op.calibrateFirst && Q5_Calibrate() != 0) {
        cell.recoveryError = Failure("calibration");
        return cell;
    }
    if (fault.damagesBlock) {
        // The sector was erased for the new block, which never arrived: the table, opened
        // again, holds the old block, and says where it came from.
        if (Q5_GetOption("Q5TFlash_3000") != blockBefore) {
            cell.recoveryError = Failure("the old block after the refused write");
            return cell;
        }
        const std::string repair = Q5_GetOption("Q5TFlashRepair");
        if (repair.find(" was restored from ") == std::string::npos) {
            cell.recoveryError = "no word of the repair: " + repair;
            return cell;
        }
    }
    cell.recovered = op.call() == 0;
    if (!cell.recovered)
        cell.recoveryError = Failure("next call");
    return cell;
}

std::vector<Fault> AllFaults(const Operation& op) {
    auto same = [](Outcome outcome) { return [outcome](const Operation&) { return outcome; }; };
    // A garbled Accepted answer ends a move's first attempt while the head already moves:
    // the second attempt finds the controller busy with it.
    auto garbled = [](Outcome outcome) {
        return [outcome](const Operation& o) {
            return o.name == "move" || o.name == "home" ? Busy : outcome;
        };
    };
    std::vector<Fault> faults = {
        {"stray bytes",
         [](const Operation&, int) {
             q5sim_firmware_stray_bytes(0,
                                        "\x7f"
                                        "ab",
                                        3);
         },
         same(Success), true},
        {"foreign answer", [](const Operation&, int n) { q5sim_firmware_foreign_answers(0, n); },
         same(Success), true},
        {"lost answer", [](const Operation&, int n) { q5sim_firmware_lose_answers(0, n); },
         same(Timeout), true},
        {"corrupt checksum",
         [](const Operation&, int n) { q5sim_firmware_corrupt_checksums(0, n); },
         garbled(BadChecksum), true},
        {"invalid error character",
         [](const Operation&, int n) { q5sim_firmware_invalid_error_chars(0, n); },
         same(BadErrorByte), true},
        {"busy", [](const Operation&, int n) { q5sim_firmware_busy(0, n); }, same(Busy)},
        {"rejected", [](const Operation&, int n) { q5sim_firmware_reject(0, n); }, same(Refused)},
        {"unplug mid-exchange", [](const Operation&, int) { q5sim_firmware_unplug_at_command(0); },
         same(UnpluggedAt("ReadSync")), false, true},
    };
    if (op.name == "white-base sync") {
        for (int code : {1, 6, 13}) {
            faults.push_back({"flash write refused " + Decimal(code),
                              [code](const Operation&, int) {
                                  q5sim_firmware_target(0, "");
                                  q5sim_firmware_fail_flash_write(0, 1, code);
                              },
                              same(FlashRefused(code)), false, false, true});
        }
        // Each command of the write refused, or cut off by the converter going away as it
        // arrives (the controller still carries it out). Cut after the erase and before the
        // block is whole, the old block must come back.
        const struct {
            const char* letters;
            const char* prefix;
            const char* className;
            bool refusedDamages;
            bool cutDamages;
        } steps[] = {
            {"k3", "Can't get config block (6)", "FirmwareException", false, false},
            {"r", "Can't reset table (6).", "TableException", false, false},
            {"uA", "Can't unlock: ", "FirmwareException", false, false},
            {"u0", "Can't prepare sector: ", "FirmwareException", false, false},
            {"u2", "Can't erase sector: ", "FirmwareException", false, true},
            {"u9", "Can't write to ram: ", "FirmwareException", true, true},
            {"u1", "Can't copy ram to flash: ", "FirmwareException", true, false},
            {"uB", "Can't Lock: ", "FirmwareException", false, false},
        };
        for (const auto& step : steps) {
            const std::string letters = step.letters;
            const std::string text = step.prefix[std::string(step.prefix).size() - 1] == ' '
                                         ? step.prefix + q5test::FlashErrorText(6) + "."
                                         : step.prefix;
            faults.push_back({"write refused at " + letters,
                              [letters](const Operation&, int) {
                                  q5sim_firmware_target(0, "");
                                  q5sim_firmware_force_error(0, letters.c_str(), 6);
                              },
                              same(Unlisted(text, step.className)), false, false,
                              step.refusedDamages});
            faults.push_back({"write cut at " + letters,
                              [letters](const Operation&, int) {
                                  q5sim_firmware_target(0, letters.c_str());
                                  q5sim_firmware_unplug_at_command(0);
                              },
                              same(UnpluggedAt("ReadSync")), false, true, step.cutDamages});
        }
        // The repair at the reopening fails too (its copy into flash, which the refused
        // write never reached): the table is left closed, and the next call opens it from
        // the start, repairing the block then.
        faults.push_back({"write and repair refused",
                          [](const Operation&, int) {
                              q5sim_firmware_target(0, "");
                              q5sim_firmware_fail_flash_write(0, 1, 6);
                              q5sim_firmware_force_error(0, "u1", 6);
                          },
                          same(FlashRefused(6)), false, false, true});
    }
    if (op.errorCode) {
        for (int code = 1; code <= 35; ++code) {
            faults.push_back({"error code " + Decimal(code),
                              [code](const Operation& o, int times) {
                                  for (int i = 0; i < times; ++i)
                                      q5sim_firmware_force_error(0, o.letters.c_str(), code);
                              },
                              [code](const Operation& o) { return o.errorCode(code); }});
        }
    }
    return faults;
}

} // namespace

std::vector<std::string> Operations() {
    std::vector<std::string> names;
    for (const Operation& op : AllOperations())
        names.push_back(op.name);
    return names;
}

std::vector<CellResult> RunOperation(const std::string& name) {
    std::vector<CellResult> cells;
    for (const Operation& op : AllOperations()) {
        if (op.name != name)
            continue;
        for (const Fault& fault : AllFaults(op))
            cells.push_back(RunCell(op, fault));
    }
    ResetWorld(true);
    return cells;
}

std::string Line(const CellResult& cell) {
    auto oneLine = [](std::string text) {
        for (char& c : text)
            if (c == '\n')
                c = '|';
        return text;
    };
    char head[160];
    std::snprintf(head, sizeof head, "%-4s %-18s %-24s %4d %9.0f ms  ",
                  cell.Passed() ? "ok" : "FAIL", cell.operation.c_str(), cell.fault.c_str(),
                  cell.got.code, cell.elapsedMs);
    std::string line = head + oneLine(cell.got.lastError);
    if (cell.got.code != cell.expected.code || cell.got.lastError != cell.expected.lastError)
        line += "  (expected " + std::to_string(cell.expected.code) + " " +
                oneLine(cell.expected.lastError) + ")";
    if (cell.elapsedMs > cell.limitMs)
        line += "  (over " + std::to_string(int(cell.limitMs)) + " ms)";
    if (!cell.recovered)
        line += "  (no recovery: " + oneLine(cell.recoveryError) + ")";
    return line;
}

} // namespace faults

namespace {

class FaultMatrix : public ::testing::TestWithParam<std::string> {};

TEST_P(FaultMatrix, EveryFaultReportsItselfAndPassesAway) {
    for (const faults::CellResult& cell : faults::RunOperation(GetParam()))
        EXPECT_TRUE(cell.Passed()) << faults::Line(cell);
}

std::string TestName(const ::testing::TestParamInfo<std::string>& info) {
    std::string name;
    for (char c : info.param)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Operations, FaultMatrix, ::testing::ValuesIn(faults::Operations()),
                         TestName);

} // namespace
