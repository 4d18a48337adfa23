// SPDX-License-Identifier: MIT
#pragma once
// Control of the simulated world: world. Part of the q5sim C API (q5sim.h).
//
// Positions are millimetres in the table's own coordinates (not visor coordinates); a table unit of
// the library is 0.1 mm. Spectra are Q5_SPECTRAL_VALUES (36) reflectance values, 380 to 730 nm in
// 10 nm steps; CIELAB values are D50, 2 degree observer. Functions that can fail return 0 on
// success and -1 for an argument out of range, changing nothing.
#include "q5sim_api.h"
#include "q5table.h" /* Q5_SPECTRAL_VALUES */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The whole world back to its documented default (one table). Reset the library first
 * (Q5_SetOption("Reset", "All")): a table the library holds open belongs to the old world. */
Q5SIM_API void q5sim_reset(void);
/* The default world with `count` tables (1 to 127); the default instrument sits in the first
 * table's head, the others' heads are empty. */
Q5SIM_API int q5sim_reset_tables(int count);
Q5SIM_API int q5sim_table_count(void);

/* With the environment variable Q5SIM_STATE naming a folder, the world a process builds on
 * first use is the one the last process left in it; it is kept there again whenever a
 * command changes a controller and when the simulator is unloaded (README, "Keeping the
 * world"). This keeps it now: 0 when kept, -1 without the variable, while another process
 * holds the folder, or when it cannot be written. */
Q5SIM_API int q5sim_state_save(void);

/* Virtual time (the default) moves only when something waits; real time also waits for real,
 * for demonstrations. */
Q5SIM_API void q5sim_set_real_time(int on);
Q5SIM_API int q5sim_is_real_time(void);
/* Simulated time since the world was (re)built. */
Q5SIM_API uint64_t q5sim_now_us(void);
Q5SIM_API uint64_t q5sim_now_ms(void);
/* Lets simulated time pass, as if the host had waited. */
Q5SIM_API void q5sim_advance_ms(double milliseconds);

/* Which instrument (index: "Ostrel0" is 0) sits in the table's head; -1 for none. */
Q5SIM_API int q5sim_instrument_in_head(int table);
/* Puts an instrument in a head (-1 empties it). An instrument sits in at most one head:
 * putting it in another takes it out of the first. */
Q5SIM_API int q5sim_set_instrument_in_head(int table, int instrument);

/* Where the head is now, by the controller's motion model. */
Q5SIM_API int q5sim_head_position(int table, double* x, double* y);

/* Pushes the head to (x, y) by hand, as a user does to show the table where a chart lies:
 * only while the motors are free (ready, not holding the head, not moving) and within the
 * travel; -1 otherwise, the head staying where it is. */
Q5SIM_API int q5sim_move_head_by_hand(int table, double x, double y);

/* Where homing brings the head: on the white tile, away from the table's edges. */
Q5SIM_API void q5sim_home_position(double* x, double* y);

/* What lies under a point of the table: the tile, a patch or the bare table. */
Q5SIM_API int q5sim_surface_spectrum(int table, double x, double y,
                                     float spectrum[Q5_SPECTRAL_VALUES]);
/* CIELAB of a spectrum, computed as the simulated instrument computes it. */
Q5SIM_API void q5sim_spectrum_to_lab(const float spectrum[Q5_SPECTRAL_VALUES], float lab[3]);

/* The white tile: a square of 20 mm around home. Its clean spectrum is the white base the
 * factory stored in the table's configuration block. */
Q5SIM_API void q5sim_tile_spectrum(float spectrum[Q5_SPECTRAL_VALUES]);
/* A smudge of dirt on the tile where the dirt check takes its second reading (1 mm from
 * home towards negative y, 0.5 mm radius), reflecting `darkening` (0 to 1) less; 0 cleans
 * the tile. */
Q5SIM_API int q5sim_set_tile_dirt(int table, double darkening);
/* A smudge of any size and place. */
Q5SIM_API int q5sim_set_tile_dirt_spot(int table, double x, double y, double radius,
                                       double darkening);

/* The chart: `columns` patches side by side along x in each row, rows along y. */
Q5SIM_API int q5sim_chart_rows(int table);
Q5SIM_API int q5sim_chart_columns(int table);
Q5SIM_API int q5sim_chart_patch_centre(int table, int row, int column, double* x, double* y);
Q5SIM_API int q5sim_chart_patch_spectrum(int table, int row, int column,
                                         float spectrum[Q5_SPECTRAL_VALUES]);
/* The colour a measurement of the patch should report. */
Q5SIM_API int q5sim_chart_patch_lab(int table, int row, int column, float lab[3]);
/* A scan line through the middle of a row, from inside its first patch to inside its last:
 * a scan along it yields one patch per chart patch, in order. */
Q5SIM_API int q5sim_chart_row_scan_line(int table, int row, double* startX, double* startY,
                                        double* endX, double* endY);
/* Lays a new chart: top-left corner of the first patch at (originX, originY), patches of
 * patchWidth x patchHeight, rows rowPitch apart (at least patchHeight), spectra row by row
 * (rows x columns x Q5_SPECTRAL_VALUES floats). -1 when it does not fit on the table. */
Q5SIM_API int q5sim_chart_set(int table, int rows, int columns, double originX, double originY,
                              double patchWidth, double patchHeight, double rowPitch,
                              const float* spectra);

#ifdef __cplusplus
} /* extern "C" */
#endif
