// SPDX-License-Identifier: MIT
#include "SerialUSB/UsbIoError.h"

#include "Utilities/Exceptions/Guard.h"
#include "q5TableExceptions.h"

#include <algorithm>
#include <cstring>

namespace Varneth::DeviceDriver::Q5T::LowLevel {

void ThrowUsbIoError(const std::string& label, const std::string& description,
                     const char* operation) {
    throw CommunicationException(
        "Error in UsbIo function: \"" + label + "\" Error: " + description.substr(0, 1023),
        // The reporting function's own name, which the
        // stack's half chooses (its Win32 one has another).
        Utilities::Exceptions::Site{operation, __FILE__, __LINE__}.Location());
}

std::string StringDescriptorText(const uint8_t* descriptor, size_t length) {
    std::string text;
    // bLength may claim less than was received; never read past either.
    if (length >= 1)
        length = std::min<size_t>(length, descriptor[0]);
    for (size_t at = 2; at + 1 < length; at += 2) {
        const uint16_t c = uint16_t(descriptor[at] | (descriptor[at + 1] << 8));
        if (c == 0)
            break;
        text.push_back(c <= 0xFF ? static_cast<char>(c) : '?');
    }
    return text;
}

void CopyText(const std::string& text, char* buffer, size_t size) {
    if (size == 0)
        return;
    const size_t n = std::min(size - 1, text.size());
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

} // namespace Varneth::DeviceDriver::Q5T::LowLevel
