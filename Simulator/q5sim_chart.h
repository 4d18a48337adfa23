// SPDX-License-Identifier: MIT
#pragma once
// Control of the simulated world: the simulated printer and the charts it prints. Part of the
// q5sim C API (q5sim.h).
//
// Chart coordinates are millimetres on the sheet: origin at the paper's top-left corner, x
// along a strip, y across strips. Table coordinates are millimetres in the table's own
// coordinates, as everywhere in q5sim. Device values are 0 to 100 per channel, as target
// files give them. Functions that can fail return 0 on success and -1 for an argument out of
// range or a chart that cannot be printed or placed, changing nothing.
#include "q5sim_api.h"
#include "q5table.h" /* Q5_SPECTRAL_VALUES */

#ifdef __cplusplus
extern "C" {
#endif

/* Device spaces of the simulated printer. */
#define Q5SIM_SPACE_RGB 1  /* R, G, B: printed as the complement of C, M, Y */
#define Q5SIM_SPACE_CMY 2  /* C, M, Y */
#define Q5SIM_SPACE_CMYK 3 /* C, M, Y, K */
#define Q5SIM_SPACE_K 4    /* grey as black ink: 0 paper, 100 black */
#define Q5SIM_SPACE_W 5    /* grey as lightness: 0 black, 100 paper */

/* The device space a target file's COLOR_REP names ("RGB", "iRGB", "CMY", "CMYK", "K", "W",
 * alone or followed by "_XYZ", "_LAB", "_XYZ_LAB"); -1 for any other. */
Q5SIM_API int q5sim_printer_space(const char* colorRep);
/* Channels of a device space (3, 3, 4, 1, 1); -1 for no such space. */
Q5SIM_API int q5sim_printer_channels(int space);
/* The reflectance spectrum the printer prints for device values (as many as the space has
 * channels). */
Q5SIM_API int q5sim_printer_spectrum(int space, const double* values,
                                     float spectrum[Q5_SPECTRAL_VALUES]);
/* The bare paper. */
Q5SIM_API void q5sim_printer_paper(float spectrum[Q5_SPECTRAL_VALUES]);

/* A table holds one printed sheet (q5sim_print_chart and the functions after it, which speak
 * of "the sheet") or several, numbered 1 to Q5SIM_MAX_SHEETS (q5sim_print_sheet and the
 * functions that take a sheet number): a chart laid out over several sheets, each lying where
 * it was placed, never over another. "The sheet" of the first functions is the table's
 * first printed sheet, the only one unless several were printed by number. */
#define Q5SIM_MAX_SHEETS 99

/* Prints a chart for a table: paper and patch sizes in millimetres (patch width along a
 * strip), `patchCount` patches given as `patches`, each its centre (x, y) followed by its
 * device values (2 + channels doubles per patch), and `markCount` corner marks given as
 * `marks`, each its centre, length and thickness (4 doubles): a cross of two bars (a square
 * when as thick as long), printed with the space's black.
 * Bare paper lies between and around them. -1 when a patch or mark is not wholly on the
 * paper, two of them overlap, or a value lies outside 0 to 100; a mark that coincides
 * exactly with another is printed once. The sheet is not on the table until placed;
 * printing takes every earlier sheet off the table, and the new one is sheet 1. */
Q5SIM_API int q5sim_print_chart(int table, int space, double paperWidth, double paperHeight,
                                double patchWidth, double patchHeight, int patchCount,
                                const double* patches, int markCount, const double* marks);
/* Lays the printed sheet on the table, in place of the chart of rows: the chart's origin at
 * (x, y), its x axis turned by `degrees` towards the table's y axis, every length times
 * `scale` (0.5 to 2). -1 without a printed sheet, or when the paper would cover the white
 * tile or another sheet on the table, or a patch would lie outside the table's travel. */
Q5SIM_API int q5sim_place_chart(int table, double x, double y, double degrees, double scale);
/* Why the last q5sim_print_chart or q5sim_place_chart that failed refused, as a sentence
 * naming patches and marks from 1 in the order given, positions to 0.1 mm ("patch 3 and
 * patch 4 overlap"); "" after one that succeeded. */
Q5SIM_API const char* q5sim_chart_error(void);
/* 1 when the printed sheet lies on the table, 0 when not (none printed, or not yet
 * placed); -1 for no such table. */
Q5SIM_API int q5sim_printed_chart_on_table(int table);
/* Where the sheet lies (the default placement until placed). */
Q5SIM_API int q5sim_printed_chart_placement(int table, double* x, double* y, double* degrees,
                                            double* scale);
/* A point of the sheet in table millimetres, and back. */
Q5SIM_API int q5sim_chart_to_table(int table, double chartX, double chartY, double* x, double* y);
Q5SIM_API int q5sim_table_to_chart(int table, double x, double y, double* chartX, double* chartY);
/* What is printed: the number of patches (-1 without a printed sheet), and each patch's
 * centre on the sheet, device values (4 doubles, unused channels 0), spectrum and the colour
 * a measurement of it reports. */
Q5SIM_API int q5sim_printed_patch_count(int table);
Q5SIM_API int q5sim_printed_patch(int table, int index, double* chartX, double* chartY,
                                  double values[4]);
Q5SIM_API int q5sim_printed_patch_spectrum(int table, int index,
                                           float spectrum[Q5_SPECTRAL_VALUES]);
Q5SIM_API int q5sim_printed_patch_lab(int table, int index, float lab[3]);

/* Several sheets. Each function takes the sheet's number, 1 to Q5SIM_MAX_SHEETS, and means
 * what the function above of the same role means for "the sheet"; -1 for a number out of
 * range or a sheet not printed. */
/* Prints sheet `sheet` as q5sim_print_chart prints (the same arguments after `sheet`): it
 * replaces an earlier sheet of that number (taking it off the table) and leaves the others
 * where they lie. Not on the table until placed. */
Q5SIM_API int q5sim_print_sheet(int table, int sheet, int space, double paperWidth,
                                double paperHeight, double patchWidth, double patchHeight,
                                int patchCount, const double* patches, int markCount,
                                const double* marks);
/* Lays sheet `sheet` on the table, or moves it there when it lies on the table already, as
 * q5sim_place_chart lays the sheet; -1 also when its paper would overlap another sheet on the
 * table ("the paper would overlap sheet 2"). */
Q5SIM_API int q5sim_place_sheet(int table, int sheet, double x, double y, double degrees,
                                double scale);
/* Takes sheet `sheet` off the table and away; -1 when it was not printed. */
Q5SIM_API int q5sim_remove_sheet(int table, int sheet);
/* How many sheets are printed (on the table or not); the first `capacity` of their numbers,
 * in order, go to `sheets` (may be null when `capacity` is 0). -1 for no such table. */
Q5SIM_API int q5sim_printed_sheets(int table, int* sheets, int capacity);
/* 1 when sheet `sheet` lies on the table, 0 when not (not printed, or not placed). */
Q5SIM_API int q5sim_sheet_on_table(int table, int sheet);
Q5SIM_API int q5sim_sheet_placement(int table, int sheet, double* x, double* y, double* degrees,
                                    double* scale);
Q5SIM_API int q5sim_sheet_to_table(int table, int sheet, double chartX, double chartY, double* x,
                                   double* y);
Q5SIM_API int q5sim_table_to_sheet(int table, int sheet, double x, double y, double* chartX,
                                   double* chartY);
Q5SIM_API int q5sim_sheet_patch_count(int table, int sheet);
Q5SIM_API int q5sim_sheet_patch(int table, int sheet, int index, double* chartX, double* chartY,
                                double values[4]);
Q5SIM_API int q5sim_sheet_patch_spectrum(int table, int sheet, int index,
                                         float spectrum[Q5_SPECTRAL_VALUES]);
Q5SIM_API int q5sim_sheet_patch_lab(int table, int sheet, int index, float lab[3]);

#ifdef __cplusplus
} /* extern "C" */
#endif
