// SPDX-License-Identifier: MIT
#pragma once
// Control of the simulated world: instruments. Part of the q5sim C API (q5sim.h).
//
// The simulated instrument SDK (libostrel) knows a bank of instruments, "Ostrel0",
// "Ostrel1", ... by its option "DeviceType"; by default two, of which the World puts
// "Ostrel1" into the first table's head. Instruments are addressed here by their index.
// Functions that take an index return -1 (and change nothing) for one outside the bank.
// Spectra are Q5_SPECTRAL_VALUES (36) values, 380 to 730 nm in 10 nm steps. The handlers registered
// with libostrel belong to the loaded library, not to the world: resets here keep them.
#include "q5sim_api.h"
#include "q5table.h" /* Q5_SPECTRAL_VALUES */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/** Back to the documented default with `count` instruments (0 or more). */
Q5SIM_API void q5sim_instruments_reset(int count);
Q5SIM_API int q5sim_instruments_count(void);
/** The index that "DeviceType" selects (may lie beyond the bank). */
Q5SIM_API int q5sim_instruments_selected(void);
/** Decimal serial number; null for an index outside the bank. */
Q5SIM_API const char* q5sim_instruments_serial_number(int instrument);
Q5SIM_API int q5sim_instruments_set_serial_number(int instrument, const char* serialNumber);
/** An absent instrument fails its functions with code 20 (Q5_IsConnected answers 20). */
Q5SIM_API int q5sim_instruments_set_connected(int instrument, int connected);
/** Marks the instrument absent and sends device message 1 with its serial number; the
 *  listener's result, -1 when nobody listens. */
Q5SIM_API int q5sim_instruments_unplug(int instrument);
/** Sends a device message to the loaded instrument SDK's listener; its result, or -1. */
Q5SIM_API int q5sim_instruments_send_device_message(int message, const char* text);
Q5SIM_API int q5sim_instruments_set_key_pressed(int instrument, int pressed);
/** Seconds per sample when the instrument is seated well (default 0.005). */
Q5SIM_API int q5sim_instruments_set_integration_time(int instrument, double seconds);
/** How much longer the integration time grows while the instrument sits in a head
 *  (1 seated well, default). */
Q5SIM_API int q5sim_instruments_set_placement_factor(int instrument, double factor);
/** Noise of the instrument's readings: single readings of the clean tile scatter from their
 *  mean by `repeatability` (root-mean-square CIELAB dE, 0 to 1), as a gain and a tilt of the
 *  spectrum drawn afresh for every reading from `seed`; the same seed gives the same draws.
 *  0 (the default) reads exactly. */
Q5SIM_API int q5sim_instruments_set_noise(int instrument, double repeatability, uint64_t seed);
/** The measurement modes offered, comma-separated (default
 *  "SingleReflectance,ScanningReflectance"). */
Q5SIM_API int q5sim_instruments_set_modes(int instrument, const char* modes);
/** The white reference that the option "1100" reports. */
Q5SIM_API int q5sim_instruments_set_white_reference(int instrument,
                                                    const float values[Q5_SPECTRAL_VALUES]);
/** What the instrument measures while it sits in no table's head (default 0.5 flat). */
Q5SIM_API int q5sim_instruments_set_free_sample(int instrument,
                                                const float spectrum[Q5_SPECTRAL_VALUES]);
Q5SIM_API int q5sim_instruments_sample_count(int instrument);
Q5SIM_API int q5sim_instruments_get_sample(int instrument, int index,
                                           float spectrum[Q5_SPECTRAL_VALUES]);
/** 1 and the values when a correction is installed for the mode, 0 when none. */
Q5SIM_API int q5sim_instruments_get_correction(int instrument, const char* mode,
                                               float values[Q5_SPECTRAL_VALUES]);
/** The positions handed for the next counted scan: their count, -1 when none were. */
Q5SIM_API int q5sim_instruments_pending_positions(int instrument, unsigned short* positions,
                                                  int capacity);
/** The current measurement mode; null for an index outside the bank. */
Q5SIM_API const char* q5sim_instruments_mode(int instrument);
/** How often the instrument SDK function of that name ("Q5_GetSpectrum", ...) was called
 *  since the last reset or clear. */
Q5SIM_API int q5sim_instruments_calls(const char* function);
Q5SIM_API void q5sim_instruments_clear_calls(void);
/** The next call of that function fails with `code` (reported like any failure). */
Q5SIM_API void q5sim_instruments_fail_next(const char* function, int code);

#ifdef __cplusplus
} /* extern "C" */
#endif
