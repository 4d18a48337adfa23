// SPDX-License-Identifier: MIT
// A white-base synchronisation whose flash write is cut short at every command of its
// sequence: refused by the controller, or cut by the converter going away in the middle (as
// when the host dies or the cable is pulled). Each is followed by the next call of the same
// process, by "Reset"/"All", or by a new process (the library unloaded and loaded again; the
// table keeps its flash). Every way ends with a table that opens and holds either the old
// block or the new one, never neither: the library keeps the block on the host before it
// writes, and writes it back at the next opening that finds the table's own block gone.
#include "../support/TemporaryStateFolder.h"
#include "Charts/Table/HostLibrary.h"
#include "q5sim.h"

#include <gtest/gtest.h>

#include <cmath>
#include <locale>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Varneth::Charts::HostLibrary;

enum class Cut { Refused, ProgramRefused, Unplugged };
enum class Then { NextCall, ResetAll, NewProcess };

const char* CutName(Cut cut) {
    return cut == Cut::Refused          ? "refused"
           : cut == Cut::ProgramRefused ? "program refused"
                                        : "unplugged";
}

const char* ThenName(Then then) {
    return then == Then::NextCall   ? "next call"
           : then == Then::ResetAll ? "Reset/All"
                                    : "new process";
}

// The commands of a write, in order: where the new block goes, the controller's reset, the
// unlock, prepare, erase, the RAM pieces, prepare again, the copy into flash, the lock.
const char* const Sequence[] = {"k3", "r", "uA", "u0", "u2", "u9", "u1", "uB"};

std::unique_ptr<HostLibrary> Load() {
    return std::make_unique<HostLibrary>(std::string(Q5T_LIB_DIR) + "/libq5table_sim.so");
}

std::string Option(HostLibrary& library, const char* key) {
    return library.GetOption(key);
}

std::vector<float> WhiteOf(float factor) {
    std::vector<float> white(36);
    q5sim_tile_spectrum(white.data());
    for (float& v : white)
        v *= factor;
    return white;
}

// A white base as the library prints a float list.
std::string Printed(const std::vector<float>& values) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    for (float v : values)
        out << double(v) << ' ';
    return out.str();
}

struct Case {
    Cut cut;
    std::string at; // letters, or the number of the program command
    Then then;
};

std::vector<Case> AllCases() {
    std::vector<Case> cases;
    for (Then then : {Then::NextCall, Then::ResetAll, Then::NewProcess}) {
        for (const char* letters : Sequence) {
            cases.push_back({Cut::Refused, letters, then});
            cases.push_back({Cut::Unplugged, letters, then});
        }
        // Both RAM pieces and the copy, each refused in turn.
        for (const char* nth : {"1", "2", "3"})
            cases.push_back({Cut::ProgramRefused, nth, then});
    }
    return cases;
}

// Whether the cut leaves the sector erased and the new block not whole. A refused command
// is not carried out; one whose answer the unplug cut off is (the controller does not know
// that the converter went away).
bool LeavesTheBlockGone(const Case& c) {
    switch (c.cut) {
    case Cut::Refused:
        return c.at == "u9" || c.at == "u1";
    case Cut::ProgramRefused:
        return true;
    case Cut::Unplugged:
        return c.at == "u2" || c.at == "u9";
    }
    return false;
}

// Whether the cut comes after the block was programmed whole (only its lock, or the answer
// to its copy, went missing).
bool LeavesTheNewBlock(const Case& c) {
    return (c.cut == Cut::Refused && c.at == "uB") ||
           (c.cut == Cut::Unplugged && (c.at == "u1" || c.at == "uB"));
}

void Arm(const Case& c) {
    switch (c.cut) {
    case Cut::Refused:
        q5sim_firmware_force_error(0, c.at.c_str(), 6);
        break;
    case Cut::ProgramRefused:
        q5sim_firmware_fail_flash_write(0, std::stoi(c.at), 6);
        break;
    case Cut::Unplugged:
        q5sim_firmware_target(0, c.at.c_str());
        q5sim_firmware_unplug_at_command(0);
        break;
    }
}

TEST(FlashInterruption, EveryCutWriteEndsWithATableThatOpensWithTheOldOrTheNewBlock) {
    for (const Case& c : AllCases()) {
        SCOPED_TRACE(std::string(CutName(c.cut)) + " at " + c.at + ", then " + ThenName(c.then));
        TemporaryStateFolder state;
        q5sim_reset();
        std::unique_ptr<HostLibrary> library = Load();
        float x = NAN, y = NAN;
        ASSERT_EQ(library->GetPosition(&x, &y), 0) << Option(*library, "LastError");
        const std::string before = Option(*library, "Q5TFlash_3000");
        ASSERT_NE(before, "");
        std::vector<float> white = WhiteOf(0.97f);

        Arm(c);
        EXPECT_NE(library->SynchronizeWhitebases(white.data()), 0);
        EXPECT_EQ(q5sim_firmware_clear_faults(0), 0);
        q5sim_converter_unplug(0, 0);
        // A block refused half way was put back by the synchronisation's own reopening; one
        // cut by the unplug is put back by the next opening.
        const bool gone = LeavesTheBlockGone(c);
        if (gone && c.cut != Cut::Unplugged) {
            EXPECT_NE(Option(*library, "Q5TFlashRepair").find(" was restored from "),
                      std::string::npos)
                << Option(*library, "Q5TFlashRepair");
        }

        switch (c.then) {
        case Then::NextCall:
            break;
        case Then::ResetAll:
            ASSERT_EQ(library->SetOption("Reset", "All"), 0);
            break;
        case Then::NewProcess:
            library.reset();
            library = Load();
            break;
        }
        ASSERT_EQ(library->GetPosition(&x, &y), 0) << Option(*library, "LastError");
        const std::string after = Option(*library, "Q5TFlash_3000");
        // Never neither; and the new one only when it reached the flash whole.
        EXPECT_EQ(after, LeavesTheNewBlock(c) ? Printed(white) : before);
        if (gone && c.cut == Cut::Unplugged) {
            EXPECT_NE(Option(*library, "Q5TFlashRepair").find(" was restored from "),
                      std::string::npos)
                << Option(*library, "Q5TFlashRepair");
        }

        // And the table takes a white base again, which a new process finds.
        white = WhiteOf(0.96f);
        ASSERT_EQ(library->SynchronizeWhitebases(white.data()), 0) << Option(*library, "LastError");
        library.reset();
        library = Load();
        ASSERT_EQ(library->GetPosition(&x, &y), 0) << Option(*library, "LastError");
        EXPECT_EQ(Option(*library, "Q5TFlash_3000"), Printed(white));
        EXPECT_EQ(Option(*library, "Q5TFlashRepair"), "");
    }
}

} // namespace
