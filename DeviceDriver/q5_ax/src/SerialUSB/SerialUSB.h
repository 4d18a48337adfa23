// SPDX-License-Identifier: MIT
#pragma once
#include "SerialUSB/Usb.h"
#include "Utilities/Tools/SmartPointer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Varneth::DeviceDriver::Q5T::LowLevel {

/// The serial link to the table's controller over its USB-serial converter: the UART set-up
/// with the converter's vendor requests, bulk-out writes, and a read cache that turns the
/// converter's 64-byte packets (two status bytes each) into a plain byte stream.
class SerialUSB {
public:
    static constexpr uint32_t CacheSize = 0x20000;

    /// Creates the device object for the table's vendor and product id; the link is closed.
    SerialUSB();
    /// Over a given device object (tests script the converter with one).
    explicit SerialUSB(Utilities::Tools::SmartPointer<Usb> device);
    ~SerialUSB();
    SerialUSB(const SerialUSB&) = delete;
    SerialUSB& operator=(const SerialUSB&) = delete;

    /// Closes, then opens device n (0 = first found).
    void OpenDevice(uint16_t deviceNumber);
    void CloseDevice();
    bool IsOpen() const { return open_; }
    /// The five converter requests: reset, purge rx, purge tx, 57 600 baud, 8N1.
    void InitCom();
    /// Polls the converter (budget 10, quiet) and discards everything received.
    void ClearCache();
    void WriteString(const std::string& text);
    void WriteDataInternal(const uint8_t* data, int32_t length);
    /// Up to `count` bytes; fewer (possibly none) when the attempt budget, the time-out in
    /// 16 ms polls (at least 5), runs out. Bytes never get lost between calls.
    std::string Read(int32_t count, uint32_t timeoutMs);
    /// Refills the cache from one bulk-in transfer, decrementing `budget` per idle poll.
    void RefreshCache(int32_t& budget, bool quiet);
    /// The converter's serial number; empty when it has none.
    std::string SerialNumber();
    /// Throws CommunicationException "Connection to device not established" when closed.
    void ThrowIfNotOpen() const;
    /// Receives the serial-log setting; the library keeps no serial log.
    void WriteToSerialLogFile(const std::string& text);

private:
    Utilities::Tools::SmartPointer<Usb> device_;
    bool open_ = false;
    std::vector<uint8_t> cache_;
    uint32_t fill_ = 0;
    uint32_t position_ = 0;
};

} // namespace Varneth::DeviceDriver::Q5T::LowLevel
