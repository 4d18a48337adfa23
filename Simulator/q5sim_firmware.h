// SPDX-License-Identifier: MIT
#pragma once
// Control of the simulated world: firmware. Part of the q5sim C API (q5sim.h).
// Every function takes the table's index (0 = the first table) and returns 0 (or the value
// asked for), or -1 when there is no such table. Faults are used up as they strike.
#include "q5sim_api.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The next `count` commands are answered Busy and not carried out. */
Q5SIM_API int q5sim_firmware_busy(int table, int count);
/* The next `count` commands are answered Rejected and not carried out. */
Q5SIM_API int q5sim_firmware_reject(int table, int count);
/* The next `count` answer frames are never sent. */
Q5SIM_API int q5sim_firmware_lose_answers(int table, int count);
/* The next answer frame goes out `ms` milliseconds late. */
Q5SIM_API int q5sim_firmware_late_answer(int table, unsigned ms);
/* Each of the next `count` answer frames is preceded by a complete answer for another
   command (a late answer to an earlier exchange). */
Q5SIM_API int q5sim_firmware_foreign_answers(int table, int count);
/* The next `count` answer frames carry a wrong checksum. */
Q5SIM_API int q5sim_firmware_corrupt_checksums(int table, int count);
/* `count` bytes sent just before the next answer frame. */
Q5SIM_API int q5sim_firmware_stray_bytes(int table, const char* bytes, int count);
/* The next command with these letters ("m0"; one letter such as "m" for all of its kind)
   fails with error `code` (0 to 35) and is not carried out. Calls queue: each forces one
   more command, in the order of the calls (twice for "m0" fails a move and its retry). The
   exact letters' queue is used up before that of their kind. */
Q5SIM_API int q5sim_firmware_force_error(int table, const char* letters, int code);
/* The `nth` flash write command from now (RAM write or program; 1 = the next) fails with
   `code` and changes nothing. */
Q5SIM_API int q5sim_firmware_fail_flash_write(int table, int nth, int code);
/* Erases the configuration sector: the table has no configuration block. */
Q5SIM_API int q5sim_firmware_remove_config_block(int table);
/* The configuration block's white base becomes zeros (never synchronised). */
Q5SIM_API int q5sim_firmware_clear_white_base(int table);
/* The next `count` answer frames that carry an error character carry '-' instead. */
Q5SIM_API int q5sim_firmware_invalid_error_chars(int table, int count);
/* The converter is pulled out as the next command arrives, before it is answered: an
   unplug in the middle of an exchange. Plug it in again with q5sim_converter_unplug. */
Q5SIM_API int q5sim_firmware_unplug_at_command(int table);
/* The faults above (busy to stray bytes, invalid error characters, the unplug) strike only
   commands with these letters ("m0"; one letter for all of its kind) and their answers;
   NULL or "" for every command. Kept until q5sim_firmware_clear_faults. */
Q5SIM_API int q5sim_firmware_target(int table, const char* letters);
/* Removes every fault not yet used. */
Q5SIM_API int q5sim_firmware_clear_faults(int table);

/* The controller's mode (0, 1 start-up; 2 ready; 4 motors held). */
Q5SIM_API int q5sim_firmware_mode(int table);
/* Command frames received with these letters so far. */
Q5SIM_API int q5sim_firmware_commands_received(int table, const char* letters);
/* The head's position now, in table units. */
Q5SIM_API int q5sim_firmware_head_position(int table, double* x, double* y);
/* Simulated microseconds the head has spent moving by the motion model since the world was
   built (a move under way counts whole, a stopped one up to its stop). */
Q5SIM_API int q5sim_firmware_motion_us(int table, uint64_t* us);
/* Copies `count` bytes of flash memory from `address`; -2 when the range is outside it. */
Q5SIM_API int q5sim_firmware_read_flash(int table, unsigned address, unsigned char* buffer,
                                        unsigned count);

#ifdef __cplusplus
} /* extern "C" */
#endif
