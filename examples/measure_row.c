/* SPDX-License-Identifier: MIT */
/*
 * measure_row: a complete small host of the q5table library.
 *
 * It opens the table, homes the head, calibrates the instrument on the white tile, scans
 * one row of patches and prints the CIELAB (D50) colour of every patch it found.
 *
 *   measure_row X1 Y1 X2 Y2     positions in millimetres: the centres of the row's first
 *                               and last patch
 *
 * Build it against the installed library with pkg-config:
 *   cc measure_row.c $(pkg-config --cflags --libs q5table) -o measure_row
 * or, to try it on the simulated table, with q5table-sim; or with CMake:
 *   find_package(q5table 1 REQUIRED)
 *   target_link_libraries(measure_row PRIVATE q5table::q5table)
 */
#include <q5table.h>

#include <stdio.h>
#include <stdlib.h>

/* The library calls this inside every failing call; the call still returns its code. */
static void Q5_CALL on_error(const char* function, int code, const char* message) {
    fprintf(stderr, "measure_row: %s failed with code %d: %s\n", function, code, message);
}

/* Prints the library's own account of the last failure, then gives up. */
static int fail(const char* what) {
    /* Q5_GetOption("ExtendedErrorInformation") describes the call before it. */
    fprintf(stderr, "measure_row: %s\n%s\n", what, Q5_GetOption("ExtendedErrorInformation"));
    return EXIT_FAILURE;
}

static int set_option(const char* key, const char* value) {
    return Q5_SetOption(key, value) == Q5_ERROR_NONE;
}

/* One session on the table: everything from opening it to reading the patches. */
static int measure(const float row[4]) {
    int i, count;

    printf("library: %s\n", Q5_GetOption("Q5TVersion"));

    /* The first table call opens the table and finds the instrument in its head. */
    switch (Q5_IsTableConnected()) {
    case Q5_ERROR_NONE:
        break;
    case Q5_ERROR_NOT_CONNECTED:
        return fail("the table has no instrument in its head");
    default:
        return fail("no table connected");
    }
    printf("instrument: %s\n", Q5_GetOption("Q5TQ5SerialNumber"));

    /* Positions in millimetres: the unit is the table's property 5030 (0 mm, 1 tenths of a
     * millimetre, 2 inches). */
    if (!set_option("5030", "0")) {
        return fail("cannot choose millimetres");
    }
    if (Q5_GoToHomePosition() != Q5_ERROR_NONE) {
        return fail("cannot home the head");
    }
    if (Q5_Calibrate() != Q5_ERROR_NONE) {
        return fail("calibration on the white tile failed");
    }
    if (Q5_Scan(row[0], row[1], row[2], row[3]) != Q5_ERROR_NONE) {
        return fail("the scan failed");
    }

    /* The instrument split the scan into patches; read them under D50 and 2 degrees. */
    if (!set_option("ColorSpaceDescription.Type", "CIELab") ||
        !set_option("Colorimetric.Illumination", "D50") ||
        !set_option("Colorimetric.Observer", "TwoDegree")) {
        return fail("the instrument refuses CIELAB D50");
    }
    count = Q5_GetNumberOfAvailableSamples();
    if (count < 0) {
        return fail("cannot count the patches");
    }
    printf("patches: %d\n", count);
    for (i = 0; i < count; ++i) {
        float lab[3];
        if (Q5_GetTriStimulus(lab, i) != Q5_ERROR_NONE) {
            return fail("cannot read a patch");
        }
        printf("%d %.2f %.2f %.2f\n", i + 1, lab[0], lab[1], lab[2]);
    }
    return EXIT_SUCCESS;
}

int main(int argc, char** argv) {
    float row[4];
    int i;

    if (argc != 5) {
        fprintf(stderr, "usage: measure_row X1 Y1 X2 Y2   (millimetres)\n");
        return 2;
    }
    for (i = 0; i < 4; ++i) {
        char* end = NULL;
        row[i] = strtof(argv[i + 1], &end);
        if (end == argv[i + 1] || *end != '\0') {
            fprintf(stderr, "measure_row: '%s' is not a number\n", argv[i + 1]);
            return 2;
        }
    }
    Q5_RegisterErrorHandler(on_error);
    /* Nothing to close: when the process ends, the library releases the motors, switches
     * the foil off and closes the table. Q5_SetOption("Reset", "All") does it earlier. */
    return measure(row);
}
