// SPDX-License-Identifier: MIT
// Loading failures of the instrument SDK. Each scenario runs in a child process that loads
// its own copy of libq5table_sim (with the simulated world) from a directory of its own, so
// that which instrument library sits beside it is the scenario's choice alone.
#include "Subprocess.h"
#include "q5table.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

int failures = 0;

#define CHECK_EQ(expected, actual)                                                                 \
    do {                                                                                           \
        if (!((expected) == (actual))) {                                                           \
            std::fprintf(stderr, "%s:%d: %s != %s\n", __FILE__, __LINE__, #expected, #actual);     \
            ++failures;                                                                            \
        }                                                                                          \
    } while (0)

fs::path ScenarioDirectory(const std::string& name) {
    const fs::path dir =
        fs::path(Q5T_BIN_DIR) / "capi-loading" / (name + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const char* library : {"libq5table_sim.so", "libq5sim.so"})
        fs::copy_file(fs::path(Q5T_LIB_DIR) / library, dir / library);
    return dir;
}

struct Library {
    explicit Library(const fs::path& dir)
        : handle(dlopen((dir / "libq5table_sim.so").c_str(), RTLD_NOW | RTLD_LOCAL)) {
        if (!handle) {
            std::fprintf(stderr, "cannot load: %s\n", dlerror());
            std::_Exit(100);
        }
    }
    template <class F>
    F* Get(const char* name) const {
        void* symbol = dlsym(handle, name);
        if (!symbol) {
            std::fprintf(stderr, "missing export %s\n", name);
            std::_Exit(101);
        }
        return reinterpret_cast<F*>(symbol);
    }
    void* handle;
};

bool InstrumentSdkLoaded() {
    void* handle = dlopen("libostrel.so", RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

struct HeardError {
    std::string function;
    int code;
    std::string message;
};

std::vector<HeardError>& Heard() {
    static std::vector<HeardError> heard;
    return heard;
}

void Q5_CALL RecordError(const char* function, int code, const char* message) {
    Heard().push_back({function, code, message});
}

int Q5_CALL NoMessages(int, const char*) {
    return 0;
}

bool StartsWith(const std::string& text, const std::string& start) {
    return text.compare(0, start.size(), start) == 0;
}

// Every export fails with its failure value while the instrument SDK cannot be loaded, and
// says why: the loader's failure is the last error. The error handler's registration fails
// like every other call and keeps nothing, so the handler hears nothing.
void ExpectEveryExportFails(const Library& lib, const std::string& reason) {
    auto getOption = lib.Get<const char*(const char*)>("Q5_GetOption");
    Heard().clear();
    CHECK_EQ(nullptr,
             lib.Get<Q5ErrorHandler(Q5ErrorHandler)>("Q5_RegisterErrorHandler")(&RecordError));
    // Asked twice, since both keys describe the call before them.
    const std::string lastError = getOption("LastError");
    CHECK_EQ(true, StartsWith(lastError, reason));
    CHECK_EQ(lastError, std::string(getOption("LastError")));
    CHECK_EQ(lastError + "\nQ5LibraryException\n",
             std::string(getOption("ExtendedErrorInformation")).substr(0, lastError.size() + 20));

    float values[36] = {};
    int selected = 0;
    float x = 0.0f, y = 0.0f;
    CHECK_EQ(2, lib.Get<int()>("Q5_IsConnected")());
    CHECK_EQ(2, lib.Get<int()>("Q5_KeyPressed")());
    CHECK_EQ(-1, lib.Get<int()>("Q5_GetNumberOfAvailableSamples")());
    CHECK_EQ(104, lib.Get<int()>("Q5_Calibrate")());
    CHECK_EQ(104, lib.Get<int()>("Q5_TriggerMeasurement")());
    CHECK_EQ(104, lib.Get<int(int)>("Q5_TriggerCountedScan")(10));
    CHECK_EQ(104, lib.Get<int(float*, int)>("Q5_GetSpectrum")(values, 0));
    CHECK_EQ(104, lib.Get<int(float*, int)>("Q5_GetTriStimulus")(values, 0));
    CHECK_EQ(104, lib.Get<int(float*, int*, int)>("Q5_GetDensities")(values, &selected, 0));
    CHECK_EQ(104, lib.Get<int(float*, int)>("Q5_GetDensity")(values, 0));
    CHECK_EQ(104, lib.Get<int(float*)>("Q5_SetSubstrate")(values));
    CHECK_EQ(104, lib.Get<int(const char*, const char*)>("Q5_SetOption")("Q5TMoveSpeed", "1"));
    CHECK_EQ(104, lib.Get<int(const char*, const char*)>("Q5_SetOption")("Reset", "All"));
    CHECK_EQ(std::string(""), std::string(getOption("Q5TVersion")));
    CHECK_EQ(nullptr, lib.Get<Q5DeviceMessageHandler(Q5DeviceMessageHandler)>(
                          "Q5_RegisterDeviceMessageHandler")(&NoMessages));
    CHECK_EQ(104, lib.Get<int(int, void*)>("Q5_Private")(0, values));
    CHECK_EQ(2, lib.Get<int()>("Q5_IsTableConnected")());
    CHECK_EQ(104, lib.Get<int(float*, float*)>("Q5_GetPosition")(&x, &y));
    CHECK_EQ(104, lib.Get<int(float, float)>("Q5_SetPosition")(1.0f, 1.0f));
    CHECK_EQ(104, lib.Get<int()>("Q5_GoToHomePosition")());
    CHECK_EQ(104, lib.Get<int(float, float, float, float)>("Q5_Scan")(0, 0, 1, 1));
    CHECK_EQ(104, lib.Get<int(float*)>("Q5_SynchronizeWhitebases")(values));
    // The frame loads the instrument SDK before it looks at the parameters.
    CHECK_EQ(104, lib.Get<int(float*, int)>("Q5_GetSpectrum")(nullptr, 0));
    CHECK_EQ(lastError, std::string(getOption("LastError")));
    CHECK_EQ(0u, Heard().size());
}

int MissingLibraryScenario() {
    const fs::path dir = ScenarioDirectory("missing");
    Library lib(dir);
    ExpectEveryExportFails(lib, "Can't load library 'libostrel.so': ");
    CHECK_EQ(false, InstrumentSdkLoaded());
    CHECK_EQ(true, std::string(lib.Get<const char*(const char*)>("Q5_GetOption")("LastError"))
                           .find("No such file") != std::string::npos);

    // The next call tries again: with the library in place, everything works. The failed
    // registration left no handler behind; a new one takes.
    fs::copy_file(fs::path(Q5T_LIB_DIR) / "libostrel.so", dir / "libostrel.so");
    CHECK_EQ(0, lib.Get<int()>("Q5_IsConnected")());
    CHECK_EQ(std::string("Version 1.1.0  Build 92  "),
             std::string(lib.Get<const char*(const char*)>("Q5_GetOption")("Q5TVersion")));
    CHECK_EQ(true, InstrumentSdkLoaded());
    float values[36] = {};
    auto registerHandler = lib.Get<Q5ErrorHandler(Q5ErrorHandler)>("Q5_RegisterErrorHandler");
    CHECK_EQ(23, lib.Get<int(float*, int)>("Q5_GetSpectrum")(values, 7));
    CHECK_EQ(0u, Heard().size());
    CHECK_EQ(nullptr, registerHandler(&RecordError));
    CHECK_EQ(23, lib.Get<int(float*, int)>("Q5_GetSpectrum")(values, 7));
    CHECK_EQ(1u, Heard().size());
    CHECK_EQ(&RecordError, registerHandler(nullptr));
    fs::remove_all(dir);
    return failures;
}

int IncompleteLibraryScenario() {
    const fs::path dir = ScenarioDirectory("incomplete");
    fs::copy_file(fs::path(Q5T_LIB_DIR) / "libostrel_without_private.so", dir / "libostrel.so");
    Library lib(dir);
    ExpectEveryExportFails(lib, "Invalid q5SDK function pointer.");
    // Refused libraries are not kept loaded.
    CHECK_EQ(false, InstrumentSdkLoaded());
    fs::remove_all(dir);
    return failures;
}

// The full path of the loaded instrument SDK; empty when none is loaded.
std::string LoadedInstrumentSdk() {
    void* handle = dlopen("libostrel.so", RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        return std::string();
    const link_map* map = nullptr;
    const std::string path = dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 ? map->l_name : "";
    dlclose(handle);
    return path;
}

// A host that loads the library by a relative path and then changes directory: the
// library's own folder stays the one it was loaded from, and nothing is looked for
// relative to the new working directory.
int HostChangesDirectoryScenario() {
    const fs::path dir = ScenarioDirectory("moved");
    const fs::path base = dir.parent_path();
    const fs::path elsewhere = base / ("elsewhere-" + std::to_string(::getpid()));
    // What a relative look beside the library would find from the new directory.
    fs::remove_all(elsewhere);
    fs::create_directories(elsewhere / dir.filename());
    fs::copy_file(fs::path(Q5T_LIB_DIR) / "libostrel.so",
                  elsewhere / dir.filename() / "libostrel.so");
    const fs::path started = fs::current_path();
    fs::current_path(base);
    Library lib(dir.filename());
    fs::current_path(elsewhere);

    CHECK_EQ(2, lib.Get<int()>("Q5_IsConnected")());
    CHECK_EQ(true, StartsWith(lib.Get<const char*(const char*)>("Q5_GetOption")("LastError"),
                              "Can't load library 'libostrel.so': "));
    CHECK_EQ(std::string(), LoadedInstrumentSdk());

    // Beside the library, it is found, from whatever directory.
    fs::copy_file(fs::path(Q5T_LIB_DIR) / "libostrel.so", dir / "libostrel.so");
    CHECK_EQ(0, lib.Get<int()>("Q5_IsConnected")());
    CHECK_EQ((fs::canonical(dir) / "libostrel.so").string(),
             fs::weakly_canonical(LoadedInstrumentSdk()).string());
    fs::current_path(started);
    fs::remove_all(elsewhere);
    fs::remove_all(dir);
    return failures;
}

// A library named libostrel.so in the current folder, or in a folder below it, is never
// loaded, whatever LD_LIBRARY_PATH names: not an empty entry (what
// "export LD_LIBRARY_PATH=/x:$LD_LIBRARY_PATH" makes of an empty one), not "." and not a
// relative folder. The product and the simulated build alike load the one beside them.
TEST(Loading, ALibraryPlantedInTheCurrentFolderIsNeverLoaded) {
    const TemporaryFolder current;
    const fs::path here(current.Path());
    fs::create_directories(here / "rel" / "dir");
    for (const char* planted : {"libostrel.so", "rel/dir/libostrel.so"})
        fs::copy_file(fs::path(Q5T_LIB_DIR) / "libostrel_without_private.so", here / planted);
    const fs::path beside = fs::canonical(fs::path(Q5T_LIB_DIR) / "libostrel.so");
    for (const char* driver : {"libq5table_sim.so", "libq5table.so"}) {
        for (const char* path :
             {"/opt/none:", ".", "rel/dir", ":/opt/none", "/opt/none;;rel/dir"}) {
            SCOPED_TRACE(std::string(driver) + " with LD_LIBRARY_PATH=" + path);
            const ProcessResult run =
                RunProcess({std::string(Q5T_BIN_DIR) + "/capi_loading_host",
                            std::string(Q5T_LIB_DIR) + "/" + driver},
                           {std::string("LD_LIBRARY_PATH=") + path}, current.Path());
            ASSERT_EQ(run.exitCode, 0) << run.err;
            std::istringstream lines(run.out);
            std::string connected, lastError, loaded, more;
            std::getline(lines, connected);
            std::getline(lines, lastError);
            std::getline(lines, loaded);
            EXPECT_EQ(connected, "Q5_IsConnected 0");
            EXPECT_EQ(lastError, "LastError no error");
            const std::string prefix = "instrument SDK ";
            ASSERT_EQ(loaded.compare(0, prefix.size(), prefix), 0) << run.out;
            EXPECT_EQ(fs::canonical(loaded.substr(prefix.size())), beside) << run.out;
            EXPECT_FALSE(std::getline(lines, more)) << run.out;
        }
    }
}

TEST(Loading, HostThatChangesDirectoryAfterLoadingGetsNothingFromTheNewOne) {
    EXPECT_EXIT(std::_Exit(HostChangesDirectoryScenario()), ::testing::ExitedWithCode(0), "");
}

TEST(Loading, MissingInstrumentSdkFailsEveryCallAndIsLookedForAgain) {
    EXPECT_EXIT(std::_Exit(MissingLibraryScenario()), ::testing::ExitedWithCode(0), "");
}

TEST(Loading, IncompleteInstrumentSdkFailsEveryCall) {
    EXPECT_EXIT(std::_Exit(IncompleteLibraryScenario()), ::testing::ExitedWithCode(0), "");
}

} // namespace
