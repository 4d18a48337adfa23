// SPDX-License-Identifier: MIT
#include "InstrumentBank.h"

#include "Firmware.h"
#include "Surface.h"
#include "World.h"
#include "ostrel.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <locale>
#include <sstream>

namespace q5sim {

namespace {

std::atomic<InstrumentBank::DeviceMessageSink>& Sink() {
    static std::atomic<InstrumentBank::DeviceMessageSink> sink{nullptr};
    return sink;
}

constexpr int NoDeviceAtIndex = 2;
constexpr int NotPresent = 20;
constexpr int UnknownOption = 21;
constexpr int InvalidValue = 22;
constexpr int IndexOutOfRange = 23;
constexpr int InvalidPrivate = 24;
constexpr int ModeNotAvailable = 25;
constexpr int InvalidCount = 26;
constexpr int NullArgument = 27;

// Samples an instrument's memory holds: a scan along the table's whole diagonal at the
// slowest speed, at the default integration time, fits. A count beyond it is refused
// before anything is allocated for it.
constexpr int SampleMemory = 200000;

// Two spectra belong to one patch when no value differs by more than this, and their
// colours by no more than that.
constexpr float PatchTolerance = 0.02f;
constexpr double PatchColourTolerance = 2.0;

// The noise a reading gets: a gain and a tilt of the spectrum about its middle.
double Tilt(size_t band) {
    return (380.0 + 10.0 * double(band) - 555.0) / 175.0;
}

double DeltaE(const Spectrum& a, const Spectrum& b) {
    float labA[3], labB[3];
    SpectrumToLab(a.data(), labA);
    SpectrumToLab(b.data(), labB);
    return std::sqrt(std::pow(double(labA[0]) - labB[0], 2) +
                     std::pow(double(labA[1]) - labB[1], 2) +
                     std::pow(double(labA[2]) - labB[2], 2));
}

// How far one unit of gain and one of tilt move the tile's colour together (root of the
// sum of squares), so that a repeatability in ΔE becomes the spread of the two.
double TileSensitivity() {
    static const double sensitivity = [] {
        const double step = 1e-3;
        const Spectrum& tile = Surface::TileSpectrum();
        Spectrum gained = tile, tilted = tile;
        for (size_t i = 0; i < tile.size(); ++i) {
            gained[i] = float(tile[i] * (1.0 + step));
            tilted[i] = float(tile[i] * (1.0 + step * Tilt(i)));
        }
        return std::hypot(DeltaE(tile, gained), DeltaE(tile, tilted)) / step;
    }();
    return sensitivity;
}

// A uniform number in (0, 1] from a seed and a counter (splitmix64).
double Uniform(uint64_t seed, uint64_t counter) {
    uint64_t z = seed + (counter + 1) * 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return (double(z >> 11) + 1.0) / 9007199254740992.0;
}

std::string Number(double value) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << value;
    return out.str();
}

std::string BeyondMemory(int count) {
    return "Sample count " + std::to_string(count) + " exceeds the instrument's memory of " +
           std::to_string(SampleMemory) + " samples";
}

bool ParseBool(const char* value, bool& result) {
    if (std::strcmp(value, "yes") == 0)
        result = true;
    else if (std::strcmp(value, "no") == 0)
        result = false;
    else
        return false;
    return true;
}

double BandMean(const Spectrum& s, int from, int to) {
    double sum = 0.0;
    for (int i = from; i < to; ++i)
        sum += s[static_cast<size_t>(i)];
    return sum / (to - from);
}

} // namespace

InstrumentBank::InstrumentBank(World& world, int count) : world_(world) {
    Reset(count);
}

InstrumentBank::~InstrumentBank() = default;

InstrumentBank::DeviceMessageSink
InstrumentBank::ExchangeDeviceMessageSink(DeviceMessageSink sink) {
    return Sink().exchange(sink);
}

void InstrumentBank::DefaultInstrument(Instrument& instrument, int index) const {
    instrument = Instrument();
    instrument.serialNumber = std::to_string(72001 + index);
    for (size_t i = 0; i < instrument.whiteReference.size(); ++i) {
        // A slightly bluish-grey reference, different enough from the table's tile that a
        // correction vector visibly changes what is measured.
        instrument.whiteReference[i] = 0.86f + 0.002f * static_cast<float>(i);
        instrument.freeSample[i] = 0.5f;
    }
}

void InstrumentBank::ClearHostState(Instrument& instrument) const {
    Instrument fresh;
    instrument.mode = fresh.mode;
    instrument.recognition = fresh.recognition;
    instrument.noPersistentCalibrationLog = fresh.noPersistentCalibrationLog;
    instrument.colorSpace = fresh.colorSpace;
    instrument.illumination = fresh.illumination;
    instrument.observer = fresh.observer;
    instrument.corrections.clear();
    instrument.calibrationScale.clear();
    instrument.samples.clear();
    instrument.positions.clear();
    instrument.positionsSet = false;
    instrument.hasSubstrate = false;
    instrument.calibrated = false;
}

void InstrumentBank::Reset(int count) {
    instruments_.assign(static_cast<size_t>(std::max(count, 0)), Instrument());
    for (int i = 0; i < Count(); ++i)
        DefaultInstrument(instruments_[static_cast<size_t>(i)], i);
    selected_ = 0;
    lastCode_ = 0;
    lastMessage_ = "no error";
    function_.clear();
    calls_.clear();
    injected_.clear();
}

InstrumentBank::Instrument* InstrumentBank::Get(int index) {
    if (index < 0 || index >= Count())
        return nullptr;
    return &instruments_[static_cast<size_t>(index)];
}

int InstrumentBank::Calls(const std::string& function) const {
    const auto found = calls_.find(function);
    return found == calls_.end() ? 0 : found->second;
}

int InstrumentBank::SendDeviceMessage(int message, const char* text) {
    const DeviceMessageSink sink = Sink().load();
    return sink ? sink(message, text) : -1;
}

int InstrumentBank::Unplug(int index) {
    Instrument* instrument = Get(index);
    if (!instrument)
        return -1;
    instrument->connected = false;
    return SendDeviceMessage(OSTREL_MESSAGE_UNPLUGGED, instrument->serialNumber.c_str());
}

bool InstrumentBank::SamePatch(const Spectrum& a, const Spectrum& b) {
    for (size_t i = 0; i < a.size(); ++i)
        if (std::fabs(a[i] - b[i]) > PatchTolerance)
            return false;
    return DeltaE(a, b) <= PatchColourTolerance;
}

bool InstrumentBank::SetNoise(int index, double repeatability, uint64_t seed) {
    Instrument* instrument = Get(index);
    if (!instrument || !(repeatability >= 0.0 && repeatability <= 1.0))
        return false;
    instrument->repeatability = repeatability;
    instrument->noiseSeed = seed;
    instrument->noiseDraws = 0;
    return true;
}

void InstrumentBank::AddNoise(Instrument& instrument, Spectrum& spectrum) const {
    if (instrument.repeatability <= 0.0)
        return;
    // Two normal draws (Box-Muller): the gain and the tilt, each with the same spread.
    const double u1 = Uniform(instrument.noiseSeed, instrument.noiseDraws++);
    const double u2 = Uniform(instrument.noiseSeed, instrument.noiseDraws++);
    const double radius = std::sqrt(-2.0 * std::log(u1));
    const double angle = 6.283185307179586 * u2;
    const double sigma = instrument.repeatability / TileSensitivity();
    const double gain = sigma * radius * std::cos(angle);
    const double tilt = sigma * radius * std::sin(angle);
    for (size_t i = 0; i < spectrum.size(); ++i)
        spectrum[i] = float(spectrum[i] * (1.0 + gain + tilt * Tilt(i)));
}

double InstrumentBank::IntegrationTime(int index) const {
    const Instrument& instrument = instruments_.at(static_cast<size_t>(index));
    const bool inHead = world_.TableOfInstrument(index) >= 0;
    return instrument.baseIntegrationTime * (inHead ? instrument.placementFactor : 1.0);
}

int InstrumentBank::Begin(const char* function, bool keepLastError) {
    ++calls_[function];
    if (!keepLastError) {
        function_ = function;
        lastCode_ = 0;
        lastMessage_ = "no error";
    }
    const auto injected = injected_.find(function);
    if (injected == injected_.end())
        return 0;
    const int code = injected->second;
    injected_.erase(injected);
    return Fail(code, "Injected failure", __LINE__);
}

int InstrumentBank::Fail(int code, const std::string& message, int line) {
    lastCode_ = code;
    lastMessage_ = message;
    lastLine_ = line;
    return code;
}

InstrumentBank::Instrument* InstrumentBank::Present(int& code) {
    Instrument* instrument = Get(selected_);
    if (!instrument || !instrument->connected) {
        code = Fail(NotPresent, "Instrument Ostrel" + std::to_string(selected_) + " not present",
                    __LINE__);
        return nullptr;
    }
    return instrument;
}

Spectrum InstrumentBank::RawReading(int index) {
    Instrument& instrument = instruments_[static_cast<size_t>(index)];
    Spectrum spectrum = instrument.freeSample;
    SimClock& clock = world_.Clock();
    const int table = world_.TableOfInstrument(index);
    if (table >= 0) {
        double x = 0.0, y = 0.0;
        world_.GetFirmware(static_cast<size_t>(table)).HeadPositionAt(clock.NowUs(), x, y);
        world_.GetSurface(static_cast<size_t>(table)).SpectrumAt(x, y, spectrum.data());
        world_.GetFirmware(static_cast<size_t>(table)).InstrumentDrewCurrent(clock.NowUs());
    }
    AddNoise(instrument, spectrum);
    return spectrum;
}

Spectrum InstrumentBank::Measure(int index) {
    Instrument& instrument = instruments_[static_cast<size_t>(index)];
    Spectrum spectrum = RawReading(index);
    SimClock& clock = world_.Clock();
    const auto scale = instrument.calibrationScale.find(instrument.mode);
    if (scale != instrument.calibrationScale.end())
        for (size_t i = 0; i < spectrum.size(); ++i)
            spectrum[i] *= scale->second[i];
    const auto correction = instrument.corrections.find(instrument.mode);
    if (correction != instrument.corrections.end())
        for (size_t i = 0; i < spectrum.size(); ++i)
            spectrum[i] *= correction->second[i];
    clock.AdvanceUs(static_cast<uint64_t>(std::llround(IntegrationTime(index) * 1e6)));
    return spectrum;
}

int InstrumentBank::IsConnected() {
    Begin("Q5_IsConnected");
    const Instrument* instrument = Get(selected_);
    if (!instrument)
        return NoDeviceAtIndex;
    return instrument->connected ? 0 : NotPresent;
}

int InstrumentBank::KeyPressed() {
    if (const int code = Begin("Q5_KeyPressed"))
        return code;
    int code = 0;
    const Instrument* instrument = Present(code);
    return instrument ? (instrument->keyPressed ? 1 : 0) : code;
}

int InstrumentBank::GetNumberOfAvailableSamples() {
    Begin("Q5_GetNumberOfAvailableSamples");
    const Instrument* instrument = Get(selected_);
    return instrument ? static_cast<int>(instrument->samples.size()) : 0;
}

int InstrumentBank::Calibrate() {
    if (const int code = Begin("Q5_Calibrate"))
        return code;
    int code = 0;
    Instrument* instrument = Present(code);
    if (!instrument)
        return code;
    // In a head the instrument calibrates on what lies under it, taking it for its own
    // white reference; on its own it calibrates on that reference itself.
    const Spectrum under = RawReading(selected_);
    world_.Clock().AdvanceUs(static_cast<uint64_t>(std::llround(IntegrationTime(selected_) * 1e6)));
    Spectrum& scale = instrument->calibrationScale[instrument->mode];
    scale.fill(1.0f);
    if (world_.TableOfInstrument(selected_) >= 0)
        for (size_t i = 0; i < scale.size(); ++i)
            scale[i] = under[i] > 0.0f ? instrument->whiteReference[i] / under[i] : 1.0f;
    instrument->calibrated = true;
    return 0;
}

int InstrumentBank::TriggerMeasurement() {
    if (const int code = Begin("Q5_TriggerMeasurement"))
        return code;
    int code = 0;
    Instrument* instrument = Present(code);
    if (!instrument)
        return code;
    instrument->samples.assign(1, Measure(selected_));
    return 0;
}

int InstrumentBank::TriggerCountedScan(int count) {
    if (const int code = Begin("Q5_TriggerCountedScan"))
        return code;
    int code = 0;
    Instrument* instrument = Present(code);
    if (!instrument)
        return code;
    if (count <= 0)
        return Fail(InvalidCount, "Invalid sample count " + std::to_string(count), __LINE__);
    if (count > SampleMemory)
        return Fail(InvalidCount, BeyondMemory(count), __LINE__);
    if (instrument->positionsSet && !instrument->positions.empty() &&
        instrument->positions.size() != static_cast<size_t>(count))
        return Fail(InvalidCount,
                    "Sample count " + std::to_string(count) + " does not match the " +
                        std::to_string(instrument->positions.size()) + " positions given",
                    __LINE__);
    std::vector<Spectrum> raw;
    for (int i = 0; i < count; ++i)
        raw.push_back(Measure(selected_));
    instrument->samples = instrument->recognition ? Recognise(raw) : raw;
    instrument->positions.clear();
    instrument->positionsSet = false;
    return 0;
}

std::vector<Spectrum> InstrumentBank::Recognise(const std::vector<Spectrum>& raw) const {
    // Samples are point readings, so a patch ends exactly where the measured spectrum
    // changes. The positions handed for the scan cannot do better: they count time from
    // the start of the move, which the scan's first sample follows by the few exchanges
    // in between, so they lag the head by a fraction of a patch.
    const std::vector<Spectrum>& keys = raw;
    std::vector<Spectrum> patches;
    size_t begin = 0;
    for (size_t i = 1; i <= raw.size(); ++i) {
        if (i < raw.size() && SamePatch(keys[begin], keys[i]))
            continue;
        Spectrum mean{};
        for (size_t k = begin; k < i; ++k)
            for (size_t j = 0; j < mean.size(); ++j)
                mean[j] += raw[k][j] / static_cast<float>(i - begin);
        patches.push_back(mean);
        begin = i;
    }
    return patches;
}

int InstrumentBank::SampleAt(int sample, Spectrum& out) {
    int code = 0;
    const Instrument* instrument = Present(code);
    if (!instrument)
        return code;
    if (sample < 0 || static_cast<size_t>(sample) >= instrument->samples.size())
        return Fail(IndexOutOfRange,
                    "Sample index " + std::to_string(sample) + " out of range (" +
                        std::to_string(instrument->samples.size()) + " samples)",
                    __LINE__);
    out = instrument->samples[static_cast<size_t>(sample)];
    return 0;
}

int InstrumentBank::GetSpectrum(float* spectrum, int index) {
    if (const int code = Begin("Q5_GetSpectrum"))
        return code;
    if (!spectrum)
        return Fail(NullArgument, "Null spectrum buffer", __LINE__);
    Spectrum sample{};
    if (const int code = SampleAt(index, sample))
        return code;
    std::copy(sample.begin(), sample.end(), spectrum);
    return 0;
}

int InstrumentBank::GetTriStimulus(float* values, int index) {
    if (const int code = Begin("Q5_GetTriStimulus"))
        return code;
    if (!values)
        return Fail(NullArgument, "Null tristimulus buffer", __LINE__);
    Spectrum sample{};
    if (const int code = SampleAt(index, sample))
        return code;
    // Only CIELab under D50 and the 2 degree observer can be selected.
    SpectrumToLab(sample.data(), values);
    return 0;
}

int InstrumentBank::Densities(int index, float densities[4], int& selected) {
    Spectrum sample{};
    if (const int code = SampleAt(index, sample))
        return code;
    const Instrument& instrument = instruments_[static_cast<size_t>(selected_)];
    // Cyan, magenta and yellow densities through the red, green and blue bands, then the
    // visual density; relative to the substrate when one was set. The selected one is the
    // largest colour density.
    const int bands[4][2] = {{22, 33}, {12, 22}, {2, 12}, {2, 33}};
    for (int d = 0; d < 4; ++d) {
        double reflectance = BandMean(sample, bands[d][0], bands[d][1]);
        if (instrument.hasSubstrate)
            reflectance /= std::max(BandMean(instrument.substrate, bands[d][0], bands[d][1]), 1e-6);
        densities[d] = static_cast<float>(-std::log10(std::max(reflectance, 1e-6)));
        if (d == 0 || (d < 3 && densities[d] > densities[selected]))
            selected = d;
    }
    return 0;
}

int InstrumentBank::GetDensities(float* densities, int* selected, int index) {
    if (const int code = Begin("Q5_GetDensities"))
        return code;
    if (!densities || !selected)
        return Fail(NullArgument, "Null density buffer", __LINE__);
    return Densities(index, densities, *selected);
}

int InstrumentBank::GetDensity(float* density, int index) {
    if (const int code = Begin("Q5_GetDensity"))
        return code;
    if (!density)
        return Fail(NullArgument, "Null density buffer", __LINE__);
    float densities[4] = {};
    int selected = 0;
    const int code = Densities(index, densities, selected);
    if (code == 0)
        *density = densities[selected];
    return code;
}

int InstrumentBank::SetSubstrate(const float* substrate) {
    if (const int code = Begin("Q5_SetSubstrate"))
        return code;
    if (!substrate)
        return Fail(NullArgument, "Null substrate", __LINE__);
    int code = 0;
    Instrument* instrument = Present(code);
    if (!instrument)
        return code;
    std::copy(substrate, substrate + SpectralValues, instrument->substrate.begin());
    instrument->hasSubstrate = true;
    return 0;
}

// Every option key of the instrument SDK, looked up once. Bank options concern the SDK
// itself; an instrument option needs the selected instrument present. A key without a
// reader cannot be read, one without a writer is read-only.
struct InstrumentBank::Option {
    enum class Scope { Bank, ErrorReport, Instrument };
    using Reader = std::string (*)(InstrumentBank& bank, Instrument* instrument);
    using Writer = int (*)(InstrumentBank& bank, Instrument* instrument, const std::string& value,
                           const std::string& key);
    const char* key;
    Scope scope;
    Reader get;
    Writer set;
};

const InstrumentBank::Option* InstrumentBank::FindOption(const char* key) {
    using Scope = Option::Scope;
    // The colour options take one value each, the only one the simulated instruments have.
    static const Option Options[] = {
        {"DeviceType", Scope::Bank,
         [](InstrumentBank& bank, Instrument*) {
             return "Ostrel" + std::to_string(bank.selected_);
         },
         [](InstrumentBank& bank, Instrument*, const std::string& v, const std::string&) {
             const std::string prefix = "Ostrel";
             const std::string digits = v.substr(std::min(v.size(), prefix.size()));
             if (v.compare(0, prefix.size(), prefix) != 0 || digits.empty() || digits.size() > 3 ||
                 digits.find_first_not_of("0123456789") != std::string::npos)
                 return bank.Fail(InvalidValue, "Invalid device type '" + v + "'", __LINE__);
             bank.selected_ = std::stoi(digits);
             return 0;
         }},
        {"Reset", Scope::Bank, nullptr,
         [](InstrumentBank& bank, Instrument*, const std::string& v, const std::string&) {
             if (v != "All")
                 return bank.Fail(InvalidValue, "Invalid reset '" + v + "'", __LINE__);
             for (Instrument& instrument : bank.instruments_)
                 bank.ClearHostState(instrument);
             bank.selected_ = 0;
             return 0;
         }},
        {"LastError", Scope::ErrorReport,
         [](InstrumentBank& bank, Instrument*) { return bank.lastMessage_; }, nullptr},
        {"ExtendedErrorInformation", Scope::ErrorReport,
         [](InstrumentBank& bank, Instrument*) {
             // Message, then the failing call, then where it failed.
             return bank.lastMessage_ + "\nOstrel error " + std::to_string(bank.lastCode_) +
                    " in " + bank.function_ + "\n::ostrel::" + bank.function_ +
                    "(): Simulator/InstrumentBank.cpp:" + std::to_string(bank.lastLine_);
         },
         nullptr},
        {"SerialNumber", Scope::Instrument,
         [](InstrumentBank&, Instrument* instrument) { return instrument->serialNumber; }, nullptr},
        {"MeasurementMode", Scope::Instrument,
         [](InstrumentBank&, Instrument* instrument) { return instrument->mode; },
         [](InstrumentBank& bank, Instrument* instrument, const std::string& v,
            const std::string&) {
             if (std::find(instrument->modes.begin(), instrument->modes.end(), v) ==
                 instrument->modes.end())
                 return bank.Fail(ModeNotAvailable, "Measurement mode '" + v + "' not available",
                                  __LINE__);
             instrument->mode = v;
             return 0;
         }},
        {"AvailableMeasurementModes", Scope::Instrument,
         [](InstrumentBank&, Instrument* instrument) {
             std::string list;
             for (const std::string& mode : instrument->modes)
                 list += (list.empty() ? "" : ",") + mode;
             return list;
         },
         nullptr},
        {"NoPersistentCalibrationLog", Scope::Instrument,
         [](InstrumentBank&, Instrument* instrument) {
             return std::string(instrument->noPersistentCalibrationLog ? "yes" : "no");
         },
         [](InstrumentBank& bank, Instrument* instrument, const std::string& v,
            const std::string& key) {
             return bank.ReadFlag(v, key, instrument->noPersistentCalibrationLog);
         }},
        {"IntegrationTime", Scope::Instrument,
         [](InstrumentBank& bank, Instrument*) {
             return Number(bank.IntegrationTime(bank.selected_));
         },
         nullptr},
        {"Recognition", Scope::Instrument,
         [](InstrumentBank&, Instrument* instrument) {
             return std::string(instrument->recognition ? "yes" : "no");
         },
         [](InstrumentBank& bank, Instrument* instrument, const std::string& v,
            const std::string& key) { return bank.ReadFlag(v, key, instrument->recognition); }},
        {"ColorSpaceDescription.Type", Scope::Instrument,
         [](InstrumentBank&, Instrument* instrument) { return instrument->colorSpace; },
         [](InstrumentBank& bank, Instrument*, const std::string& v, const std::string& key) {
             return v == "CIELab" ? 0 : bank.InvalidOptionValue(v, key, __LINE__);
         }},
        {"Colorimetric.Illumination", Scope::Instrument,
         [](InstrumentBank&, Instrument* instrument) { return instrument->illumination; },
         [](InstrumentBank& bank, Instrument*, const std::string& v, const std::string& key) {
             return v == "D50" ? 0 : bank.InvalidOptionValue(v, key, __LINE__);
         }},
        {"Colorimetric.Observer", Scope::Instrument,
         [](InstrumentBank&, Instrument* instrument) { return instrument->observer; },
         [](InstrumentBank& bank, Instrument*, const std::string& v, const std::string& key) {
             return v == "TwoDegree" ? 0 : bank.InvalidOptionValue(v, key, __LINE__);
         }},
        {"1100", Scope::Instrument,
         [](InstrumentBank&, Instrument* instrument) {
             std::string list;
             for (float value : instrument->whiteReference)
                 list += (list.empty() ? "" : " ") + Number(value);
             return list;
         },
         nullptr},
    };
    if (!key)
        return nullptr;
    for (const Option& option : Options)
        if (std::strcmp(option.key, key) == 0)
            return &option;
    return nullptr;
}

int InstrumentBank::InvalidOptionValue(const std::string& value, const std::string& key, int line) {
    return Fail(InvalidValue, "Invalid value '" + value + "' for '" + key + "'", line);
}

int InstrumentBank::ReadFlag(const std::string& value, const std::string& key, bool& flag) {
    if (!ParseBool(value.c_str(), flag))
        return InvalidOptionValue(value, key, __LINE__);
    return 0;
}

int InstrumentBank::SetOption(const char* key, const char* value) {
    if (const int code = Begin("Q5_SetOption"))
        return code;
    if (!key || !value)
        return Fail(NullArgument, "Null option key or value", __LINE__);
    const std::string k = key;
    const Option* option = FindOption(key);
    if (!option || (!option->set && !option->get))
        return Fail(UnknownOption, "Unknown option '" + k + "'", __LINE__);
    if (!option->set)
        return Fail(InvalidValue, "Option '" + k + "' is read-only", __LINE__);
    int code = 0;
    Instrument* instrument = nullptr;
    if (option->scope == Option::Scope::Instrument && !(instrument = Present(code)))
        return code;
    return option->set(*this, instrument, value, k);
}

const char* InstrumentBank::GetOption(const char* key, int& code) {
    const Option* option = FindOption(key);
    optionResult_.clear();
    code = Begin("Q5_GetOption", option && option->scope == Option::Scope::ErrorReport);
    if (code)
        return optionResult_.c_str();
    if (!key) {
        code = Fail(NullArgument, "Null option key", __LINE__);
        return optionResult_.c_str();
    }
    if (!option || !option->get) {
        code = Fail(UnknownOption, "Unknown option '" + std::string(key) + "'", __LINE__);
        return optionResult_.c_str();
    }
    Instrument* instrument = nullptr;
    if (option->scope == Option::Scope::Instrument && !(instrument = Present(code)))
        return optionResult_.c_str();
    optionResult_ = option->get(*this, instrument);
    return optionResult_.c_str();
}

int InstrumentBank::Private(int command, void* data) {
    if (const int code = Begin("Q5_Private"))
        return code;
    if (!data)
        return Fail(NullArgument, "Null private record", __LINE__);
    int code = 0;
    Instrument* instrument = Present(code);
    if (!instrument)
        return code;
    switch (command) {
    case OSTREL_PRIVATE_CORRECTION: {
        const auto* record = static_cast<const OstrelCorrectionRecord*>(data);
        if (!record->name || std::strcmp(record->name, "q5AxCorrection") != 0)
            return Fail(InvalidPrivate, "Invalid correction name", __LINE__);
        if (record->enable == 0) {
            instrument->corrections.erase(instrument->mode);
        } else if (record->enable == 1 && record->values) {
            Spectrum& correction = instrument->corrections[instrument->mode];
            std::copy(record->values, record->values + SpectralValues, correction.begin());
        } else {
            return Fail(InvalidPrivate, "Invalid correction record", __LINE__);
        }
        return 0;
    }
    case OSTREL_PRIVATE_SAMPLES: {
        const auto* record = static_cast<const OstrelSamplesRecord*>(data);
        if (record->count < 0 || (record->count > 0 && !record->spectra))
            return Fail(InvalidPrivate, "Invalid samples record", __LINE__);
        if (record->count > SampleMemory)
            return Fail(InvalidCount, BeyondMemory(record->count), __LINE__);
        std::vector<Spectrum> samples(static_cast<size_t>(record->count));
        for (size_t i = 0; i < samples.size(); ++i) {
            if (!record->spectra[i])
                return Fail(InvalidPrivate, "Null spectrum in samples record", __LINE__);
            std::copy(record->spectra[i], record->spectra[i] + SpectralValues, samples[i].begin());
        }
        instrument->samples = std::move(samples);
        return 0;
    }
    case OSTREL_PRIVATE_POSITIONS: {
        const auto* record = static_cast<const OstrelPositionsRecord*>(data);
        if (record->count < 0 || (record->count > 0 && !record->positions))
            return Fail(InvalidPrivate, "Invalid positions record", __LINE__);
        if (record->count > SampleMemory)
            return Fail(InvalidCount, BeyondMemory(record->count), __LINE__);
        instrument->positions.assign(record->positions, record->positions + record->count);
        instrument->positionsSet = true;
        return 0;
    }
    default:
        return Fail(InvalidPrivate, "Unknown private command " + std::to_string(command), __LINE__);
    }
}

} // namespace q5sim
