// SPDX-License-Identifier: MIT
// Installs the build into a temporary prefix and builds the example host against the
// installation, with CMake's package and with pkg-config, as a host developer would.
#include "Subprocess.h"
#include "q5sim.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::string Shell(const std::string& command, int* exitCode) {
    const ProcessResult result = RunProcess({"/bin/sh", "-c", command + " 2>&1"});
    *exitCode = result.exitCode;
    return result.out;
}

// Runs `command` in a shell and fails the test with its output unless it succeeds.
std::string MustRun(const std::string& command) {
    int code = 0;
    const std::string output = Shell(command, &code);
    EXPECT_EQ(code, 0) << command << "\n" << output;
    return output;
}

} // namespace

class InstallTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new TemporaryFolder;
        prefix_ = folder_->File("prefix");
        installed_ = MustRun("cmake --install '" + std::string(Q5T_BUILD_DIR) + "' --prefix '" +
                             prefix_ + "'");
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }

    void SetUp() override { q5sim_reset(); }

    // The first row of the simulated chart, as the example's arguments.
    static std::string RowArguments() {
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        q5sim_chart_row_scan_line(0, 0, &x1, &y1, &x2, &y2);
        char text[128];
        std::snprintf(text, sizeof text, "%.3f %.3f %.3f %.3f", x1, y1, x2, y2);
        return text;
    }

    static std::string Libdir() {
        // GNUInstallDirs picks lib, lib64 or a multiarch folder; find where the files went.
        for (const char* candidate : {"lib", "lib64"}) {
            if (fs::exists(prefix_ + "/" + candidate + "/cmake/q5table")) {
                return prefix_ + "/" + candidate;
            }
        }
        for (const auto& entry : fs::recursive_directory_iterator(prefix_)) {
            if (entry.path().filename() == "q5tableConfig.cmake") {
                return entry.path().parent_path().parent_path().parent_path().string();
            }
        }
        return prefix_ + "/lib";
    }

    static TemporaryFolder* folder_;
    static std::string prefix_;
    static std::string installed_;
};

TemporaryFolder* InstallTest::folder_ = nullptr;
std::string InstallTest::prefix_;
std::string InstallTest::installed_;

TEST_F(InstallTest, PutsEveryFileInItsPlace) {
    const std::string lib = Libdir();
    for (const std::string& path :
         {prefix_ + "/include/q5table.h", prefix_ + "/bin/q5t", lib + "/libq5table.so",
          lib + "/libq5table.so.1", lib + "/libq5table.so.1.1.0",
          lib + "/q5table/sim/libq5table_sim.so", lib + "/q5table/sim/libq5sim.so",
          lib + "/q5table/sim/libostrel.so", lib + "/pkgconfig/q5table.pc",
          lib + "/pkgconfig/q5table-sim.pc", lib + "/cmake/q5table/q5tableConfig.cmake",
          lib + "/cmake/q5table/q5tableConfigVersion.cmake",
          lib + "/cmake/q5table/q5tableSimTargets.cmake", prefix_ + "/include/q5table/sim/q5sim.h",
          prefix_ + "/include/q5table/sim/q5sim_api.h", prefix_ + "/share/man/man1/q5t.1",
          prefix_ + "/share/bash-completion/completions/q5t",
          prefix_ + "/lib/udev/rules.d/70-q5table.rules"}) {
        EXPECT_TRUE(fs::exists(path)) << path << "\n" << installed_;
    }
    // The simulated instrument SDK must not sit where the product would find it.
    EXPECT_FALSE(fs::exists(lib + "/libostrel.so"));
    EXPECT_NE(MustRun("objdump -p '" + lib + "/libq5table.so.1.1.0'")
                  .find("SONAME               libq5table.so.1"),
              std::string::npos);
    EXPECT_EQ(ReadText(prefix_ + "/lib/udev/rules.d/70-q5table.rules")
                      .find("SUBSYSTEM==\"usb\", ATTRS{idVendor}==\"0403\", "
                            "ATTRS{idProduct}==\"6001\", TAG+=\"uaccess\"\n") != std::string::npos,
              true);
    const std::string pc = ReadText(lib + "/pkgconfig/q5table.pc");
    EXPECT_NE(pc.find("Requires.private: libusb-1.0\n"), std::string::npos) << pc;
    EXPECT_NE(pc.find("Version: 1.1.0\n"), std::string::npos) << pc;
}

TEST_F(InstallTest, InstalledQ5tFindsTheInstalledSimulatedTable) {
    const std::string output = MustRun("'" + prefix_ + "/bin/q5t' info");
    EXPECT_NE(output.find(Libdir() + "/q5table/sim/libq5table_sim.so"), std::string::npos)
        << output;
    EXPECT_TRUE(HasField(output, "table", "connected")) << output;
}

TEST_F(InstallTest, ExampleBuildsWithTheCMakePackage) {
    const std::string build = folder_->File("example-cmake");
    const std::string configure =
        "cmake -S '" + std::string(Q5T_SOURCE_DIR) + "/examples' -DCMAKE_PREFIX_PATH='" + prefix_ +
        "' -DCMAKE_C_COMPILER='" + Q5T_C_COMPILER + "' -DCMAKE_C_FLAGS='" + Q5T_EXAMPLE_FLAGS + "'";
    MustRun(configure + " -B '" + build + "-usb'");
    MustRun("cmake --build '" + build + "-usb'");
    MustRun(configure + " -DQ5T_EXAMPLE_SIMULATED=ON -B '" + build + "-sim'");
    MustRun("cmake --build '" + build + "-sim'");
    const std::string output = MustRun("'" + build + "-sim/measure_row' " + RowArguments());
    EXPECT_NE(output.find("patches: " + std::to_string(q5sim_chart_columns(0))), std::string::npos)
        << output;
}

TEST_F(InstallTest, PackageAcceptsOnlyItsOwnMajorVersion) {
    const std::string project = folder_->File("version");
    fs::create_directories(project);
    std::FILE* file = std::fopen((project + "/CMakeLists.txt").c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("cmake_minimum_required(VERSION 3.20)\nproject(version NONE)\n"
               "find_package(q5table ${WANT} REQUIRED)\n",
               file);
    std::fclose(file);
    struct Case {
        const char* wanted;
        bool found;
    };
    for (const Case& c : {Case{"1.0", true}, Case{"1.1.0", true}, Case{"1.2", false},
                          Case{"2.0", false}, Case{"0.9", false}}) {
        int code = 0;
        const std::string output =
            Shell("cmake -S '" + project + "' -B '" + project + "/build-" + c.wanted +
                      "' -DWANT=" + c.wanted + " -DCMAKE_PREFIX_PATH='" + prefix_ + "'",
                  &code);
        EXPECT_EQ(code == 0, c.found) << c.wanted << "\n" << output;
    }
}

TEST_F(InstallTest, ExampleBuildsWithPkgConfig) {
    const std::string pkgConfig = "PKG_CONFIG_PATH='" + Libdir() + "/pkgconfig' ";
    const std::string source = std::string(Q5T_SOURCE_DIR) + "/examples/measure_row.c";
    const std::string compile =
        std::string(Q5T_C_COMPILER) + " " + Q5T_EXAMPLE_FLAGS + " '" + source + "' -o ";
    const std::string usb = folder_->File("measure_row_usb");
    MustRun(compile + "'" + usb + "' $(" + pkgConfig + "pkg-config --cflags --libs q5table)");
    EXPECT_TRUE(fs::exists(usb));
    const std::string sim = folder_->File("measure_row_sim");
    MustRun(compile + "'" + sim + "' $(" + pkgConfig + "pkg-config --cflags --libs q5table-sim)");
    const std::string output = MustRun("'" + sim + "' " + RowArguments());
    EXPECT_NE(output.find("patches: " + std::to_string(q5sim_chart_columns(0))), std::string::npos)
        << output;
}

// A host of the simulated table that lays its own scenario through the simulator's C API.
TEST_F(InstallTest, SimulatorHeadersBuildWithPkgConfigAndCMake) {
    const std::string project = folder_->File("scenario");
    fs::create_directories(project);
    std::FILE* file = std::fopen((project + "/scenario.c").c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("#include <q5sim.h>\n#include <q5table.h>\n#include <stdio.h>\n"
               "int main(void) {\n"
               "    if (q5sim_reset_tables(3) != 0) return 1;\n"
               "    printf(\"tables %d, connected %d\\n\", q5sim_table_count(),\n"
               "           Q5_IsTableConnected());\n"
               "    return 0;\n}\n",
               file);
    std::fclose(file);
    file = std::fopen((project + "/CMakeLists.txt").c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("cmake_minimum_required(VERSION 3.20)\nproject(scenario C)\n"
               "find_package(q5table 1 REQUIRED COMPONENTS sim)\n"
               "add_executable(scenario scenario.c)\n"
               "target_link_libraries(scenario PRIVATE q5table::q5table_sim)\n",
               file);
    std::fclose(file);

    const std::string expected = "tables 3, connected 0\n";
    const std::string pkgConfig = "PKG_CONFIG_PATH='" + Libdir() + "/pkgconfig' ";
    const std::string program = project + "/scenario-pc";
    MustRun(std::string(Q5T_C_COMPILER) + " " + Q5T_EXAMPLE_FLAGS + " '" + project +
            "/scenario.c' -o '" + program + "' $(" + pkgConfig +
            "pkg-config --cflags --libs q5table-sim)");
    EXPECT_EQ(MustRun("'" + program + "'"), expected);

    const std::string build = project + "/build";
    MustRun("cmake -S '" + project + "' -B '" + build + "' -DCMAKE_PREFIX_PATH='" + prefix_ +
            "' -DCMAKE_C_COMPILER='" + Q5T_C_COMPILER + "' -DCMAKE_C_FLAGS='" + Q5T_EXAMPLE_FLAGS +
            "'");
    MustRun("cmake --build '" + build + "'");
    EXPECT_EQ(MustRun("'" + build + "/scenario'"), expected);
}

// The man page holds every command's own help; the completion offers what q5t's help says.
TEST_F(InstallTest, ManPageAndCompletionFollowTheHelpTexts) {
    const std::string q5t = prefix_ + "/bin/q5t";
    const std::string man = ReadText(prefix_ + "/share/man/man1/q5t.1");
    EXPECT_NE(man.find(".TH Q5T \"1\""), std::string::npos) << man;
    EXPECT_NE(man.find(".SH COMMANDS"), std::string::npos) << man;
    for (const char* usage : {".B q5t info", ".B q5t demo [\\-\\-out DIR]", ".B q5t scan X1 Y1"}) {
        EXPECT_NE(man.find(usage), std::string::npos) << usage;
    }

    struct Case {
        std::string words; // the words typed, the last one being completed
        std::string expected;
    };
    const Case cases[] = {
        {"'rea'", "read-chart"},
        {"'--libr'", "--library"},
        {"move 1 2 --unit ''", "in mm table"},
        {"--verbose demo '--real'", "--real-time"},
        // An option named inside a sentence of the help is offered as itself.
        {"measure '--uni'", "--unit"},
        {"help 'calib'", "calibrate"},
        {"-- '--us'", ""},
    };
    for (const Case& c : cases) {
        const std::string script = "source '" + prefix_ +
                                   "/share/bash-completion/completions/q5t'\n"
                                   "COMP_WORDS=('" +
                                   q5t + "' " + c.words +
                                   ")\n"
                                   "COMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n"
                                   "_q5t\n"
                                   "printf '%s\\n' \"${COMPREPLY[@]}\" | sort | paste -sd' '\n";
        const ProcessResult result = RunProcess({"/bin/bash", "-c", script});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.out, c.expected + "\n") << c.words << "\n" << result.err;
    }
}

TEST_F(InstallTest, UdevRuleFollowsTheUsbIdAndSerialSettings) {
    const std::string ids = "SUBSYSTEM==\"usb\", ATTRS{idVendor}==\"0403\", "
                            "ATTRS{idProduct}==\"6001\"";
    struct Case {
        const char* vendor;
        const char* product;
        const char* serials;
        std::string rules; // the rule's lines without its comments; empty: refused
    };
    const Case cases[] = {
        {"0x1A2b", "24597", "",
         "SUBSYSTEM==\"usb\", ATTRS{idVendor}==\"1a2b\", ATTRS{idProduct}==\"6015\", "
         "TAG+=\"uaccess\"\n"},
        {"0x0403", "0x6001", "", ids + ", TAG+=\"uaccess\"\n"},
        {"0x0403", "0x6001", "10000001, A6008isP,",
         ids + ", ATTRS{serial}==\"10000001\", TAG+=\"uaccess\"\n" + ids +
             ", ATTRS{serial}==\"A6008isP\", TAG+=\"uaccess\"\n"},
        {"0x0403", "0x6001", "1000*", ""},
        {"0x0403", "0x6001", "10\"01", ""},
        {"0x0403", "0x10000", "", ""},
        {"0x0403", "six", "", ""},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.vendor) + " " + c.product + " '" + c.serials + "'");
        const std::string build = folder_->File("ids-" + std::to_string(index++));
        int code = 0;
        const std::string output = Shell(
            "cmake -S '" + std::string(Q5T_SOURCE_DIR) + "' -B '" + build +
                "' -DQ5T_BUILD_TESTS=OFF -DQ5T_USB_VENDOR_ID=" + c.vendor +
                " -DQ5T_USB_PRODUCT_ID=" + c.product + " '-DQ5T_USB_SERIALS=" + c.serials + "'",
            &code);
        ASSERT_EQ(code == 0, !c.rules.empty()) << output;
        if (code == 0) {
            std::string rules;
            std::istringstream lines(ReadText(build + "/install/70-q5table.rules"));
            for (std::string line; std::getline(lines, line);) {
                if (!line.empty() && line[0] != '#') {
                    rules += line + "\n";
                }
            }
            EXPECT_EQ(rules, c.rules);
        }
    }
}
