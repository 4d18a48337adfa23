/* SPDX-License-Identifier: MIT */
/*
 * q5chart: the chart workflow on the scanning table. A target (the patches a target generator
 * asks to print, a CGATS file such as a .ti1) is laid out in strips on a printable chart; the
 * printed sheet's place on the table is taught from three of its patches; the chart is read
 * strip by strip into a measurement file of the form profilers read (CTI3: device values,
 * XYZ and CIELAB under D50, spectra 380 to 730 nm). The library reaches the table only
 * through the 22 functions of the q5table driver (q5table.h), of a driver it loads by path or
 * of one the host loaded itself. The interface is described in docs/chart-library.md, the
 * file formats in docs/reading-charts.md.
 *
 * Handles. Every object is an opaque handle, made by a function of this header and freed by
 * its q5chart_..._free, which takes null too. Free each handle once and use it no more
 * afterwards; free layouts and placements only after every call that was given them has
 * returned, and a driver only after the reads and teachings through it. A layout or placement
 * never changes once made.
 *
 * Failures. Each declaration below says what it returns on failure. The reason is the last
 * error of the context the call was given: q5chart_error_code (a Q5ChartErrorCode) and
 * q5chart_error_text (a sentence naming the file, patch or strip). Every call that takes a
 * context replaces its last error, success included (code 0, text ""). A call without a
 * context (null) fails and tells no more. Files are only ever written whole: each goes into
 * a new file beside it, which is synced and renamed over it, so that a read that stops
 * (a failure, an interrupt, the process killed) leaves the measurement file with every strip
 * read until then, and a later read resumes it (Q5CHART_READ_RESUME). No C++ exception ever
 * leaves a function, and the library installs no signal handler.
 *
 * Threads. A context, and the calls given it, belong to one thread at a time. Contexts may be
 * used on several threads at once; reads and teachings through one driver then take turns
 * in the driver, which serialises its calls. q5chart_interrupt is the exception: it may be
 * called from any thread, or from a signal handler, while another thread works with the
 * context. Callbacks run on the thread of the call that was given them, between calls of the
 * driver; they may call q5chart_interrupt, and no other function of this header on the same
 * context. Layouts and placements may be read by several threads at once.
 *
 * Texts are the system's narrow strings (paths as the operating system takes them); a text
 * a function returns stays valid until the next call with the same context, or for as long
 * as the handle it describes. Lengths are in millimetres, colours CIELAB under D50 with the
 * 2 degree observer. The header is C89.
 */
#ifndef Q5CHART_H
#define Q5CHART_H

#include "q5table.h"

#include <stddef.h>

#if defined(_WIN32)
#define Q5CHART_CALL __cdecl
#if defined(Q5CHART_BUILDING)
#define Q5CHART_API __declspec(dllexport)
#else
#define Q5CHART_API __declspec(dllimport)
#endif
#else
#define Q5CHART_CALL
#if defined(Q5CHART_BUILDING)
#define Q5CHART_API __attribute__((visibility("default")))
#else
#define Q5CHART_API
#endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

/** What failed: q5chart_error_code's values. Functions that return an int return one of
 *  these too (Q5CHART_OK on success). */
enum Q5ChartErrorCode {
    Q5CHART_OK = 0,
    Q5CHART_ERROR_PARAMETER = 1,    /* a null or unusable argument; a settings size unknown */
    Q5CHART_ERROR_SETTING = 2,      /* a setting out of its range (paper, patch size, dpi) */
    Q5CHART_ERROR_DOES_NOT_FIT = 3, /* the target's patches do not fit the paper */
    Q5CHART_ERROR_BAD_FILE = 4,     /* a file that cannot be read or used */
    Q5CHART_ERROR_GEOMETRY = 5,     /* a layout whose geometry does not hold together */
    Q5CHART_ERROR_CANNOT_WRITE = 6, /* a file or its folder cannot be written */
    Q5CHART_ERROR_DRIVER = 7,       /* the driver cannot be loaded or lacks a function */
    Q5CHART_ERROR_TABLE = 8,        /* a call of the driver failed: q5chart_error_call */
    Q5CHART_ERROR_PLACEMENT = 9,    /* taught points that do not fit the layout, mirrored,
                                       or a strip out of the table's reach */
    Q5CHART_ERROR_READING = 10,     /* the instrument does not find the patches where they lie */
    Q5CHART_ERROR_INTERRUPTED = 11, /* q5chart_interrupt, or a callback that said stop */
    Q5CHART_ERROR_OUTPUT_COMPLETE = 12,  /* the measurement file holds the whole chart already */
    Q5CHART_ERROR_OUTPUT_PARTIAL = 13,   /* it holds a part of the chart, and no resume asked */
    Q5CHART_ERROR_OUTPUT_UNUSABLE = 14,  /* it is there but cannot be resumed from */
    Q5CHART_ERROR_OTHER_INSTRUMENT = 15, /* it was read with another instrument or table */
    Q5CHART_ERROR_BUSY = 16,             /* another read writes the same measurement file */
    Q5CHART_ERROR_OVERWRITE = 17,        /* a file to write is one of the files read */
    Q5CHART_ERROR_INTERNAL = 18          /* out of memory, or what should not happen */
};

typedef struct Q5ChartContext Q5ChartContext;
typedef struct Q5ChartLayout Q5ChartLayout;
typedef struct Q5ChartPlacement Q5ChartPlacement;
typedef struct Q5ChartDriver Q5ChartDriver;

/** The library's version, "1.1.0"; never null. */
Q5CHART_API const char* Q5CHART_CALL q5chart_version(void);

/* ---- Contexts: the last error, and the interrupt request ---------------------------- */

/** A new context; null only when out of memory. */
Q5CHART_API Q5ChartContext* Q5CHART_CALL q5chart_context_new(void);
Q5CHART_API void Q5CHART_CALL q5chart_context_free(Q5ChartContext* context);
/** The last error's code; Q5CHART_ERROR_PARAMETER for a null context. */
Q5CHART_API int Q5CHART_CALL q5chart_error_code(const Q5ChartContext* context);
/** The last error's text; "" after a success and for a null context, never null. */
Q5CHART_API const char* Q5CHART_CALL q5chart_error_text(const Q5ChartContext* context);
/** For Q5CHART_ERROR_TABLE: the failed call ("Q5_Scan", "Q5_GetOption(\"Q5TSerialNumber\")"),
 *  its code (-1 for a call that returns none) and the driver's "LastError" and
 *  "ExtendedErrorInformation" texts for it. Returns Q5CHART_OK, or Q5CHART_ERROR_PARAMETER
 *  when the last error was no failed call (the outputs are left alone). Any output may be
 *  null. */
Q5CHART_API int Q5CHART_CALL q5chart_error_call(const Q5ChartContext* context,
                                                const char** function, int* code,
                                                const char** lastError, const char** extended);
/** Asks the work running with `context` to stop: a read stops after the running scan, the
 *  measurement file keeping every strip read; a teaching stops while it waits. The call
 *  running then fails with Q5CHART_ERROR_INTERRUPTED. The request stays until
 *  q5chart_clear_interrupt, so that a request made between two calls stops the next. Safe
 *  from any thread and from a signal handler; null is ignored. */
Q5CHART_API void Q5CHART_CALL q5chart_interrupt(Q5ChartContext* context);
Q5CHART_API void Q5CHART_CALL q5chart_clear_interrupt(Q5ChartContext* context);

/* ---- Layouts ------------------------------------------------------------------------ */

/** How a target is laid out. q5chart_layout_settings_default fills in the defaults. */
typedef struct Q5ChartLayoutSettings {
    size_t size;              /* sizeof(Q5ChartLayoutSettings) */
    const char* paper;        /* "A5", "A4", "A3", "A2", "letter", "legal", "tabloid" in
                                 any case (the long side along the strips) or "WxH" in
                                 mm; default "A4" */
    double patchWidth;        /* along a strip, 3 to 100 mm; default 10 */
    double patchHeight;       /* across the strips, 3 to 100 mm; default 10 */
    double minimumDifference; /* CIEDE2000 that neighbours should differ by, 0 to 100; 15 */
} Q5ChartLayoutSettings;

Q5CHART_API void Q5CHART_CALL q5chart_layout_settings_default(Q5ChartLayoutSettings* settings);
/** Lays the patches of the target file `target` out: in an order in which neighbouring
 *  patches differ clearly (from the target's expected values, else from a generic profile),
 *  with spacer patches where no order gets there, in strips as long as the paper allows.
 *  `settings` null: the defaults. Null on failure. */
Q5CHART_API Q5ChartLayout* Q5CHART_CALL q5chart_layout_make(Q5ChartContext* context,
                                                            const char* target,
                                                            const Q5ChartLayoutSettings* settings);
/** A layout file of one sheet (q5chart_layout_write, q5t layout); one of several sheets is
 *  refused (Q5CHART_ERROR_BAD_FILE): q5chart_layout_read_sheets reads it. Null on failure. */
Q5CHART_API Q5ChartLayout* Q5CHART_CALL q5chart_layout_read(Q5ChartContext* context,
                                                            const char* path);
/** Writes the layout file; of a chart over several sheets, the one file of every sheet.
 *  Q5CHART_OK or the error's code. */
Q5CHART_API int Q5CHART_CALL q5chart_layout_write(Q5ChartContext* context,
                                                  const Q5ChartLayout* layout, const char* path);
/** The printable picture of the chart: the paper at `dpi` (50 to 2400), `depth` bits per
 *  channel (8 or 16), the device values untouched, the corner marks, strip letters and
 *  `label` (null for none) above the first strip. A PNG file for RGB and grey charts and for
 *  CMY ones (as their RGB complement), a TIFF file (CMYK) for CMYK charts:
 *  q5chart_layout_picture_extension. Print it at 100 %, without
 *  colour management. Q5CHART_OK or the error's code. */
Q5CHART_API int Q5CHART_CALL q5chart_layout_write_picture(Q5ChartContext* context,
                                                          const Q5ChartLayout* layout,
                                                          const char* path, double dpi, int depth,
                                                          const char* label);
/** ".png" or ".tif"; "" for null. */
Q5CHART_API const char* Q5CHART_CALL q5chart_layout_picture_extension(const Q5ChartLayout* layout);
/** The number of strips; -1 for null. */
Q5CHART_API int Q5CHART_CALL q5chart_layout_strips(const Q5ChartLayout* layout);
/** The patches of strip `strip` (from 0), spacers included; -1 for null or no such strip. */
Q5CHART_API int Q5CHART_CALL q5chart_layout_strip_patches(const Q5ChartLayout* layout, int strip);
/** The target's patches and the spacers among the printed ones; -1 for null. */
Q5CHART_API int Q5CHART_CALL q5chart_layout_target_patches(const Q5ChartLayout* layout);
Q5CHART_API int Q5CHART_CALL q5chart_layout_spacers(const Q5ChartLayout* layout);
/** The `index`th (0 to 2) of the three patches that fix where the chart lies: the first and
 *  last patch of the first strip and the first of the last strip (one patch may be taught
 *  twice on a chart of one strip). Its location ("A1", valid as long as the layout) and its
 *  centre on the chart; any output may be null. Q5CHART_OK, or Q5CHART_ERROR_PARAMETER. */
Q5CHART_API int Q5CHART_CALL q5chart_layout_teaching_patch(const Q5ChartLayout* layout, int index,
                                                           const char** location, double* x,
                                                           double* y);
/** The sheet: the paper's width (along the strips) and height, the patches' width and height
 *  (mm), and the device space as the target named it (COLOR_REP: "RGB", "CMYK", ...; valid as
 *  long as the layout). Any output may be null. Q5CHART_OK, or Q5CHART_ERROR_PARAMETER. */
Q5CHART_API int Q5CHART_CALL q5chart_layout_sheet(const Q5ChartLayout* layout, double* paperWidth,
                                                  double* paperHeight, double* patchWidth,
                                                  double* patchHeight, const char** colorRep);
/** The number of printed patches (the target's and the spacers); -1 for null. */
Q5CHART_API int Q5CHART_CALL q5chart_layout_patches(const Q5ChartLayout* layout);
/** The `index`th printed patch (from 0: the target's in its order, then the spacers): its
 *  SAMPLE_ID and location ("C12"; both valid as long as the layout), its centre on the chart,
 *  its device values 0 to 100 (`values` takes 4, the channels after the space's are 0) and
 *  whether it is a spacer. Any output may be null. Q5CHART_OK, or Q5CHART_ERROR_PARAMETER. */
Q5CHART_API int Q5CHART_CALL q5chart_layout_patch(const Q5ChartLayout* layout, int index,
                                                  const char** id, const char** location, double* x,
                                                  double* y, double values[4], int* spacer);
/** The `index`th (0 to 2) corner mark: its centre on the chart, and the length and thickness
 *  of its cross (mm; 0 for a chart without marks). Any output may be null. Q5CHART_OK, or
 *  Q5CHART_ERROR_PARAMETER. */
Q5CHART_API int Q5CHART_CALL q5chart_layout_mark(const Q5ChartLayout* layout, int index, double* x,
                                                 double* y, double* size, double* line);
/** The patches of the sheet's code strip, printed below the last strip with the chart and
 *  never measured: it tells the table which sheet of which chart lies on it (0 for a layout
 *  made before code strips, which has none). */
Q5CHART_API int Q5CHART_CALL q5chart_layout_code_patches(const Q5ChartLayout* layout);
/** The `index`th code patch (from 0, along the code strip): its centre on the chart and its
 *  device values 0 to 100 (`values` takes 4, the channels after the space's are 0). Any
 *  output may be null. Q5CHART_OK, or Q5CHART_ERROR_PARAMETER. */
Q5CHART_API int Q5CHART_CALL q5chart_layout_code_patch(const Q5ChartLayout* layout, int index,
                                                       double* x, double* y, double values[4]);
Q5CHART_API void Q5CHART_CALL q5chart_layout_free(Q5ChartLayout* layout);

/* ---- Charts over several sheets ------------------------------------------------------ */
/* A target too large for one sheet of its paper is laid over several, each read on its own
 * (its strips named from A): a layout handle is always one sheet of its chart, the only one
 * of a chart on one sheet, and every function above that takes a layout (teaching,
 * placements, reading, the picture) works on that sheet. The handles of one chart's sheets
 * share the chart; each is freed by q5chart_layout_free, in any order. */

/** Lays the target out as q5chart_layout_make does, over as few sheets of the paper as hold
 *  it and at most `sheets` (0: as many as it takes; 1: one sheet, as q5chart_layout_make),
 *  its patches dealt out evenly. The handle of sheet 1; null on failure
 *  (Q5CHART_ERROR_DOES_NOT_FIT when the sheets allowed cannot hold it). */
Q5CHART_API Q5ChartLayout* Q5CHART_CALL q5chart_layout_make_sheets(
    Q5ChartContext* context, const char* target, const Q5ChartLayoutSettings* settings, int sheets);
/** A layout file of one sheet or several (q5chart_layout_read refuses one of several): the
 *  handle of sheet 1. Null on failure. */
Q5CHART_API Q5ChartLayout* Q5CHART_CALL q5chart_layout_read_sheets(Q5ChartContext* context,
                                                                   const char* path);
/** The sheets of the layout's chart (1 for a chart on one sheet); -1 for null. */
Q5CHART_API int Q5CHART_CALL q5chart_layout_sheet_count(const Q5ChartLayout* layout);
/** Which of them the layout is, from 1; -1 for null. */
Q5CHART_API int Q5CHART_CALL q5chart_layout_sheet_number(const Q5ChartLayout* layout);
/** A new handle of sheet `sheet` (1 to q5chart_layout_sheet_count) of the layout's chart,
 *  for teaching, placing and reading that sheet; free it with q5chart_layout_free. Null on
 *  failure (Q5CHART_ERROR_PARAMETER for no such sheet). */
Q5CHART_API Q5ChartLayout* Q5CHART_CALL q5chart_layout_for_sheet(Q5ChartContext* context,
                                                                 const Q5ChartLayout* layout,
                                                                 int sheet);
/** Where the patch with the SAMPLE_ID `id` (the target's or a spacer's) lies in the layout's
 *  chart: its sheet (from 1), strip and place in the strip (both from 0). Any output may be
 *  null. Q5CHART_OK, or Q5CHART_ERROR_PARAMETER for null or no such patch. */
Q5CHART_API int Q5CHART_CALL q5chart_layout_find_patch(const Q5ChartLayout* layout, const char* id,
                                                       int* sheet, int* strip, int* index);
/** The target's patches over every sheet of the chart; -1 for null. */
Q5CHART_API int Q5CHART_CALL q5chart_layout_chart_patches(const Q5ChartLayout* layout);
/** The `index`th patch of the target (from 0, in the target's order) over every sheet: its
 *  SAMPLE_ID (valid as long as the layout) and its sheet (from 1). Any output may be null.
 *  Q5CHART_OK, or Q5CHART_ERROR_PARAMETER. */
Q5CHART_API int Q5CHART_CALL q5chart_layout_chart_patch(const Q5ChartLayout* layout, int index,
                                                        const char** id, int* sheet);

/* ---- Placements: where the printed sheet lies on the table -------------------------- */

/** The placement from the table positions (mm) of the layout's three teaching patches, in
 *  their order: points[0], points[1] the first one's x and y, and so on. Points whose
 *  distances do not fit the layout (a wrong patch taught) or that lie mirrored are refused
 *  (Q5CHART_ERROR_PLACEMENT), naming the patches. Null on failure. */
Q5CHART_API Q5ChartPlacement* Q5CHART_CALL q5chart_placement_from_points(
    Q5ChartContext* context, const Q5ChartLayout* layout, const double points[6]);
/** A placement file (q5chart_placement_write, q5t teach) of `layout`. Null on failure. */
Q5CHART_API Q5ChartPlacement* Q5CHART_CALL q5chart_placement_read(Q5ChartContext* context,
                                                                  const char* path,
                                                                  const Q5ChartLayout* layout);
/** Writes the placement file; `layoutName` (null for none) is recorded for the reader's
 *  information. Q5CHART_OK or the error's code. */
Q5CHART_API int Q5CHART_CALL q5chart_placement_write(Q5ChartContext* context,
                                                     const Q5ChartPlacement* placement,
                                                     const Q5ChartLayout* layout, const char* path,
                                                     const char* layoutName);
/** Where the chart's origin (the paper's top-left corner) lies on the table, the strips'
 *  direction (degrees from the table's x axis towards its y axis) and the scale along and
 *  across the strips. Any output may be null. Q5CHART_OK, or Q5CHART_ERROR_PARAMETER. */
Q5CHART_API int Q5CHART_CALL q5chart_placement_describe(const Q5ChartPlacement* placement,
                                                        double* originX, double* originY,
                                                        double* degrees, double* scaleAlong,
                                                        double* scaleAcross);
/** Where a point of the chart lies on the table. Q5CHART_OK, or Q5CHART_ERROR_PARAMETER. */
Q5CHART_API int Q5CHART_CALL q5chart_placement_to_table(const Q5ChartPlacement* placement,
                                                        double chartX, double chartY, double* x,
                                                        double* y);
Q5CHART_API void Q5CHART_CALL q5chart_placement_free(Q5ChartPlacement* placement);

/* ---- The driver ---------------------------------------------------------------------- */

/** The driver's 22 functions, as a host that loaded the driver itself hands them over. */
typedef struct Q5ChartDriverFunctions {
    size_t size; /* sizeof(Q5ChartDriverFunctions) */
    int(Q5_CALL* Private)(int command, void* data);
    Q5ErrorHandler(Q5_CALL* RegisterErrorHandler)(Q5ErrorHandler handler);
    Q5DeviceMessageHandler(Q5_CALL* RegisterDeviceMessageHandler)(Q5DeviceMessageHandler handler);
    int(Q5_CALL* IsConnected)(void);
    int(Q5_CALL* KeyPressed)(void);
    int(Q5_CALL* GetNumberOfAvailableSamples)(void);
    int(Q5_CALL* Calibrate)(void);
    int(Q5_CALL* TriggerMeasurement)(void);
    int(Q5_CALL* TriggerCountedScan)(int count);
    int(Q5_CALL* GetSpectrum)(float* spectrum, int index);
    int(Q5_CALL* GetTriStimulus)(float* tristimulus, int index);
    int(Q5_CALL* GetDensities)(float* densities, int* selected, int index);
    int(Q5_CALL* GetDensity)(float* density, int index);
    int(Q5_CALL* SetSubstrate)(float* substrate);
    int(Q5_CALL* SetOption)(const char* key, const char* value);
    const char*(Q5_CALL* GetOption)(const char* key);
    int(Q5_CALL* IsTableConnected)(void);
    int(Q5_CALL* GetPosition)(float* x, float* y);
    int(Q5_CALL* SetPosition)(float x, float y);
    int(Q5_CALL* GoToHomePosition)(void);
    int(Q5_CALL* Scan)(float startX, float startY, float endX, float endY);
    int(Q5_CALL* SynchronizeWhitebases)(float* whiteBase);
} Q5ChartDriverFunctions;

/** Loads the driver library `path` (libq5table.so.1, q5table.dll, the simulated-table build)
 *  and resolves its 22 functions. The libraries it depends on and the instrument SDK it
 *  loads are looked for in its own folder first. Null on failure (Q5CHART_ERROR_DRIVER). */
Q5CHART_API Q5ChartDriver* Q5CHART_CALL q5chart_driver_load(Q5ChartContext* context,
                                                            const char* path);
/** A driver the host loaded itself: the functions are copied (none may be null). Null on
 *  failure. */
Q5CHART_API Q5ChartDriver* Q5CHART_CALL
q5chart_driver_from_functions(Q5ChartContext* context, const Q5ChartDriverFunctions* functions);
/** Unloads a driver that q5chart_driver_load loaded (its teardown closes the table). */
Q5CHART_API void Q5CHART_CALL q5chart_driver_free(Q5ChartDriver* driver);

/* ---- Teaching ------------------------------------------------------------------------ */

/** The host's side of teaching. `ask` shows that the head is to be brought over the patch
 *  `location` (the `index`th teaching patch), described by `where`. `answered` waits up to
 *  `milliseconds` for the user to say the head is there: 1 when they did, 0 to go on waiting
 *  (the library then looks at the instrument's button, whose press answers too), -1 to stop
 *  (Q5CHART_ERROR_INTERRUPTED); null waits for the button alone, a tenth of a second at a
 *  time. `taught` (may be null) hears where the head was found. */
typedef struct Q5ChartTeachCallbacks {
    size_t size; /* sizeof(Q5ChartTeachCallbacks) */
    void* user;  /* handed to every callback */
    void(Q5CHART_CALL* ask)(void* user, int index, const char* location, const char* where);
    int(Q5CHART_CALL* answered)(void* user, int milliseconds);
    void(Q5CHART_CALL* taught)(void* user, int index, const char* location, double x, double y);
} Q5ChartTeachCallbacks;

/** Teaches where the printed sheet of `layout` lies: releases the hold so that the head moves
 *  by hand, asks for the three teaching patches in turn and takes the head's position at
 *  each answer. `callbacks` may be null only for a table whose button alone answers. Null on
 *  failure. */
Q5CHART_API Q5ChartPlacement* Q5CHART_CALL q5chart_teach(Q5ChartContext* context,
                                                         Q5ChartDriver* driver,
                                                         const Q5ChartLayout* layout,
                                                         const Q5ChartTeachCallbacks* callbacks);

/* ---- Reading ------------------------------------------------------------------------- */

/** Which strips a read reads. */
enum Q5ChartReadMode {
    /* Every strip. A measurement file that is there is refused (OUTPUT_COMPLETE or
       OUTPUT_PARTIAL) unless `force`, which reads the chart over it. */
    Q5CHART_READ_WHOLE = 0,
    /* The strips the measurement file lacks (every strip when there is none). A file read
       with another instrument or on another table is refused (OTHER_INSTRUMENT) unless
       `force`, and the file then names the instrument and table of each strip. */
    Q5CHART_READ_RESUME = 1,
    /* Strip `firstStrip` and every strip after it, keeping the strips before it that the
       measurement file holds (`force`: none of them). */
    Q5CHART_READ_FROM_STRIP = 2,
    /* The `stripCount` strips `strips` (from 0) again, replacing them in the measurement
       file, which keeps every other strip it holds; a file read with another instrument or
       table is refused as for Q5CHART_READ_RESUME. Refused (SETTING) without a measurement
       file and for a strip the chart does not have. The file changes when the first of them
       has been read; a read that stops then leaves it without those not read again yet
       (Q5CHART_READ_RESUME reads them). */
    Q5CHART_READ_STRIPS = 3
};

/** What the progress callback hears, in a read's order. */
enum Q5ChartProgressKind {
    Q5CHART_PROGRESS_NOTHING_TO_RESUME = 0, /* a resume without a measurement file: all read */
    Q5CHART_PROGRESS_CALIBRATING = 1,       /* attempt 1 or 2: again, after a failed dirt check */
    Q5CHART_PROGRESS_CALIBRATED = 2,
    Q5CHART_PROGRESS_READING = 3,      /* scanning `strip`, the `number`th of `of`; with
                                          `attempt` retries + 1: without the recognition, to
                                          cut it by the layout's geometry */
    Q5CHART_PROGRESS_STRIP_FAILED = 4, /* the scan did not fit; text: why, and what comes next */
    Q5CHART_PROGRESS_WARNING = 5,      /* the strip is kept, but the strip check finds it suspect */
    Q5CHART_PROGRESS_DONE = 6
};

typedef struct Q5ChartProgress {
    int kind;   /* a Q5ChartProgressKind */
    int strip;  /* from 0; -1 where none */
    int number; /* from 1 */
    int of;
    int attempt;      /* 0 for a strip's first scan (calibration), 1 for its second, ... */
    const char* text; /* a sentence for the user ("reading strip B (2 of 5)") */
} Q5ChartProgress;

/** How a chart is read. q5chart_read_settings_default fills in the defaults. */
typedef struct Q5ChartReadSettings {
    size_t size;            /* sizeof(Q5ChartReadSettings) */
    int mode;               /* a Q5ChartReadMode; default Q5CHART_READ_WHOLE */
    int firstStrip;         /* for Q5CHART_READ_FROM_STRIP, from 0 */
    int force;              /* see Q5ChartReadMode; default 0 */
    int calibrate;          /* calibrate on the white tile first (up to three times while the
                               dirt check fails); default 1 */
    int retries;            /* read a strip again this often when it fails (0 to 100); default 2 */
    int strict;             /* a strip the strip check finds suspect fails instead of a warning */
    double checkLimit;      /* a strip's mean dE00 from its expected colours above which it is
                               suspect; default 25 */
    const char* reference;  /* expected colours (SAMPLE_ID and LAB_* or XYZ_*) instead of the
                               layout's; null for the layout's */
    const char* layoutName; /* recorded in the measurement file; null for none */
    void* user;             /* handed to the callbacks */
    /* Progress of the read (may be null). */
    void(Q5CHART_CALL* progress)(void* user, const Q5ChartProgress* event);
    /* The measurement file holds `kept` of the chart's `strips` strips, `strip` (from 0) the
       last one written; once before the first scan with `strip` -1 (what a resumed file held),
       then after every strip. May be null. */
    void(Q5CHART_CALL* stripKept)(void* user, int strip, int kept, int strips);
    /* For Q5CHART_READ_STRIPS: the strips to read again (from 0) and how many; default none. */
    const int* strips;
    int stripCount;
} Q5ChartReadSettings;

Q5CHART_API void Q5CHART_CALL q5chart_read_settings_default(Q5ChartReadSettings* settings);
/** Reads the chart of `layout`, lying on the table as `placement` says, into the measurement
 *  file `out`, strip by strip: the foil holds the sheet, each strip is one scan, and after
 *  every strip the file holds every strip read so far. A strip whose patches the instrument
 *  does not find as the layout has them is read again `retries` times, then once without the
 *  instrument's recognition, cut by the layout's geometry (the file then names the strip in
 *  STRIPS_BY_GEOMETRY), before the read stops (Q5CHART_ERROR_READING). A calibration whose
 *  dirt check fails is tried again twice; after the third failure the read stops
 *  (Q5CHART_ERROR_TABLE) with a text that says what the failure means. Another read writing
 *  `out` at the same time is refused (Q5CHART_ERROR_BUSY). `settings` null: the defaults.
 *  Q5CHART_OK or the error's code; the file keeps what was read in every case. A layout that
 *  is a sheet of a chart over several reads that sheet into the one measurement file of the
 *  chart, which keeps what it holds of the other sheets (in the target's order, the strips
 *  named with their sheet, "2/C"); the modes then speak of this sheet: a whole read refuses
 *  only a file holding some of it. */
Q5CHART_API int Q5CHART_CALL q5chart_read(Q5ChartContext* context, Q5ChartDriver* driver,
                                          const Q5ChartLayout* layout,
                                          const Q5ChartPlacement* placement, const char* out,
                                          const Q5ChartReadSettings* settings);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* Q5CHART_H */
