/* SPDX-License-Identifier: MIT */
/*
 * A C host of the chart library, through q5chart.h alone: it lays a target out, prints the
 * chart on the simulated table and lays it there (the simulator's C API), teaches where it
 * lies, makes placements from points, reads the chart whole, interrupted, resumed and from a
 * strip on, and looks at the failures each step can have. Written in plain C, as a host of the
 * header may be (the header itself is compiled as C89 by header_c89.c).
 *
 * chart_host FOLDER DRIVER: FOLDER is an existing folder for the files, DRIVER the path of
 * the simulated-table build of the driver (the program links that build too, for the driver
 * handed over as a table of functions). Exits 0 when every check holds.
 */
#include "q5chart.h"
#include "q5sim_chart.h"
#include "q5sim_firmware.h"
#include "q5sim_world.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int failures = 0;
static const char* folder = "";

#define CHECK(condition, what)                                                                     \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            ++failures;                                                                            \
            fprintf(stderr, "%s:%d: %s (%s)\n", __FILE__, __LINE__, what, #condition);             \
        }                                                                                          \
    } while (0)

/* The call failed with `code` and a text that holds `part`. */
static void ExpectFailure(Q5ChartContext* context, int result, int code, const char* part,
                          int line) {
    const char* text = q5chart_error_text(context);
    if (result != code || q5chart_error_code(context) != code || strstr(text, part) == NULL) {
        ++failures;
        fprintf(stderr, "line %d: expected failure %d with \"%s\", got %d/%d \"%s\"\n", line, code,
                part, result, q5chart_error_code(context), text);
    }
}

static void ExpectSuccess(Q5ChartContext* context, int result, int line) {
    if (result != Q5CHART_OK || q5chart_error_code(context) != Q5CHART_OK ||
        strcmp(q5chart_error_text(context), "") != 0) {
        ++failures;
        fprintf(stderr, "line %d: failed with %d: %s\n", line, q5chart_error_code(context),
                q5chart_error_text(context));
    }
}

static const char* File(const char* name) {
    static char paths[8][1024];
    static int next = 0;
    char* path = paths[next];
    next = (next + 1) % 8;
    sprintf(path, "%.900s/%.100s", folder, name);
    return path;
}

static char* ReadWhole(const char* path) {
    FILE* file = fopen(path, "rb");
    char* text;
    long size;
    if (file == NULL) {
        return NULL;
    }
    fseek(file, 0, SEEK_END);
    size = ftell(file);
    fseek(file, 0, SEEK_SET);
    text = (char*)calloc((size_t)size + 1, 1);
    if (text != NULL && fread(text, 1, (size_t)size, file) != (size_t)size) {
        free(text);
        text = NULL;
    }
    fclose(file);
    return text;
}

/* NUMBER_OF_SETS of a measurement file; -1 when there is none. */
static int Sets(const char* path) {
    char* text = ReadWhole(path);
    const char* at = text != NULL ? strstr(text, "NUMBER_OF_SETS") : NULL;
    int sets = -1;
    if (at != NULL && strstr(text, "CTI3") == text) {
        sets = atoi(at + strlen("NUMBER_OF_SETS"));
    }
    free(text);
    return sets;
}

/* A target of `count` RGB patches around the hue circle and down a grey ramp. */
static void WriteTarget(const char* path, int count) {
    FILE* file = fopen(path, "w");
    int i;
    if (file == NULL) {
        return;
    }
    fprintf(file,
            "CTI1\n\nCOLOR_REP \"RGB\"\n\nNUMBER_OF_FIELDS 4\nBEGIN_DATA_FORMAT\n"
            "SAMPLE_ID RGB_R RGB_G RGB_B\nEND_DATA_FORMAT\n\nNUMBER_OF_SETS %d\n"
            "BEGIN_DATA\n",
            count);
    for (i = 0; i < count; ++i) {
        const int band = i % 6;
        const double level = 100.0 * (i / 6 + 1) / (count / 6 + 1);
        const double r = band == 0 || band == 1 || band == 5 ? level : 0.0;
        const double g = band >= 1 && band <= 3 ? level : 0.0;
        const double b = band >= 3 ? level : 0.0;
        fprintf(file, "%d %.2f %.2f %.2f\n", i + 1, r, g, b);
    }
    fprintf(file, "END_DATA\n");
    fclose(file);
}

/* Prints the layout's chart on the simulated table and lays it at (x, y), turned. */
static int PrintOnSimulatedTable(const Q5ChartLayout* layout, double x, double y, double degrees) {
    double paperWidth, paperHeight, patchWidth, patchHeight;
    const char* colorRep = NULL;
    /* The code strip is printed with the chart, after the layout's patches. */
    const int chart = q5chart_layout_patches(layout);
    const int count = chart + q5chart_layout_code_patches(layout);
    double* patches = (double*)calloc((size_t)count * 6 + 1, sizeof(double));
    double marks[12];
    int i, channels, result, space;
    if (patches == NULL || q5chart_layout_sheet(layout, &paperWidth, &paperHeight, &patchWidth,
                                                &patchHeight, &colorRep) != Q5CHART_OK) {
        free(patches);
        return -1;
    }
    space = q5sim_printer_space(colorRep);
    channels = q5sim_printer_channels(space);
    for (i = 0; i < count; ++i) {
        double values[4];
        double* at = patches + (size_t)i * (2 + channels);
        if (i < chart) {
            q5chart_layout_patch(layout, i, NULL, NULL, &at[0], &at[1], values, NULL);
        } else {
            q5chart_layout_code_patch(layout, i - chart, &at[0], &at[1], values);
        }
        memcpy(at + 2, values, sizeof(double) * (size_t)channels);
    }
    for (i = 0; i < 3; ++i) {
        q5chart_layout_mark(layout, i, &marks[4 * i], &marks[4 * i + 1], &marks[4 * i + 2],
                            &marks[4 * i + 3]);
    }
    result = q5sim_print_chart(0, space, paperWidth, paperHeight, patchWidth, patchHeight, count,
                               patches, 3, marks);
    free(patches);
    if (result != 0) {
        fprintf(stderr, "printing: %s\n", q5sim_chart_error());
        return -1;
    }
    return q5sim_place_chart(0, x, y, degrees, 1.0);
}

/* Where the teaching patches lie on the simulated table: the points a user would teach. */
static void TeachingPoints(const Q5ChartLayout* layout, double points[6]) {
    int i;
    for (i = 0; i < 3; ++i) {
        double x = 0.0, y = 0.0;
        q5chart_layout_teaching_patch(layout, i, NULL, &x, &y);
        q5sim_chart_to_table(0, x, y, &points[2 * i], &points[2 * i + 1]);
    }
}

/* ---- Teaching's callbacks: the user pushes the head over each patch and says so -------- */

struct Teaching {
    const Q5ChartLayout* layout;
    Q5ChartContext* context;
    int asked;
    int taught;
    int index;
    int interruptAt; /* the question at which the host asks the library to stop; -1 never */
    double slide;    /* mm the hand teaches every patch off along the table's x */
    double found[6];
};

static void Q5CHART_CALL Ask(void* user, int index, const char* location, const char* where) {
    struct Teaching* teaching = (struct Teaching*)user;
    const char* expected = NULL;
    q5chart_layout_teaching_patch(teaching->layout, index, &expected, NULL, NULL);
    CHECK(strcmp(location, expected) == 0, "asked for the teaching patch");
    CHECK(strlen(where) > 0, "the patch is described");
    teaching->index = index;
    ++teaching->asked;
}

static int Q5CHART_CALL Answered(void* user, int milliseconds) {
    struct Teaching* teaching = (struct Teaching*)user;
    double points[6];
    (void)milliseconds;
    if (teaching->index == teaching->interruptAt) {
        q5chart_interrupt(teaching->context);
        return 0;
    }
    TeachingPoints(teaching->layout, points);
    if (q5sim_move_head_by_hand(0, points[2 * teaching->index] + teaching->slide,
                                points[2 * teaching->index + 1]) != 0) {
        return -1;
    }
    return 1;
}

static void Q5CHART_CALL Taught(void* user, int index, const char* location, double x, double y) {
    struct Teaching* teaching = (struct Teaching*)user;
    (void)location;
    teaching->found[2 * index] = x;
    teaching->found[2 * index + 1] = y;
    ++teaching->taught;
}

/* ---- The read's callbacks ----------------------------------------------------------------- */

struct Reading {
    Q5ChartContext* context;
    int scans;             /* READING events */
    unsigned long scanned; /* bit k: strip k was scanned (strips below 32) */
    int done;              /* DONE events */
    int lastKept;          /* the last stripKept's `kept` */
    int keptCalls;
    int interruptAt; /* interrupt once this many strips are kept; -1 never */
    /* A second read of the same file, made while this one holds it (null: none). */
    Q5ChartDriver* driver;
    const Q5ChartLayout* layout;
    const Q5ChartPlacement* placement;
    const char* out;
    int secondCode;
    char secondText[512];
};

static void Q5CHART_CALL Progress(void* user, const Q5ChartProgress* event) {
    struct Reading* reading = (struct Reading*)user;
    CHECK(event->text != NULL && event->text[0] != '\0', "every event says what it is");
    if (event->kind == Q5CHART_PROGRESS_READING) {
        ++reading->scans;
        if (event->strip < 32) {
            reading->scanned |= 1UL << event->strip;
        }
        CHECK(event->strip >= 0 && event->number >= 1 && event->number <= event->of,
              "a scan names its strip and place");
    } else if (event->kind == Q5CHART_PROGRESS_DONE) {
        ++reading->done;
    }
}

static void Q5CHART_CALL StripKept(void* user, int strip, int kept, int strips) {
    struct Reading* reading = (struct Reading*)user;
    CHECK(kept >= 0 && kept <= strips, "kept strips are the chart's");
    CHECK(reading->keptCalls == 0 || strip >= 0, "after the first call a strip was written");
    reading->lastKept = kept;
    ++reading->keptCalls;
    if (kept == reading->interruptAt) {
        q5chart_interrupt(reading->context);
    }
    if (reading->out != NULL && reading->keptCalls == 2) {
        /* Another host's read, on a context of its own, while this one writes the file. */
        Q5ChartContext* other = q5chart_context_new();
        Q5ChartReadSettings settings;
        q5chart_read_settings_default(&settings);
        settings.force = 1;
        reading->secondCode = q5chart_read(other, reading->driver, reading->layout,
                                           reading->placement, reading->out, &settings);
        sprintf(reading->secondText, "%.500s", q5chart_error_text(other));
        q5chart_context_free(other);
    }
}

static void StartReading(struct Reading* reading, Q5ChartContext* context,
                         Q5ChartReadSettings* settings, int mode) {
    memset(reading, 0, sizeof *reading);
    reading->context = context;
    reading->interruptAt = -1;
    reading->lastKept = -1;
    q5chart_read_settings_default(settings);
    settings->mode = mode;
    settings->user = reading;
    settings->progress = Progress;
    settings->stripKept = StripKept;
    settings->layoutName = "host.cgats";
}

/* ---- The checks ----------------------------------------------------------------------- */

static void Contexts(void) {
    Q5ChartContext* context = q5chart_context_new();
    const char* function = "untouched";
    CHECK(strcmp(q5chart_version(), Q5T_EXPECTED_VERSION) == 0, "the project's version");
    CHECK(q5chart_error_code(NULL) == Q5CHART_ERROR_PARAMETER, "a null context");
    CHECK(strcmp(q5chart_error_text(NULL), "") == 0, "a null context's text");
    CHECK(q5chart_layout_read(NULL, "x.cgats") == NULL, "no context, no layout");
    CHECK(q5chart_read(NULL, NULL, NULL, NULL, "x", NULL) == Q5CHART_ERROR_PARAMETER,
          "no context, no read");
    q5chart_interrupt(NULL);
    q5chart_context_free(NULL);
    CHECK(q5chart_error_call(context, &function, NULL, NULL, NULL) == Q5CHART_ERROR_PARAMETER &&
              strcmp(function, "untouched") == 0,
          "no failed call to tell of");
    q5chart_context_free(context);
}

static Q5ChartLayout* Layouts(Q5ChartContext* context, const char* target) {
    struct Case {
        const char* paper;
        double patch;
        double difference;
        size_t size;
        int code;
        const char* text;
    };
    const struct Case cases[] = {
        {"B7", 10.0, 15.0, sizeof(Q5ChartLayoutSettings), Q5CHART_ERROR_SETTING, "B7"},
        {"A4", 2.0, 15.0, sizeof(Q5ChartLayoutSettings), Q5CHART_ERROR_SETTING, "patch width"},
        {"A4", 10.0, 101.0, sizeof(Q5ChartLayoutSettings), Q5CHART_ERROR_SETTING,
         "minimum difference"},
        {"40x30", 10.0, 15.0, sizeof(Q5ChartLayoutSettings), Q5CHART_ERROR_SETTING, "40x30"},
        {"A4", 10.0, 15.0, sizeof(Q5ChartLayoutSettings) - 1, Q5CHART_ERROR_PARAMETER, "size"},
        {"A6", 10.0, 15.0, sizeof(Q5ChartLayoutSettings), Q5CHART_ERROR_SETTING, "A6"}};
    Q5ChartLayoutSettings settings;
    Q5ChartLayout* layout;
    Q5ChartLayout* again;
    size_t i;
    int strips, strip, patches = 0;
    for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        q5chart_layout_settings_default(&settings);
        settings.paper = cases[i].paper;
        settings.patchWidth = cases[i].patch;
        settings.minimumDifference = cases[i].difference;
        settings.size = cases[i].size;
        CHECK(q5chart_layout_make(context, target, &settings) == NULL, "refused settings");
        ExpectFailure(context, q5chart_error_code(context), cases[i].code, cases[i].text, (int)i);
    }
    CHECK(q5chart_layout_make(context, File("missing.ti1"), NULL) == NULL, "no target");
    ExpectFailure(context, q5chart_error_code(context), Q5CHART_ERROR_BAD_FILE, "missing.ti1",
                  __LINE__);
    CHECK(q5chart_layout_make(context, NULL, NULL) == NULL, "a null target");
    ExpectFailure(context, q5chart_error_code(context), Q5CHART_ERROR_PARAMETER, "missing",
                  __LINE__);

    q5chart_layout_settings_default(&settings);
    settings.paper = "A5";
    layout = q5chart_layout_make(context, target, &settings);
    ExpectSuccess(context, q5chart_error_code(context), __LINE__);
    if (layout == NULL) {
        return NULL;
    }
    strips = q5chart_layout_strips(layout);
    CHECK(strips >= 3, "a target of 60 patches takes several strips of A5");
    for (strip = 0; strip < strips; ++strip) {
        patches += q5chart_layout_strip_patches(layout, strip);
    }
    CHECK(q5chart_layout_strip_patches(layout, strips) == -1, "no such strip");
    CHECK(q5chart_layout_target_patches(layout) == 60, "every patch of the target");
    CHECK(patches == 60 + q5chart_layout_spacers(layout), "strips hold the patches and spacers");
    CHECK(q5chart_layout_patches(layout) == patches, "every printed patch");
    CHECK(q5chart_layout_code_patches(layout) == 16, "the code strip below the last strip");
    CHECK(q5chart_layout_code_patch(layout, 16, NULL, NULL, NULL) == Q5CHART_ERROR_PARAMETER &&
              q5chart_layout_code_patch(NULL, 0, NULL, NULL, NULL) == Q5CHART_ERROR_PARAMETER,
          "no code patch beyond the strip");
    CHECK(strcmp(q5chart_layout_picture_extension(layout), ".png") == 0, "an RGB chart's PNG");

    ExpectSuccess(context, q5chart_layout_write(context, layout, File("host.cgats")), __LINE__);
    ExpectSuccess(
        context,
        q5chart_layout_write_picture(context, layout, File("host.png"), 72, 8, "host chart"),
        __LINE__);
    ExpectFailure(context,
                  q5chart_layout_write_picture(context, layout, File("host.png"), 72, 12, NULL),
                  Q5CHART_ERROR_SETTING, "12", __LINE__);
    ExpectFailure(context, q5chart_layout_write(context, layout, folder),
                  Q5CHART_ERROR_CANNOT_WRITE, folder, __LINE__);
    again = q5chart_layout_read(context, File("host.cgats"));
    ExpectSuccess(context, q5chart_error_code(context), __LINE__);
    CHECK(again != NULL && q5chart_layout_strips(again) == strips &&
              q5chart_layout_patches(again) == patches,
          "the layout file holds the layout");
    q5chart_layout_free(again);
    CHECK(q5chart_layout_read(context, target) == NULL, "a target is no layout");
    ExpectFailure(context, q5chart_error_code(context), Q5CHART_ERROR_BAD_FILE, "target.ti1",
                  __LINE__);
    q5chart_layout_free(layout);
    /* The host goes on with the layout read from its file, as a read of a printed chart does. */
    return q5chart_layout_read(context, File("host.cgats"));
}

static void Placements(Q5ChartContext* context, const Q5ChartLayout* layout) {
    double points[6], wrong[6], x, y, expectedX, expectedY, degrees;
    Q5ChartPlacement* placement;
    Q5ChartPlacement* read;
    TeachingPoints(layout, points);
    placement = q5chart_placement_from_points(context, layout, points);
    ExpectSuccess(context, q5chart_error_code(context), __LINE__);
    CHECK(placement != NULL, "a placement from the taught points");
    if (placement == NULL) {
        return;
    }
    q5chart_placement_describe(placement, NULL, NULL, &degrees, NULL, NULL);
    CHECK(fabs(degrees - 1.5) < 0.05, "turned as the sheet lies");
    q5chart_placement_to_table(placement, 20.0, 30.0, &x, &y);
    q5sim_chart_to_table(0, 20.0, 30.0, &expectedX, &expectedY);
    CHECK(fabs(x - expectedX) < 0.05 && fabs(y - expectedY) < 0.05,
          "chart points land where the sheet has them");

    ExpectSuccess(
        context,
        q5chart_placement_write(context, placement, layout, File("host.placement"), "host.cgats"),
        __LINE__);
    read = q5chart_placement_read(context, File("host.placement"), layout);
    ExpectSuccess(context, q5chart_error_code(context), __LINE__);
    CHECK(read != NULL, "the placement file read back");
    if (read != NULL) {
        q5chart_placement_to_table(read, 20.0, 30.0, &expectedX, &expectedY);
        CHECK(fabs(x - expectedX) < 1e-3 && fabs(y - expectedY) < 1e-3, "the same placement");
    }
    q5chart_placement_free(read);
    ExpectFailure(context,
                  q5chart_placement_write(context, placement, layout, File("host.cgats"), NULL),
                  Q5CHART_ERROR_OVERWRITE, "host.cgats", __LINE__);
    CHECK(q5chart_placement_read(context, File("host.cgats"), layout) == NULL,
          "a layout is no placement");
    ExpectFailure(context, q5chart_error_code(context), Q5CHART_ERROR_BAD_FILE, "host.cgats",
                  __LINE__);

    /* The last strip's first patch taught 20 mm off. */
    memcpy(wrong, points, sizeof wrong);
    wrong[5] += 20.0;
    CHECK(q5chart_placement_from_points(context, layout, wrong) == NULL, "a wrong patch");
    ExpectFailure(context, q5chart_error_code(context), Q5CHART_ERROR_PLACEMENT, "A1", __LINE__);
    /* The sheet face down: the last strip on the other side of the first. */
    memcpy(wrong, points, sizeof wrong);
    wrong[4] = 2.0 * points[0] - points[4];
    wrong[5] = 2.0 * points[1] - points[5];
    CHECK(q5chart_placement_from_points(context, layout, wrong) == NULL, "a mirrored sheet");
    ExpectFailure(context, q5chart_error_code(context), Q5CHART_ERROR_PLACEMENT, "mirrored",
                  __LINE__);
    q5chart_placement_free(placement);
}

/* A target too large for one sheet, laid over several: each sheet a layout of its own for
 * placing, the chart's order and lookups over every sheet, one file for all of them. */
static void Sheets(Q5ChartContext* context) {
    Q5ChartLayoutSettings settings;
    Q5ChartLayout* chart;
    Q5ChartLayout* read;
    Q5ChartLayout* sheets[8];
    Q5ChartPlacement* placement;
    double points[6], x, y, expectedX, expectedY;
    const char* id = NULL;
    int count, k, sheet = 0, strip = -1, index = -1, fewest = 1000, most = 0, total = 0, i;
    int ordered = 1;
    WriteTarget(File("large.ti1"), 400);
    q5chart_layout_settings_default(&settings);
    settings.paper = "A5";
    CHECK(q5chart_layout_make(context, File("large.ti1"), &settings) == NULL,
          "one sheet refuses it");
    ExpectFailure(context, q5chart_error_code(context), Q5CHART_ERROR_DOES_NOT_FIT,
                  "on A5: ", __LINE__);
    CHECK(q5chart_layout_make_sheets(context, File("large.ti1"), &settings, 1) == NULL,
          "kept to one sheet, refused");
    ExpectFailure(context, q5chart_error_code(context), Q5CHART_ERROR_DOES_NOT_FIT,
                  "on A5: ", __LINE__);
    CHECK(q5chart_layout_make_sheets(context, File("large.ti1"), &settings, 2) == NULL,
          "two sheets of A5 do not hold it");
    ExpectFailure(context, q5chart_error_code(context), Q5CHART_ERROR_DOES_NOT_FIT,
                  "do not fit on 2 sheets of A5", __LINE__);
    CHECK(q5chart_layout_make_sheets(context, File("large.ti1"), &settings, -1) == NULL,
          "no sheet count below 0");
    ExpectFailure(context, q5chart_error_code(context), Q5CHART_ERROR_SETTING, "-1", __LINE__);

    chart = q5chart_layout_make_sheets(context, File("large.ti1"), &settings, 0);
    ExpectSuccess(context, q5chart_error_code(context), __LINE__);
    if (chart == NULL) {
        return;
    }
    count = q5chart_layout_sheet_count(chart);
    CHECK(count == 3, "400 patches take three sheets of A5");
    CHECK(q5chart_layout_sheet_number(chart) == 1, "made as sheet 1");
    CHECK(q5chart_layout_chart_patches(chart) == 400, "the chart holds the whole target");
    CHECK(q5chart_layout_sheet_count(NULL) == -1 && q5chart_layout_sheet_number(NULL) == -1,
          "no sheets of null");
    CHECK(q5chart_layout_for_sheet(context, chart, count + 1) == NULL, "no such sheet");
    ExpectFailure(context, q5chart_error_code(context), Q5CHART_ERROR_PARAMETER, "no sheet 4",
                  __LINE__);
    ExpectSuccess(context, q5chart_layout_write(context, chart, File("large.cgats")), __LINE__);
    CHECK(q5chart_layout_read(context, File("large.cgats")) == NULL, "a one-sheet read refuses it");
    ExpectFailure(context, q5chart_error_code(context), Q5CHART_ERROR_BAD_FILE, "over 3 sheets",
                  __LINE__);
    read = q5chart_layout_read_sheets(context, File("large.cgats"));
    ExpectSuccess(context, q5chart_error_code(context), __LINE__);
    q5chart_layout_free(chart);
    if (read == NULL || count < 1 || count > 8) {
        q5chart_layout_free(read);
        return;
    }
    CHECK(q5chart_layout_sheet_count(read) == count, "the file holds every sheet");
    for (k = 1; k <= count; ++k) {
        sheets[k - 1] = q5chart_layout_for_sheet(context, read, k);
        ExpectSuccess(context, q5chart_error_code(context), __LINE__);
        if (sheets[k - 1] == NULL) {
            q5chart_layout_free(read);
            return;
        }
        CHECK(q5chart_layout_sheet_number(sheets[k - 1]) == k, "the sheet asked for");
        total += q5chart_layout_target_patches(sheets[k - 1]);
        if (q5chart_layout_target_patches(sheets[k - 1]) < fewest) {
            fewest = q5chart_layout_target_patches(sheets[k - 1]);
        }
        if (q5chart_layout_target_patches(sheets[k - 1]) > most) {
            most = q5chart_layout_target_patches(sheets[k - 1]);
        }
    }
    /* The handle it came from may go first: the sheets share the chart. */
    q5chart_layout_free(read);
    CHECK(total == 400 && most - fewest <= 1, "the target dealt out evenly");
    for (i = 0; i < 400; ++i) {
        char expected[16];
        sprintf(expected, "%d", i + 1);
        ordered = ordered && q5chart_layout_chart_patch(sheets[0], i, &id, &sheet) == Q5CHART_OK &&
                  strcmp(id, expected) == 0 && sheet >= 1 && sheet <= count;
    }
    CHECK(ordered, "the chart's patches in the target's order");
    CHECK(q5chart_layout_chart_patch(sheets[0], 400, &id, &sheet) == Q5CHART_ERROR_PARAMETER,
          "no patch 401");
    /* A patch found where its sheet prints it. */
    ExpectSuccess(context, q5chart_layout_find_patch(sheets[0], "123", &sheet, &strip, &index),
                  __LINE__);
    CHECK(sheet >= 1 && sheet <= count, "patch 123 lies on a sheet");
    if (sheet >= 1 && sheet <= count) {
        int found = 0;
        for (i = 0; i < q5chart_layout_patches(sheets[sheet - 1]); ++i) {
            const char* location = NULL;
            q5chart_layout_patch(sheets[sheet - 1], i, &id, &location, NULL, NULL, NULL, NULL);
            /* A5 holds fewer than 26 strips: one letter. */
            if (strcmp(id, "123") == 0 && location[0] == 'A' + strip &&
                atoi(location + 1) == index + 1) {
                found = 1;
            }
        }
        CHECK(found, "patch 123 at its strip and place");
    }
    CHECK(q5chart_layout_find_patch(sheets[0], "401", NULL, NULL, NULL) == Q5CHART_ERROR_PARAMETER,
          "no patch 401");
    CHECK(q5chart_layout_find_patch(sheets[0], NULL, NULL, NULL, NULL) == Q5CHART_ERROR_PARAMETER,
          "a null id");

    /* Sheet 2 printed, laid on the table and placed from its own teaching patches. */
    if (PrintOnSimulatedTable(sheets[1], 60.0, 70.0, -1.0) == 0) {
        TeachingPoints(sheets[1], points);
        placement = q5chart_placement_from_points(context, sheets[1], points);
        ExpectSuccess(context, q5chart_error_code(context), __LINE__);
        if (placement != NULL) {
            q5chart_placement_to_table(placement, 50.0, 40.0, &x, &y);
            q5sim_chart_to_table(0, 50.0, 40.0, &expectedX, &expectedY);
            CHECK(fabs(x - expectedX) < 0.05 && fabs(y - expectedY) < 0.05,
                  "sheet 2 placed where it lies");
        }
        q5chart_placement_free(placement);
    } else {
        CHECK(0, "sheet 2 printed on the simulated table");
    }
    ExpectSuccess(context,
                  q5chart_layout_write_picture(context, sheets[1], File("large-2.png"), 50, 8,
                                               "sheet 2 of 3"),
                  __LINE__);
    for (k = 1; k <= count; ++k) {
        q5chart_layout_free(sheets[k - 1]);
    }
}

static Q5ChartPlacement* Teach(Q5ChartContext* context, Q5ChartDriver* driver,
                               const Q5ChartLayout* layout) {
    struct Teaching teaching;
    Q5ChartTeachCallbacks callbacks;
    Q5ChartPlacement* placement;
    double points[6];
    int i;
    memset(&teaching, 0, sizeof teaching);
    teaching.layout = layout;
    teaching.context = context;
    teaching.interruptAt = 1;
    callbacks.size = sizeof callbacks;
    callbacks.user = &teaching;
    callbacks.ask = Ask;
    callbacks.answered = Answered;
    callbacks.taught = Taught;
    CHECK(q5chart_teach(context, driver, layout, &callbacks) == NULL, "teaching interrupted");
    ExpectFailure(context, q5chart_error_code(context), Q5CHART_ERROR_INTERRUPTED, "", __LINE__);
    CHECK(teaching.taught == 1, "the first patch was taught before the interrupt");
    q5chart_clear_interrupt(context);

    teaching.interruptAt = -1;
    teaching.asked = teaching.taught = 0;
    placement = q5chart_teach(context, driver, layout, &callbacks);
    ExpectSuccess(context, q5chart_error_code(context), __LINE__);
    CHECK(teaching.asked == 3 && teaching.taught == 3, "three patches asked for and taught");
    TeachingPoints(layout, points);
    for (i = 0; i < 6; ++i) {
        CHECK(fabs(teaching.found[i] - points[i]) < 0.2, "taught where the patch lies");
    }
    /* Every patch taught a patch further on: the distances fit, but the code strip is not
       where the points put it. */
    teaching.slide = 10.0;
    CHECK(q5chart_teach(context, driver, layout, &callbacks) == NULL, "taught a patch off");
    ExpectFailure(context, q5chart_error_code(context), Q5CHART_ERROR_PLACEMENT,
                  "the sheet lies 10 mm from where it was taught: teach it again", __LINE__);
    teaching.slide = 0.0;
    callbacks.size = 0;
    CHECK(q5chart_teach(context, driver, layout, &callbacks) == NULL, "callbacks of no size");
    ExpectFailure(context, q5chart_error_code(context), Q5CHART_ERROR_PARAMETER, "size", __LINE__);
    return placement;
}

static void Read(Q5ChartContext* context, Q5ChartDriver* driver, const Q5ChartLayout* layout,
                 const Q5ChartPlacement* placement) {
    const char* out = File("host.ti3");
    const int strips = q5chart_layout_strips(layout);
    Q5ChartReadSettings settings;
    struct Reading reading;
    char* whole;
    char* resumed;
    remove(out);

    StartReading(&reading, context, &settings, Q5CHART_READ_WHOLE);
    ExpectSuccess(context, q5chart_read(context, driver, layout, placement, out, &settings),
                  __LINE__);
    CHECK(reading.scans == strips && reading.done == 1, "every strip scanned once");
    CHECK(reading.lastKept == strips && reading.keptCalls == strips + 1,
          "told of every strip kept");
    CHECK(Sets(out) == 60, "the measurement file holds every patch of the target");

    StartReading(&reading, context, &settings, Q5CHART_READ_WHOLE);
    ExpectFailure(context, q5chart_read(context, driver, layout, placement, out, &settings),
                  Q5CHART_ERROR_OUTPUT_COMPLETE, "host.ti3", __LINE__);
    CHECK(reading.scans == 0, "a complete file is not read over");
    StartReading(&reading, context, &settings, Q5CHART_READ_RESUME);
    ExpectSuccess(context, q5chart_read(context, driver, layout, placement, out, &settings),
                  __LINE__);
    CHECK(reading.scans == 0, "nothing left to resume");

    /* Interrupted from a callback once the first strip is kept, then resumed. */
    whole = ReadWhole(out);
    StartReading(&reading, context, &settings, Q5CHART_READ_WHOLE);
    settings.force = 1;
    reading.interruptAt = 1;
    ExpectFailure(context, q5chart_read(context, driver, layout, placement, out, &settings),
                  Q5CHART_ERROR_INTERRUPTED, "", __LINE__);
    CHECK(reading.scans == 1 && reading.lastKept == 1, "stopped after the first strip");
    CHECK(Sets(out) > 0 && Sets(out) < 60, "the file keeps the strip read");
    q5chart_clear_interrupt(context);
    StartReading(&reading, context, &settings, Q5CHART_READ_WHOLE);
    ExpectFailure(context, q5chart_read(context, driver, layout, placement, out, &settings),
                  Q5CHART_ERROR_OUTPUT_PARTIAL, "part of the chart", __LINE__);
    StartReading(&reading, context, &settings, Q5CHART_READ_RESUME);
    ExpectSuccess(context, q5chart_read(context, driver, layout, placement, out, &settings),
                  __LINE__);
    CHECK(reading.scans == strips - 1, "the resume reads the strips the file lacks");
    CHECK(Sets(out) == 60, "resumed to the whole chart");
    resumed = ReadWhole(out);
    CHECK(whole != NULL && resumed != NULL && strstr(resumed, "host.cgats") != NULL,
          "the layout's name is recorded");
    free(whole);
    free(resumed);

    /* A second read of the file while this one writes it is refused, naming the file. */
    StartReading(&reading, context, &settings, Q5CHART_READ_WHOLE);
    settings.force = 1;
    reading.driver = driver;
    reading.layout = layout;
    reading.placement = placement;
    reading.out = out;
    ExpectSuccess(context, q5chart_read(context, driver, layout, placement, out, &settings),
                  __LINE__);
    CHECK(reading.secondCode == Q5CHART_ERROR_BUSY, "the second read is refused");
    CHECK(strstr(reading.secondText, "another read is writing") != NULL &&
              strstr(reading.secondText, "host.ti3") != NULL,
          "the refusal names the file");
    CHECK(reading.scans == strips && Sets(out) == 60, "the first read went on to the end");

    /* The last strip again. */
    StartReading(&reading, context, &settings, Q5CHART_READ_FROM_STRIP);
    settings.firstStrip = strips - 1;
    ExpectSuccess(context, q5chart_read(context, driver, layout, placement, out, &settings),
                  __LINE__);
    CHECK(reading.scans == 1 && Sets(out) == 60, "one strip read again, the others kept");
    settings.firstStrip = strips;
    ExpectFailure(context, q5chart_read(context, driver, layout, placement, out, &settings),
                  Q5CHART_ERROR_SETTING, "no strip", __LINE__);

    /* The last and the first strip again; then refusals that leave the file as it is. */
    {
        int chosen[2];
        chosen[0] = strips - 1;
        chosen[1] = 0;
        StartReading(&reading, context, &settings, Q5CHART_READ_STRIPS);
        settings.strips = chosen;
        settings.stripCount = 2;
        ExpectSuccess(context, q5chart_read(context, driver, layout, placement, out, &settings),
                      __LINE__);
        CHECK(reading.scans == 2 && reading.scanned == (1UL | (1UL << (strips - 1))),
              "the two strips chosen, and only they, read again");
        CHECK(reading.lastKept == strips && Sets(out) == 60, "the others kept");
        chosen[1] = strips;
        StartReading(&reading, context, &settings, Q5CHART_READ_STRIPS);
        settings.strips = chosen;
        settings.stripCount = 2;
        ExpectFailure(context, q5chart_read(context, driver, layout, placement, out, &settings),
                      Q5CHART_ERROR_SETTING, "no strip", __LINE__);
        settings.strips = NULL;
        ExpectFailure(context, q5chart_read(context, driver, layout, placement, out, &settings),
                      Q5CHART_ERROR_PARAMETER, "stripCount", __LINE__);
        settings.stripCount = 0;
        ExpectFailure(context, q5chart_read(context, driver, layout, placement, out, &settings),
                      Q5CHART_ERROR_SETTING, "no strips", __LINE__);
        settings.strips = chosen;
        settings.stripCount = 1;
        ExpectFailure(context,
                      q5chart_read(context, driver, layout, placement, File("none.ti3"), &settings),
                      Q5CHART_ERROR_SETTING, "no measurement file", __LINE__);
        CHECK(reading.scans == 0 && Sets(out) == 60, "no refused read touched the table or file");
    }

    /* A motor fault in the middle of the read: the failed call, with the driver's texts. */
    {
        const char* function = NULL;
        const char* lastError = NULL;
        const char* extended = NULL;
        int code = 0;
        StartReading(&reading, context, &settings, Q5CHART_READ_WHOLE);
        settings.force = 1;
        settings.retries = 0;
        q5sim_firmware_force_error(0, "m", 5);
        ExpectFailure(context, q5chart_read(context, driver, layout, placement, out, &settings),
                      Q5CHART_ERROR_TABLE, "failed with code", __LINE__);
        CHECK(q5chart_error_call(context, &function, &code, &lastError, &extended) == Q5CHART_OK,
              "the failed call is told");
        CHECK(function != NULL && strncmp(function, "Q5_", 3) == 0 && code != 0 &&
                  lastError != NULL && lastError[0] != '\0' && extended != NULL,
              "with its name, code and the driver's text");
        CHECK(strstr(q5chart_error_text(context), function) != NULL, "the text names the call");
        StartReading(&reading, context, &settings, Q5CHART_READ_RESUME);
        ExpectSuccess(context, q5chart_read(context, driver, layout, placement, out, &settings),
                      __LINE__);
        CHECK(Sets(out) == 60, "resumed after the fault");
    }

    /* The sheet slid one patch along its strips after teaching: nothing of it is read. */
    q5sim_place_chart(0, 90.0 + 10.0 * cos(1.5 * 3.14159265358979 / 180.0),
                      80.0 + 10.0 * sin(1.5 * 3.14159265358979 / 180.0), 1.5, 1.0);
    StartReading(&reading, context, &settings, Q5CHART_READ_WHOLE);
    settings.force = 1;
    ExpectFailure(context, q5chart_read(context, driver, layout, placement, out, &settings),
                  Q5CHART_ERROR_PLACEMENT,
                  "the sheet lies 10 mm from where it was taught: teach it again", __LINE__);
    CHECK(reading.scans == 0 && Sets(out) == 60, "nothing of the slid sheet read or kept");
    q5sim_place_chart(0, 90.0, 80.0, 1.5, 1.0);

    /* Failures before the table moves. */
    StartReading(&reading, context, &settings, Q5CHART_READ_WHOLE);
    settings.force = 1;
    ExpectFailure(context,
                  q5chart_read(context, driver, layout, placement, File("host.cgats"), &settings),
                  Q5CHART_ERROR_OVERWRITE, "host.cgats", __LINE__);
    settings.mode = 7;
    ExpectFailure(context, q5chart_read(context, driver, layout, placement, out, &settings),
                  Q5CHART_ERROR_PARAMETER, "mode", __LINE__);
    settings.mode = Q5CHART_READ_WHOLE;
    settings.retries = -1;
    ExpectFailure(context, q5chart_read(context, driver, layout, placement, out, &settings),
                  Q5CHART_ERROR_SETTING, "retries", __LINE__);
    settings.retries = 2;
    settings.reference = File("missing-reference.cgats");
    ExpectFailure(context, q5chart_read(context, driver, layout, placement, out, &settings),
                  Q5CHART_ERROR_BAD_FILE, "missing-reference", __LINE__);
    ExpectFailure(context, q5chart_read(context, driver, layout, NULL, out, &settings),
                  Q5CHART_ERROR_PARAMETER, "placement", __LINE__);
    CHECK(reading.scans == 0 && Sets(out) == 60, "no refused read touched the table or file");
}

/* The host's own table of the driver's functions, from the build it links. */
static Q5ChartDriver* DriverFromFunctions(Q5ChartContext* context) {
    Q5ChartDriverFunctions functions;
    Q5ChartDriver* driver;
    memset(&functions, 0, sizeof functions);
    functions.size = sizeof functions;
    functions.Private = Q5_Private;
    functions.RegisterErrorHandler = Q5_RegisterErrorHandler;
    functions.RegisterDeviceMessageHandler = Q5_RegisterDeviceMessageHandler;
    functions.IsConnected = Q5_IsConnected;
    functions.KeyPressed = Q5_KeyPressed;
    functions.GetNumberOfAvailableSamples = Q5_GetNumberOfAvailableSamples;
    functions.Calibrate = Q5_Calibrate;
    functions.TriggerMeasurement = Q5_TriggerMeasurement;
    functions.TriggerCountedScan = Q5_TriggerCountedScan;
    functions.GetSpectrum = Q5_GetSpectrum;
    functions.GetTriStimulus = Q5_GetTriStimulus;
    functions.GetDensities = Q5_GetDensities;
    functions.GetDensity = Q5_GetDensity;
    functions.SetSubstrate = Q5_SetSubstrate;
    functions.SetOption = Q5_SetOption;
    functions.GetOption = Q5_GetOption;
    functions.IsTableConnected = Q5_IsTableConnected;
    functions.GetPosition = Q5_GetPosition;
    functions.SetPosition = Q5_SetPosition;
    functions.GoToHomePosition = Q5_GoToHomePosition;
    functions.Scan = NULL;
    functions.SynchronizeWhitebases = Q5_SynchronizeWhitebases;
    CHECK(q5chart_driver_from_functions(context, &functions) == NULL, "a table without Q5_Scan");
    ExpectFailure(context, q5chart_error_code(context), Q5CHART_ERROR_DRIVER, "Q5_Scan", __LINE__);
    functions.Scan = Q5_Scan;
    driver = q5chart_driver_from_functions(context, &functions);
    ExpectSuccess(context, q5chart_error_code(context), __LINE__);
    return driver;
}

int main(int argc, char** argv) {
    Q5ChartContext* context;
    Q5ChartLayout* layout;
    Q5ChartDriver* loaded;
    Q5ChartDriver* handed;
    Q5ChartPlacement* taught;
    if (argc != 3) {
        fprintf(stderr, "usage: chart_host FOLDER DRIVER\n");
        return 2;
    }
    folder = argv[1];
    Contexts();
    context = q5chart_context_new();
    WriteTarget(File("target.ti1"), 60);
    layout = Layouts(context, File("target.ti1"));
    CHECK(layout != NULL, "a layout to go on with");
    if (layout == NULL || PrintOnSimulatedTable(layout, 90.0, 80.0, 1.5) != 0) {
        fprintf(stderr, "the chart cannot be laid on the simulated table\n");
        return 1;
    }
    Placements(context, layout);

    CHECK(q5chart_driver_load(context, File("no-such-driver.so")) == NULL, "no driver there");
    ExpectFailure(context, q5chart_error_code(context), Q5CHART_ERROR_DRIVER, "no-such-driver",
                  __LINE__);
    loaded = q5chart_driver_load(context, argv[2]);
    ExpectSuccess(context, q5chart_error_code(context), __LINE__);
    handed = DriverFromFunctions(context);
    if (loaded != NULL && handed != NULL) {
        taught = Teach(context, loaded, layout);
        if (taught != NULL) {
            Read(context, handed, layout, taught);
        }
        q5chart_placement_free(taught);
    }
    q5chart_driver_free(handed);
    q5chart_driver_free(loaded);
    q5chart_layout_free(layout);
    Sheets(context);
    q5chart_context_free(context);
    if (failures > 0) {
        fprintf(stderr, "%d checks failed\n", failures);
        return 1;
    }
    printf("every check held\n");
    return 0;
}
