// SPDX-License-Identifier: MIT
#pragma once
// The C API of the simulated world, for tests, tools and host developers: scenarios (which
// instrument sits in which head, the chart, placement, dirt) and faults (stray bytes, lost
// answers, corrupted checksums, busy, unplug, firmware error codes, flash write failures).
#include "q5sim_chart.h"
#include "q5sim_converter.h"
#include "q5sim_firmware.h"
#include "q5sim_instruments.h"
#include "q5sim_world.h"
