// Interim: the simulated converter is not there yet, so no device can be opened.
#include "SerialUSB/Usb.h"

#include "Utilities/Exceptions/Guard.h"
#include "q5TableExceptions.h"

namespace Varneth::DeviceDriver::Q5T::LowLevel {

namespace {
class AbsentUsb : public Usb {
    [[noreturn]] static void Fail() {
        throw CommunicationException("Unable to open device",
                                     Q5_HERE("Varneth::DeviceDriver::Q5T::LowLevel::AbsentUsb"));
    }

public:
    void Scan(uint16_t&) override { Fail(); }
    void Open(uint16_t) override { Fail(); }
    void Close() override {}
    void DeviceIo(uint8_t, uint16_t, uint16_t, bool, uint8_t*, int16_t) override { Fail(); }
    void DeviceIoSpecial(uint32_t, uint8_t, uint16_t, uint16_t, bool, uint8_t*, int16_t) override {
        Fail();
    }
    void Read(uint32_t, uint8_t*, uint32_t&) override { Fail(); }
    void Write(uint32_t, const uint8_t*, uint32_t) override { Fail(); }
    int32_t Abort(int16_t) override { return 0; }
    void GetSerialNumber(char*, size_t) override { Fail(); }
};
} // namespace

Utilities::Tools::SmartPointer<Usb> Usb::Create(uint32_t, uint32_t) {
    return Utilities::Tools::SmartPointer<Usb>(new AbsentUsb);
}

} // namespace Varneth::DeviceDriver::Q5T::LowLevel
