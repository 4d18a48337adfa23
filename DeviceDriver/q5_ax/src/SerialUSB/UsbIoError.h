// SPDX-License-Identifier: MIT
#pragma once
// Failure reporting and descriptor decoding shared by the implementations of Usb.
#include <cstddef>
#include <cstdint>
#include <string>

namespace Varneth::DeviceDriver::Q5T::LowLevel {

/// Throws the CommunicationException of a failed USB operation: "Error in UsbIo function: ",
/// the label in double quotes, " Error: " and the stack's description of the status (cut
/// to 1023 characters). Labels name the step ("ReadSync", "SetConfiguration", ...);
/// `operation` is the qualified name of the reporting function in the failure's location.
[[noreturn]] void
ThrowUsbIoError(const std::string& label, const std::string& description,
                const char* operation = "Varneth::DeviceDriver::Q5T::LowLevel::ThrowIfUsbIoError");

/// The 8-bit text of a USB string descriptor of `length` bytes: its UTF-16 characters from
/// offset 2 up to the first zero character or the descriptor's end; characters beyond
/// 8 bits become '?' (the converter's serial numbers are plain ASCII).
std::string StringDescriptorText(const uint8_t* descriptor, size_t length);

/// Copies `text` into `buffer` of `size` bytes, cut to fit, always NUL-terminated.
void CopyText(const std::string& text, char* buffer, size_t size);

} // namespace Varneth::DeviceDriver::Q5T::LowLevel
