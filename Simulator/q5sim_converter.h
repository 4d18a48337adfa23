// SPDX-License-Identifier: MIT
#pragma once
// Control of the simulated world: converter. Part of the q5sim C API (q5sim.h).
// Every function takes the table's index (0 = the first table) and returns 0, or -1 when
// there is no such table.
#include "q5sim_api.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Directions of the line for the byte faults. */
#define Q5SIM_TO_TABLE 0
#define Q5SIM_TO_HOST 1

/* 1 when the converter's line is set up (57 600 baud, 8N1), 0 when not, -1: no such table. */
Q5SIM_API int q5sim_converter_line_ready(int table);
/* Pulls the converter out (1: every USB operation fails as on a missing device) or plugs it
   in again (0: it comes back with its power-on settings and must be set up anew). */
Q5SIM_API int q5sim_converter_unplug(int table, int unplugged);
/* The next `count` bytes in that direction are lost. */
Q5SIM_API int q5sim_converter_drop_bytes(int table, int direction, int count);
/* The next `count` bytes in that direction arrive with every bit inverted. */
Q5SIM_API int q5sim_converter_corrupt_bytes(int table, int direction, int count);
/* `count` bytes that no one sent appear on the line towards the host now. */
Q5SIM_API int q5sim_converter_inject_stray(int table, const char* bytes, int count);
/* The next `transfers` bulk-in transfers end with a packet of a single byte. */
Q5SIM_API int q5sim_converter_one_byte_tail(int table, int transfers);
/* The packets of the next `transfers` bulk-in transfers have bit 0 of the modem status clear. */
Q5SIM_API int q5sim_converter_clear_status_bit(int table, int transfers);
/* The next `transfers` bulk-in transfers send no short packet and time out. */
Q5SIM_API int q5sim_converter_withhold_end(int table, int transfers);
/* Removes every byte and transfer fault above not yet used; stray bytes already on the line
   stay there. */
Q5SIM_API int q5sim_converter_clear_faults(int table);
/* The serial number (decimal digits); NULL or "" for a converter without one. */
Q5SIM_API int q5sim_converter_set_serial(int table, const char* serial);

#ifdef __cplusplus
} /* extern "C" */
#endif
