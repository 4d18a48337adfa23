// Stand-ins for members whose implementations are not in this build yet. Each fails with
// a TableException, so that whatever reaches them fails cleanly at the exported boundary.
// Delete this file (or the matching part of it) when the real implementations arrive.
#include "Position.h"
#include "SerialUSB/Usb.h"
#include "Utilities/Exceptions/Guard.h"
#include "Utilities/Tools/DateTime.h"
#include "Utilities/Tools/HexStringHelper.h"
#include "q5TableExceptions.h"

namespace {

[[noreturn]] void NotAvailable(const char* operation) {
    throw TableException("The table controller is not available in this build.",
                         Q5_HERE(operation));
}

} // namespace

namespace Varneth::DeviceDriver::Q5T {

Position::Position(double x, double y, int32_t unit, double factor)
    : x_(x), y_(y), unit_(unit), factor_(factor) {}

void Position::SetUnit(int32_t, double) {
    NotAvailable("Varneth::DeviceDriver::Q5T::Position::SetUnit");
}

double Position::Convert(double, int32_t, double) const {
    NotAvailable("Varneth::DeviceDriver::Q5T::Position::Convert");
}

void Position::ConvertTo(int32_t, double) {
    NotAvailable("Varneth::DeviceDriver::Q5T::Position::ConvertTo");
}

Position& Position::operator+=(const Position&) {
    NotAvailable("Varneth::DeviceDriver::Q5T::Position::operator+=");
}

// Weak: the simulated platform half brings the real one.
__attribute__((weak)) Utilities::Tools::SmartPointer<LowLevel::Usb>
LowLevel::Usb::Create(uint32_t, uint32_t) {
    NotAvailable("Varneth::DeviceDriver::Q5T::LowLevel::Usb::Create");
}

} // namespace Varneth::DeviceDriver::Q5T

namespace Varneth::Utilities::Tools {

DateTime::DateTime() : time_(0) {
    NotAvailable("Varneth::Utilities::Tools::DateTime::DateTime");
}

std::string HexStringHelper::ToHexString(uint32_t, uint32_t) {
    NotAvailable("Varneth::Utilities::Tools::HexStringHelper::ToHexString");
}
std::string HexStringHelper::ToHexString(int32_t, uint32_t) {
    NotAvailable("Varneth::Utilities::Tools::HexStringHelper::ToHexString");
}
std::string HexStringHelper::ToHexString(uint16_t, uint32_t) {
    NotAvailable("Varneth::Utilities::Tools::HexStringHelper::ToHexString");
}
std::string HexStringHelper::ToHexString(uint8_t, uint32_t) {
    NotAvailable("Varneth::Utilities::Tools::HexStringHelper::ToHexString");
}
std::string HexStringHelper::ToHexString(const ByteBlock&) {
    NotAvailable("Varneth::Utilities::Tools::HexStringHelper::ToHexString");
}
uint32_t HexStringHelper::LongFromHexString(const std::string&) {
    NotAvailable("Varneth::Utilities::Tools::HexStringHelper::LongFromHexString");
}
int32_t HexStringHelper::SignedLongFromHexString(const std::string&) {
    NotAvailable("Varneth::Utilities::Tools::HexStringHelper::SignedLongFromHexString");
}
uint16_t HexStringHelper::ShortFromHexString(const std::string&) {
    NotAvailable("Varneth::Utilities::Tools::HexStringHelper::ShortFromHexString");
}
int16_t HexStringHelper::SignedShortFromHexString(const std::string&) {
    NotAvailable("Varneth::Utilities::Tools::HexStringHelper::SignedShortFromHexString");
}
uint8_t HexStringHelper::CharFromHexString(const std::string&) {
    NotAvailable("Varneth::Utilities::Tools::HexStringHelper::CharFromHexString");
}
HexStringHelper::ByteBlock HexStringHelper::ByteBlockFromHexString(const std::string&) {
    NotAvailable("Varneth::Utilities::Tools::HexStringHelper::ByteBlockFromHexString");
}

} // namespace Varneth::Utilities::Tools
