// SPDX-License-Identifier: MIT
#pragma once
#include "Colorimetry.h"
#include "ostrel.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace q5sim {

class World;

/// The instruments known to the simulated instrument SDK and their state. libostrel is a
/// thin layer over this class: each of its functions calls the operation of the same name
/// here, which answers with the code the instrument SDK returns, and keeps the last error
/// that its "LastError" and "ExtendedErrorInformation" options describe.
///
/// Codes, chosen clear of the library's own (0, 1 to 3, 9, 10, 100 to 104):
///   2  Q5_IsConnected only: no instrument at the selected "DeviceType" index
///   20 the selected instrument is absent (unplugged, or no instrument at that index)
///   21 unknown option key
///   22 invalid option value, or a read-only option set
///   23 sample index out of range
///   24 invalid private command or record
///   25 measurement mode not available on this instrument
///   26 invalid sample count of a counted scan, or more samples (or sample positions) than
///      the instrument's memory holds
///   27 null pointer argument
/// A failure injected through the control API returns the injected code.
class InstrumentBank {
public:
    struct Instrument {
        // What the instrument is (kept by the option "Reset").
        std::string serialNumber;
        bool connected = true;
        bool keyPressed = false;
        double baseIntegrationTime = 0.005; ///< seconds per sample when seated well
        double placementFactor = 1.0;       ///< integration time grows by it in a head
        std::vector<std::string> modes{"SingleReflectance", "ScanningReflectance"};
        Spectrum whiteReference{};
        Spectrum freeSample{}; ///< what it measures when it sits in no table's head
        /// Noise of its readings: the root-mean-square CIELAB ΔE of single readings of the
        /// clean tile from their mean; 0 reads exactly. The draws follow from the seed.
        double repeatability = 0.0;
        uint64_t noiseSeed = 0;
        uint64_t noiseDraws = 0;
        // What the host set and measured (cleared by the option "Reset").
        std::string mode = "SingleReflectance";
        bool recognition = false;
        bool noPersistentCalibrationLog = false;
        std::string colorSpace = "CIELab";
        std::string illumination = "D50";
        std::string observer = "TwoDegree";
        std::map<std::string, Spectrum> corrections;
        /// Per mode: white reference / raw reading of what it was calibrated on. An
        /// instrument calibrated on a table's tile takes the tile for its own white.
        std::map<std::string, Spectrum> calibrationScale;
        std::vector<Spectrum> samples;
        std::vector<uint16_t> positions;
        bool positionsSet = false;
        bool hasSubstrate = false;
        Spectrum substrate{};
        bool calibrated = false;
    };

    using DeviceMessageSink = OstrelDeviceMessageHandler;

    explicit InstrumentBank(World& world, int count = 2);
    ~InstrumentBank();

    // The instrument SDK's functions. Each returns its code (or its result) and records
    // the failure as the last error.
    int IsConnected();
    int KeyPressed();
    int GetNumberOfAvailableSamples();
    int Calibrate();
    int TriggerMeasurement();
    int TriggerCountedScan(int count);
    int GetSpectrum(float* spectrum, int index);
    int GetTriStimulus(float* values, int index);
    int GetDensities(float* densities, int* selected, int index);
    int GetDensity(float* density, int index);
    int SetSubstrate(const float* substrate);
    int SetOption(const char* key, const char* value);
    /// Never null; valid until the next GetOption. A failure answers "".
    const char* GetOption(const char* key, int& code);
    int Private(int command, void* data);

    int LastErrorCode() const { return lastCode_; }
    const std::string& LastErrorMessage() const { return lastMessage_; }

    // Control (the q5sim_instruments_* API).
    /// Back to the documented default with `count` instruments.
    void Reset(int count);
    int Count() const { return static_cast<int>(instruments_.size()); }
    /// Null for an index outside the bank.
    Instrument* Get(int index);
    int Selected() const { return selected_; }
    /// Sends a device message to the handler registered with the loaded instrument SDK, on
    /// the calling thread, which plays the instrument SDK's own; -1 when none is registered.
    /// Any thread may send: nothing of the world is read, and no code of the instrument
    /// SDK's library runs, so unloading it meanwhile pulls nothing from under the message.
    static int SendDeviceMessage(int message, const char* text);
    /// Marks the instrument absent and sends message 1 with its serial number.
    int Unplug(int index);
    int Calls(const std::string& function) const;
    void ClearCalls() { calls_.clear(); }
    void FailNext(const std::string& function, int code) { injected_[function] = code; }

    /// The effective integration time of an instrument: longer when it sits badly in a
    /// head.
    double IntegrationTime(int index) const;
    /// Readings of the instrument scatter by `repeatability` (0 to 1 ΔE; 0 exact), drawn
    /// from `seed`. False for an index outside the bank or a repeatability out of range.
    bool SetNoise(int index, double repeatability, uint64_t seed);

    /// Two spectra read on one patch: recognition cuts a scan where the next sample is not.
    static bool SamePatch(const Spectrum& a, const Spectrum& b);

    /// Process-wide, outside the world: where the loaded instrument SDK's device messages go
    /// (the handler registered with it), kept atomically; the registration survives a
    /// rebuilt world. Returns the previous one.
    static DeviceMessageSink ExchangeDeviceMessageSink(DeviceMessageSink sink);

private:
    struct Option;
    /// The option of this key; null for a key the instrument SDK does not know.
    static const Option* FindOption(const char* key);
    int Begin(const char* function, bool keepLastError = false);
    int Fail(int code, const std::string& message, int line);
    int InvalidOptionValue(const std::string& value, const std::string& key, int line);
    /// "yes" or "no" into `flag`; anything else fails as an invalid value.
    int ReadFlag(const std::string& value, const std::string& key, bool& flag);
    Instrument* Present(int& code);
    /// One reading of what lies under the instrument, before calibration and correction.
    Spectrum RawReading(int index);
    void AddNoise(Instrument& instrument, Spectrum& spectrum) const;
    Spectrum Measure(int index);
    std::vector<Spectrum> Recognise(const std::vector<Spectrum>& raw) const;
    int SampleAt(int sample, Spectrum& out);
    int Densities(int index, float densities[4], int& selected);
    void DefaultInstrument(Instrument& instrument, int index) const;
    void ClearHostState(Instrument& instrument) const;

    World& world_;
    std::vector<Instrument> instruments_;
    int selected_ = 0;
    std::string function_;
    int lastCode_ = 0;
    std::string lastMessage_ = "no error";
    int lastLine_ = 0;
    std::string optionResult_;
    std::map<std::string, int> calls_;
    std::map<std::string, int> injected_;
};

} // namespace q5sim
