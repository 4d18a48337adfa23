// Installs the build into a temporary prefix and builds the example host against the
// installation, with CMake's package and with pkg-config, as a host developer would.
#include "Subprocess.h"
#include "q5sim.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>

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

TEST_F(InstallTest, UdevRuleFollowsTheUsbIdSettings) {
    struct Case {
        const char* vendor;
        const char* product;
        const char* rule;
        bool configures;
    };
    const Case cases[] = {
        {"0x1A2b", "24597", "ATTRS{idVendor}==\"1a2b\", ATTRS{idProduct}==\"6015\"", true},
        {"0x0403", "0x6001", "ATTRS{idVendor}==\"0403\", ATTRS{idProduct}==\"6001\"", true},
        {"0x0403", "0x10000", "", false},
        {"0x0403", "six", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.vendor) + " " + c.product);
        const std::string build = folder_->File(std::string("ids-") + c.vendor + "-" + c.product);
        int code = 0;
        const std::string output =
            Shell("cmake -S '" + std::string(Q5T_SOURCE_DIR) + "' -B '" + build +
                      "' -DQ5T_BUILD_TESTS=OFF -DQ5T_USB_VENDOR_ID=" + c.vendor +
                      " -DQ5T_USB_PRODUCT_ID=" + c.product,
                  &code);
        ASSERT_EQ(code == 0, c.configures) << output;
        if (c.configures) {
            const std::string rules = ReadText(build + "/install/70-q5table.rules");
            EXPECT_NE(
                rules.find(std::string("SUBSYSTEM==\"usb\", ") + c.rule + ", TAG+=\"uaccess\"\n"),
                std::string::npos)
                << rules;
        }
    }
}
