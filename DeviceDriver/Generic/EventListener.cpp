// SPDX-License-Identifier: MIT
#include "DeviceDriver/Generic/EventListener.h"

namespace Varneth::DeviceDriver::Generic {

EventListener::~EventListener() = default;

} // namespace Varneth::DeviceDriver::Generic
