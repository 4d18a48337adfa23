// SPDX-License-Identifier: MIT
// What q5t says about failures a user can act on: the library's message without C++
// names, the table's travel, a real table's device file that will not open, a result
// folder that cannot be written.
#include "Failures/FailureHints.h"
#include "Charts/Table/HostLibrary.h"
#include "Failures/FailureText.h"
#include "Q5tFixture.h"
#include "System/HostSystem.h"
#include "Table/TableSession.h"
#include "Table/UsbPorts.h"
#include "q5sim.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

using Varneth::Charts::HostLibrary;
using Varneth::Tools::q5t::CallError;
using Varneth::Tools::q5t::FailureHints;
using Varneth::Tools::q5t::FailureText;
using Varneth::Tools::q5t::TableSession;
using Varneth::Tools::q5t::UsbPort;
using Varneth::Tools::q5t::UsbPorts;

namespace fs = std::filesystem;

namespace {

// A sysfs device folder with its attributes.
void AddDevice(const fs::path& sysfs, const std::string& name,
               const std::vector<std::pair<std::string, std::string>>& attributes) {
    fs::create_directories(sysfs / name);
    for (const auto& [attribute, value] : attributes) {
        std::ofstream(sysfs / name / attribute) << value << "\n";
    }
}

std::string Hex4(unsigned id) {
    char text[8];
    std::snprintf(text, sizeof text, "%04x", id);
    return text;
}

} // namespace

TEST(FailureTextTest, TheLibrarysMessageInPlainWords) {
    struct Case {
        std::string lastError;
        std::string shown;
    };
    const Case cases[] = {
        {"lexical_cast(): fail to convert 'abc' from std::__cxx11::basic_string<char, "
         "std::char_traits<char>, std::allocator<char> > to int\n"
         "Varneth::Utilities::Exceptions::InvalidArgumentException\n",
         "'abc' is not a whole number"},
        {"lexical_cast(): fail to convert 'x.y' from std::string to float",
         "'x.y' is not a number"},
        {"lexical_cast(): fail to convert 'it's' from char const* to unsigned short",
         "'it's' is not a whole number"},
        {"Unable to open device\nCommunicationException\n", "Unable to open device"},
        {"Position out of range.", "Position out of range."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FailureText::Message(c.lastError), c.shown) << c.lastError;
    }
}

class FailureHintsTest : public Q5tFixture {};

TEST_F(FailureHintsTest, UsbDevicesOfTheTablesIdsAreFoundWithTheirFiles) {
    const fs::path sysfs = folder_.File("sys");
    const fs::path dev = folder_.File("dev");
    const std::string vendor = Hex4(UsbPorts::TableVendorId());
    const std::string product = Hex4(UsbPorts::TableProductId());
    AddDevice(sysfs, "2-1.4",
              {{"idVendor", vendor},
               {"idProduct", product},
               {"busnum", "2"},
               {"devnum", "7"},
               {"serial", "10000042"}});
    AddDevice(sysfs, "1-3",
              {{"idVendor", vendor}, {"idProduct", product}, {"busnum", "1"}, {"devnum", "12"}});
    AddDevice(sysfs, "1-3:1.0", {{"idVendor", vendor}, {"idProduct", product}});
    AddDevice(sysfs, "1-2",
              {{"idVendor", "1d6b"}, {"idProduct", product}, {"busnum", "1"}, {"devnum", "3"}});
    AddDevice(sysfs, "usb1", {{"idVendor", vendor}, {"idProduct", product}});

    const std::vector<UsbPort> ports =
        UsbPorts(sysfs.string(), dev.string())
            .Find(UsbPorts::TableVendorId(), UsbPorts::TableProductId());
    ASSERT_EQ(ports.size(), 2u);
    EXPECT_EQ(ports[0].ports, "1-3");
    EXPECT_EQ(ports[0].node, (dev / "001/012").string());
    EXPECT_EQ(ports[0].serial, "");
    EXPECT_EQ(ports[1].ports, "2-1.4");
    EXPECT_EQ(ports[1].bus, 2);
    EXPECT_EQ(ports[1].address, 7);
    EXPECT_EQ(ports[1].serial, "10000042");
}

TEST_F(FailureHintsTest, ADeviceFileThatWillNotOpenGetsTheUdevHint) {
    const fs::path sysfs = folder_.File("sys");
    const fs::path dev = folder_.File("dev");
    AddDevice(sysfs, "1-1",
              {{"idVendor", Hex4(UsbPorts::TableVendorId())},
               {"idProduct", Hex4(UsbPorts::TableProductId())},
               {"busnum", "1"},
               {"devnum", "4"}});
    const fs::path node = dev / "001/004";
    fs::create_directories(node.parent_path());
    std::ofstream(node).put('\0');
    // Root opens any file: there a folder stands for the file that cannot be opened.
    const bool root = geteuid() == 0;
    if (root) {
        fs::remove(node);
        fs::create_directory(node);
    } else {
        fs::permissions(node, fs::perms::owner_read);
    }

    HostLibrary library(Q5T_LIB_DIR "/libq5table.so");
    TableSession session(library);
    FailureHints hints(library, session, UsbPorts(sysfs.string(), dev.string()));
    const std::vector<std::string> opening = hints.OpeningHints();
    ASSERT_EQ(opening.size(), 2u);
    EXPECT_EQ(opening[0], "the table's device file " + node.string() +
                              " (USB port 1-1) exists but cannot be opened: " +
                              (root ? "it is a folder" : "Permission denied"));
    EXPECT_EQ(opening[1].rfind("install the udev rule 70-q5table.rules", 0), 0) << opening[1];
    // The same lines follow the library's failure to open the table.
    const CallError failure("Q5_IsTableConnected", 2,
                            "Unable to open device\nCommunicationException\n", "");
    EXPECT_EQ(hints.For(failure, Varneth::Tools::q5t::Unit::Millimetre), opening);

    // The file opens once it is a file the user may use; then there is nothing to add.
    fs::remove_all(node);
    std::ofstream(node).put('\0');
    EXPECT_TRUE(hints.OpeningHints().empty());
    // No device at all, where the system lists its devices.
    fs::remove_all(sysfs / "1-1");
    const std::vector<std::string> none = hints.OpeningHints();
    ASSERT_EQ(none.size(), 1u);
    EXPECT_NE(none[0].find(") is plugged in: is the table connected and switched on?"),
              std::string::npos)
        << none[0];
}

TEST_F(FailureHintsTest, MessagesCarryNoClassNamesUnlessVerbose) {
    const ProcessResult plain = RunQ5t({"option", "set", "Q5TMoveSpeed", "abc"});
    EXPECT_EQ(plain.exitCode, 1);
    EXPECT_EQ(plain.err, "q5t: Q5_SetOption(\"Q5TMoveSpeed\", \"abc\") failed with code 9: 'abc' "
                         "is not a whole number\n");
    const ProcessResult number = RunQ5t({"option", "set", "5044", "x.y"});
    EXPECT_EQ(number.err, "q5t: Q5_SetOption(\"5044\", \"x.y\") failed with code 9: 'x.y' is not "
                          "a number\n");
    const ProcessResult verbose = RunQ5t({"option", "set", "Q5TMoveSpeed", "abc", "-v"});
    EXPECT_NE(verbose.err.find("lexical_cast(): fail to convert 'abc'"), std::string::npos)
        << verbose.err;
    EXPECT_NE(verbose.err.find("InvalidArgumentException"), std::string::npos) << verbose.err;
}

TEST_F(FailureHintsTest, AnUnwritableResultFolderIsFoundBeforeTheTableMoves) {
    const std::string blocker = folder_.File("not-a-folder");
    std::ofstream(blocker) << "a file where the folder should be\n";
    const Outcome scan = Run({"scan", "10", "100", "200", "100", "--cgats", blocker + "/row.cgats",
                              "--png", folder_.File("row.png")});
    EXPECT_EQ(scan.exitCode, 3);
    EXPECT_EQ(scan.err, "q5t: cannot create the folder '" + blocker + "': Not a directory\n");
    const Outcome chart = Run({"read-chart", "10", "100", "200", "100", "8", "--png",
                               folder_.Path(), "--cgats", folder_.File("c.cgats")});
    EXPECT_EQ(chart.exitCode, 3);
    EXPECT_EQ(chart.err, "q5t: cannot write '" + folder_.Path() + "': it is a folder\n");
    // The table was never opened, and the probe left no file behind.
    EXPECT_EQ(q5sim_firmware_mode(0), 0);
    EXPECT_FALSE(fs::exists(folder_.File("c.cgats")));
    EXPECT_FALSE(fs::exists(folder_.File("row.png")));
}

TEST_F(FailureHintsTest, CountsAgreeWithTheirNouns) {
    // A scan inside the first patch of the chart sees one patch.
    double x = 0, y = 0;
    ASSERT_EQ(q5sim_chart_patch_centre(0, 0, 0, &x, &y), 0);
    const std::string cgats = folder_.File("one.cgats");
    const std::string png = folder_.File("one.png");
    const Outcome one =
        Run({"scan", std::to_string(x - 3), std::to_string(y), std::to_string(x + 3),
             std::to_string(y), "--cgats", cgats, "--png", png});
    ASSERT_EQ(one.exitCode, 0) << one.err;
    EXPECT_EQ(one.out, "wrote 1 patch to " + cgats + " and " + png + "\n");
}

// Hints follow the library's codes and named messages, whatever else the texts hold.
TEST_F(FailureHintsTest, HintsAreKeyedOnCodesAndNamedMessages) {
    HostLibrary library(SimulatedLibrary());
    TableSession session(library);
    FailureHints hints(library, session);
    const auto hinted = [&](const CallError& error, const std::string& start) {
        for (const std::string& hint : hints.For(error, Varneth::Tools::q5t::Unit::Millimetre)) {
            if (hint.rfind(start, 0) == 0) {
                return true;
            }
        }
        return false;
    };
    const std::string travel = "the table reaches ";
    EXPECT_TRUE(hinted(CallError("Q5_SetPosition", Q5_ERROR_ILLEGAL_POSITION,
                                 Q5_MESSAGE_POSITION_OUT_OF_RANGE, ""),
                       travel));
    // The controller's initialisation says so too, of a position no host asked for.
    EXPECT_FALSE(hinted(CallError("Q5_IsTableConnected", Q5_ERROR_COMMUNICATION,
                                  Q5_MESSAGE_POSITION_OUT_OF_RANGE, ""),
                        travel));
    const std::string sdk = std::string(Varneth::Tools::q5t::HostSystem::InstrumentSdkSearch());
    EXPECT_TRUE(hinted(CallError("Q5_GetOption(\"Q5TVersion\")", CallError::NoCode,
                                 "Can't load library 'libostrel.so': gone", ""),
                       sdk));
    EXPECT_TRUE(hinted(
        CallError("Q5_Calibrate", Q5_ERROR_LIBRARY, Q5_MESSAGE_INCOMPLETE_INSTRUMENT_SDK, ""),
        sdk));
    // The instrument SDK loaded, but has no such mode: nothing about finding it.
    EXPECT_FALSE(hinted(CallError("Q5_Calibrate", Q5_ERROR_LIBRARY, "Mode not supported.",
                                  "Mode not supported.\nQ5LibraryException\n"),
                        sdk));
}
