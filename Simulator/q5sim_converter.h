#pragma once
// Control of the simulated world: converter. Part of the q5sim C API (q5sim.h).
#include "q5sim_api.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
} /* extern "C" */
#endif
