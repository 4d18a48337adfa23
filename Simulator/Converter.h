// SPDX-License-Identifier: MIT
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace q5sim {

class World;
class SerialPeer;

/// The result of one USB operation on the converter, as a USB stack reports it.
enum class UsbStatus {
    Ok,
    /// The device is gone (unplugged).
    NoDevice,
    /// The device refused the request (a stalled control transfer) or the endpoint halted.
    Pipe,
    /// The interface is claimed already.
    Busy,
    /// A bulk transfer did not finish in time; the bytes it moved are still reported.
    Timeout,
    /// The device sent more than the buffer holds.
    Overflow,
    /// No such configuration, interface or endpoint, or the interface is not claimed.
    NotFound,
};

/// A short description of a status, in the manner of a USB stack.
const char* UsbStatusText(UsbStatus status);

/// The table's USB-serial converter as seen from the USB side: configuration, interface 0
/// with its bulk endpoints 0x02 (out) and 0x81 (in), the converter's vendor requests and the
/// standard descriptor requests. Behind it, its UART at 57 600 baud, 8N1, to the peer.
///
/// It is strict: it accepts only the set-up the library performs (reset, the two purges, the
/// 57 600-baud divisor, 8N1) and refuses any other request as a device does, with a stalled
/// control transfer. Until the line is set up, bytes on either side of the UART are lost:
/// the peer runs at a speed the power-on default of the converter does not match.
///
/// Bulk-in answers the way the converter's chip does: 64-byte packets, each led by the modem
/// and line status bytes, 62 data bytes at most; a full packet as soon as 62 bytes wait, and
/// after the latency time (16 ms) without one a short packet, which ends the transfer (a
/// status-only packet when nothing waits). Every byte takes its transmission time on the
/// UART (10 bits at 57 600 baud). All times are the world's simulated clock; an operation
/// that waits advances it.
class Converter {
public:
#if defined(Q5T_USB_VENDOR_ID) && defined(Q5T_USB_PRODUCT_ID)
    static constexpr uint16_t DefaultVendorId = Q5T_USB_VENDOR_ID;
    static constexpr uint16_t DefaultProductId = Q5T_USB_PRODUCT_ID;
#else
    static constexpr uint16_t DefaultVendorId = 0x0403;
    static constexpr uint16_t DefaultProductId = 0x6001;
#endif
    static constexpr uint32_t PacketSize = 64;
    static constexpr uint32_t LatencyUs = 16000;
    /// 10 bits (start, 8 data, stop) at 57 600 baud, in nanoseconds.
    static constexpr uint64_t ByteTimeNs = 10ull * 1000000000ull / 57600ull;
    /// The converter's transmit buffer: a bulk-out transfer completes once its bytes fit in.
    static constexpr uint32_t TxBufferBytes = 256;
    static constexpr uint8_t ModemStatus = 0x01;
    static constexpr uint8_t LineStatus = 0x60;

    Converter(World& world, size_t tableIndex, SerialPeer& peer);
    ~Converter();
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // --- USB side ----------------------------------------------------------------------
    UsbStatus SetConfiguration(int value);
    int Configuration() const {
        return configuration_;
    }
    /// Busy while the interface is claimed, in this process or (SetHolder) another.
    UsbStatus ClaimInterface(int interface);
    UsbStatus ReleaseInterface(int interface);
    bool IsClaimed() const {
        return claimed_;
    }
    UsbStatus ClearHalt(uint8_t endpoint);
    /// One control transfer; `transferred` returns the bytes of the data stage.
    UsbStatus Control(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                      uint8_t* data, uint16_t length, uint32_t& transferred);
    /// Bulk-out on endpoint 0x02: the bytes go to the peer at the line's pace.
    UsbStatus BulkOut(const uint8_t* data, uint32_t length, uint32_t& transferred);
    /// Bulk-in on endpoint 0x81 into `capacity` bytes, waiting at most `timeoutMs`.
    UsbStatus BulkIn(uint8_t* buffer, uint32_t capacity, uint32_t& length, uint32_t timeoutMs);

    /// The device descriptor followed by the configuration descriptor, as on the wire.
    std::vector<uint8_t> Descriptors() const;
    uint16_t VendorId() const {
        return vendorId_;
    }
    uint16_t ProductId() const {
        return productId_;
    }
    void SetIds(uint16_t vendorId, uint16_t productId);

    // --- state and faults, for tests and tools ---------------------------------------------
    /// 57 600 baud and 8N1 are set.
    bool IsLineReady() const;
    uint16_t Divisor() const {
        return divisor_;
    }
    uint16_t DataCharacteristics() const {
        return dataCharacteristics_;
    }
    /// Bytes lost because they crossed the UART before it was set up.
    uint64_t LostBytes() const {
        return lostBytes_;
    }
    /// Decimal digits; empty: the device has no serial number.
    void SetSerialNumber(const std::string& serial) {
        serial_ = serial;
    }
    const std::string& SerialNumber() const {
        return serial_;
    }
    /// Another process holds the converter (the simulated table's state, StateKeeper):
    /// claiming the interface is Busy, and `holder` says who holds it.
    void SetHolder(const std::string& holder) {
        holder_ = holder;
    }
    /// A status of this converter's, described: Busy names the holder.
    std::string StatusText(UsbStatus status) const;
    /// Every later USB operation fails as on a device that was pulled out, until plugged in.
    void SetUnplugged(bool unplugged);
    bool IsUnplugged() const {
        return unplugged_;
    }
    /// The next `count` bytes towards the table (toHost false) or the host are lost.
    void DropBytes(bool toHost, uint32_t count);
    /// The next `count` bytes in that direction arrive with every bit inverted.
    void CorruptBytes(bool toHost, uint32_t count);
    /// Bytes on the line towards the host that no one sent (noise, a stale answer).
    void InjectStray(const std::string& bytes);
    /// The next `transfers` bulk-in transfers end with a packet of one byte instead of their
    /// short packet.
    void OneByteTail(uint32_t transfers);
    /// Every packet of the next `transfers` bulk-in transfers has bit 0 of its modem status
    /// clear.
    void ClearStatusBit(uint32_t transfers);
    /// The next `transfers` bulk-in transfers never send their short packet: they deliver
    /// whatever full packets there are and then time out.
    void WithholdEnd(uint32_t transfers);
    /// Removes every fault above not yet used (stray bytes already on the line stay).
    void ClearFaults();

private:
    struct Pending {
        uint64_t arrivalNs;
        uint8_t byte;
    };

    UsbStatus Standard(uint8_t request, uint16_t value, uint16_t index, uint8_t* data,
                       uint16_t length, uint32_t& transferred);
    UsbStatus Vendor(uint8_t request, uint16_t value, uint16_t index, uint16_t length);
    UsbStatus Ready() const;
    /// Takes the peer's output begun at or before `untilUs` onto the line towards the host.
    void Pump(uint64_t untilUs);
    void Arrive(uint8_t byte, uint64_t startNs);
    bool Fault(bool toHost, uint8_t& byte);
    std::vector<uint8_t> StringDescriptor(uint8_t index) const;

    World& world_;
    SerialPeer& peer_;
    uint16_t vendorId_ = DefaultVendorId;
    uint16_t productId_ = DefaultProductId;
    std::string serial_;
    std::string holder_;

    int configuration_ = 1;
    bool claimed_ = false;
    bool unplugged_ = false;
    // Power-on defaults of the chip: 9600 baud, 8N1.
    uint16_t divisor_ = 0x4138;
    uint16_t dataCharacteristics_ = 0x0008;
    uint64_t lostBytes_ = 0;

    uint64_t txFreeNs_ = 0;
    uint64_t rxFreeNs_ = 0;
    std::deque<Pending> rx_;
    std::vector<std::pair<uint64_t, uint8_t>> collected_;

    uint32_t drop_[2] = {0, 0};
    uint32_t corrupt_[2] = {0, 0};
    uint32_t oneByteTail_ = 0;
    uint32_t clearStatusBit_ = 0;
    uint32_t withholdEnd_ = 0;
};

} // namespace q5sim
