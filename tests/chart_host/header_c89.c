/* SPDX-License-Identifier: MIT */
/* q5chart.h compiles as C89 on its own: a host in the oldest C takes it. */
#include "q5chart.h"

int q5chart_header_is_c89(void) {
    Q5ChartReadSettings settings;
    q5chart_read_settings_default(&settings);
    return settings.mode == Q5CHART_READ_WHOLE;
}
