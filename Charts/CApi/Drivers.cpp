// SPDX-License-Identifier: MIT
// q5chart.h: the driver, loaded by path or handed over by the host.
#include "Charts/CApi/CallGuard.h"

#include <type_traits>

using Varneth::Charts::ChartError;
using namespace Varneth::Charts::CApi;

// The host's table has the driver's own types, one by one.
#define Q5_SAME_DRIVER_FUNCTION_TYPE(name)                                                         \
    static_assert(std::is_same_v<decltype(Q5ChartDriverFunctions::name),                           \
                                 decltype(Varneth::Charts::DriverFunctions::name)>,                \
                  "Q5ChartDriverFunctions::" #name " is not Q5_" #name "'s type");
Q5_DRIVER_FUNCTIONS(Q5_SAME_DRIVER_FUNCTION_TYPE)
#undef Q5_SAME_DRIVER_FUNCTION_TYPE

extern "C" {

Q5CHART_API Q5ChartDriver* Q5CHART_CALL q5chart_driver_load(Q5ChartContext* context,
                                                            const char* path) {
    Q5ChartDriver* loaded = nullptr;
    Guarded(context, [&] {
        Require(path, "the driver library");
        auto driver = std::make_unique<Q5ChartDriver>();
        driver->loaded = std::make_unique<Varneth::Charts::HostLibrary>(path);
        driver->functions = *driver->loaded;
        loaded = driver.release();
    });
    return loaded;
}

Q5CHART_API Q5ChartDriver* Q5CHART_CALL
q5chart_driver_from_functions(Q5ChartContext* context, const Q5ChartDriverFunctions* functions) {
    Q5ChartDriver* made = nullptr;
    Guarded(context, [&] {
        Require(functions, "the driver's functions");
        RequireSize(*functions, "the driver's functions");
        auto driver = std::make_unique<Q5ChartDriver>();
#define Q5_COPY_DRIVER_FUNCTION(name)                                                              \
    if (functions->name == nullptr) {                                                              \
        throw ChartError(ChartError::Kind::Driver, "the driver's functions lack Q5_" #name);       \
    }                                                                                              \
    driver->functions.name = functions->name;
        Q5_DRIVER_FUNCTIONS(Q5_COPY_DRIVER_FUNCTION)
#undef Q5_COPY_DRIVER_FUNCTION
        made = driver.release();
    });
    return made;
}

Q5CHART_API void Q5CHART_CALL q5chart_driver_free(Q5ChartDriver* driver) {
    delete driver;
}

} // extern "C"
