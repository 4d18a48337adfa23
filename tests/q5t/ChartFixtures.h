#pragma once
#include "ChartLayout.h"

// Two full strips of three patches and a last strip of two, one of them a spacer; the
// patches out of chart order, as the ordering leaves them. With `expected`, every target
// patch has an expected CIELAB colour.
Varneth::Tools::q5t::ChartLayout SmallLayout(bool expected = true);
