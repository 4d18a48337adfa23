// Loading failures of the instrument SDK. Each scenario runs in a child process that loads
// its own copy of libq5table_sim (with the simulated world) from a directory of its own, so
// that which instrument library sits beside it is the scenario's choice alone.
#include "q5table.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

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

void Q5_CALL NoErrors(const char*, int, const char*) {}
int Q5_CALL NoMessages(int, const char*) {
    return 0;
}

// Every export fails with its failure value while the instrument SDK cannot be loaded.
void ExpectEveryExportFails(const Library& lib) {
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
    CHECK_EQ(std::string(""),
             std::string(lib.Get<const char*(const char*)>("Q5_GetOption")("Q5TVersion")));
    CHECK_EQ(std::string(""),
             std::string(lib.Get<const char*(const char*)>("Q5_GetOption")("LastError")));
    CHECK_EQ(nullptr,
             lib.Get<Q5ErrorHandler(Q5ErrorHandler)>("Q5_RegisterErrorHandler")(&NoErrors));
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
}

int MissingLibraryScenario() {
    const fs::path dir = ScenarioDirectory("missing");
    Library lib(dir);
    ExpectEveryExportFails(lib);
    CHECK_EQ(false, InstrumentSdkLoaded());

    // The next call tries again: with the library in place, everything works.
    fs::copy_file(fs::path(Q5T_LIB_DIR) / "libostrel.so", dir / "libostrel.so");
    CHECK_EQ(0, lib.Get<int()>("Q5_IsConnected")());
    CHECK_EQ(std::string("Version 1.1.0  Build 92  "),
             std::string(lib.Get<const char*(const char*)>("Q5_GetOption")("Q5TVersion")));
    CHECK_EQ(true, InstrumentSdkLoaded());
    fs::remove_all(dir);
    return failures;
}

int IncompleteLibraryScenario() {
    const fs::path dir = ScenarioDirectory("incomplete");
    fs::copy_file(fs::path(Q5T_LIB_DIR) / "libostrel_without_private.so", dir / "libostrel.so");
    Library lib(dir);
    ExpectEveryExportFails(lib);
    // Refused libraries are not kept loaded.
    CHECK_EQ(false, InstrumentSdkLoaded());
    fs::remove_all(dir);
    return failures;
}

TEST(Loading, MissingInstrumentSdkFailsEveryCallAndIsLookedForAgain) {
    EXPECT_EXIT(std::_Exit(MissingLibraryScenario()), ::testing::ExitedWithCode(0), "");
}

TEST(Loading, IncompleteInstrumentSdkFailsEveryCall) {
    EXPECT_EXIT(std::_Exit(IncompleteLibraryScenario()), ::testing::ExitedWithCode(0), "");
}

} // namespace
