// SPDX-License-Identifier: MIT
#pragma once
// A scripted USB-serial converter for tests of the serial link and of everything above it:
// the test says what the device delivers on each bulk-in transfer, and reads back every
// byte written and every control request. Strict: a transfer on a device that is not open
// or a buffer too small for the scripted transfer fails the test. It provides the steps of
// a USB stack; the rules around them are Usb's own, as for every implementation.
#include "SerialUSB/Usb.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace q5test {

/// The bytes of one bulk-in transfer that delivers `payload`: 64-byte packets, each led by
/// the two status bytes, 62 data bytes in every full packet; the last packet holds the rest
/// (a status-only packet when the payload fills the last full packet exactly, as the
/// converter ends a transfer with a short packet).
std::vector<uint8_t> PackTransfer(const std::string& payload, uint8_t modemStatus = 0x01,
                                  uint8_t lineStatus = 0x60);

class ScriptedUsb : public Varneth::DeviceDriver::Q5T::LowLevel::Usb {
public:
    struct ControlRequest {
        uint8_t request;
        uint16_t value;
        uint16_t index;
        bool deviceToHost;
        int16_t length;
        bool operator==(const ControlRequest& other) const;
    };
    enum class Operation { Open, Close, DeviceIo, Read, Write, GetSerialNumber };

    /// The latency time of the converter: every idle poll advances the simulated clock by it.
    static constexpr uint32_t LatencyMs = 16;

    ScriptedUsb();
    ~ScriptedUsb() override;

    // --- what the device delivers, one bulk-in transfer per entry, in order ---------------
    /// One transfer carrying `payload` (PackTransfer).
    void QueuePayload(const std::string& payload);
    /// One transfer of exactly these bytes, status bytes included.
    void QueueRaw(const std::vector<uint8_t>& transfer);
    /// `count` idle polls: status-only transfers of two bytes.
    void QueueIdle(int count = 1);
    /// One transfer of full packets carrying `payload` (a multiple of 62 bytes), then a
    /// trailing packet of a single byte.
    void QueueOneByteTail(const std::string& payload);
    /// One transfer carrying `payload` whose first status byte has bit 0 clear.
    void QueueClearBit0(const std::string& payload);
    /// Transfers still queued.
    size_t Pending() const { return transfers_.size(); }

    /// Called with the bytes of every bulk-out transfer, after they were recorded: lets a
    /// test queue the device's answer to what was sent.
    void OnWrite(std::function<void(const std::string& written)> handler);

    // --- faults -----------------------------------------------------------------------
    /// The next call of `operation` fails with CommunicationException `text`.
    void FailNext(Operation operation, const std::string& text);
    /// Every later call fails, as on a device that was pulled out.
    void Unplug();
    /// The serial number the device reports ("" for none).
    void SetSerialNumber(const std::string& serial) { serial_ = serial; }
    /// Devices present: Open(n) with n at or beyond it fails with "Unable to open device".
    void SetDeviceCount(uint16_t count) { deviceCount_ = count; }

    // --- what the host did --------------------------------------------------------------
    /// Every operation in call order: "Open 0", "Close", "DeviceIo", "Read", "Write", ...
    const std::vector<std::string>& Calls() const { return calls_; }
    const std::vector<ControlRequest>& Requests() const { return requests_; }
    /// The bytes of each bulk-out transfer.
    const std::vector<std::string>& Writes() const { return writes_; }
    /// All bytes written, concatenated.
    std::string Written() const;
    /// Bulk-in transfers answered with an idle poll because nothing was queued.
    int UnscriptedIdlePolls() const { return unscriptedIdle_; }
    int Reads() const { return reads_; }
    bool IsOpen() const { return open_; }

private:
    Q5_USB_PRIMITIVES

    void Enter(Operation operation, const std::string& call);

    std::deque<std::vector<uint8_t>> transfers_;
    std::function<void(const std::string&)> onWrite_;
    std::vector<std::pair<Operation, std::string>> failures_;
    bool unplugged_ = false;
    bool open_ = false;
    uint16_t deviceCount_ = 1;
    std::string serial_ = "12345678";
    std::vector<std::string> calls_;
    std::vector<ControlRequest> requests_;
    std::vector<std::string> writes_;
    int unscriptedIdle_ = 0;
    int reads_ = 0;
};

} // namespace q5test
