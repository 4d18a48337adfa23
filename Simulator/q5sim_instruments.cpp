// SPDX-License-Identifier: MIT
#include "q5sim_instruments.h"

#include "InstrumentBank.h"
#include "World.h"

#include <algorithm>
#include <sstream>

namespace {

using q5sim::InstrumentBank;

InstrumentBank& Bank() {
    return q5sim::World::Get().Instruments();
}

template <class Change>
int WithInstrument(int index, Change change) {
    InstrumentBank::Instrument* instrument = Bank().Get(index);
    if (!instrument)
        return -1;
    change(*instrument);
    return 0;
}

} // namespace

extern "C" {

void q5sim_instruments_reset(int count) {
    Bank().Reset(count);
}

int q5sim_instruments_count(void) {
    return Bank().Count();
}

int q5sim_instruments_selected(void) {
    return Bank().Selected();
}

const char* q5sim_instruments_serial_number(int instrument) {
    const InstrumentBank::Instrument* found = Bank().Get(instrument);
    return found ? found->serialNumber.c_str() : nullptr;
}

int q5sim_instruments_set_serial_number(int instrument, const char* serialNumber) {
    if (!serialNumber)
        return -1;
    return WithInstrument(instrument, [&](auto& i) { i.serialNumber = serialNumber; });
}

int q5sim_instruments_set_connected(int instrument, int connected) {
    return WithInstrument(instrument, [&](auto& i) { i.connected = connected != 0; });
}

int q5sim_instruments_unplug(int instrument) {
    return Bank().Unplug(instrument);
}

int q5sim_instruments_send_device_message(int message, const char* text) {
    return InstrumentBank::SendDeviceMessage(message, text);
}

int q5sim_instruments_set_key_pressed(int instrument, int pressed) {
    return WithInstrument(instrument, [&](auto& i) { i.keyPressed = pressed != 0; });
}

int q5sim_instruments_set_integration_time(int instrument, double seconds) {
    if (!(seconds >= 0.0))
        return -1;
    return WithInstrument(instrument, [&](auto& i) { i.baseIntegrationTime = seconds; });
}

int q5sim_instruments_set_placement_factor(int instrument, double factor) {
    if (!(factor > 0.0))
        return -1;
    return WithInstrument(instrument, [&](auto& i) { i.placementFactor = factor; });
}

int q5sim_instruments_set_noise(int instrument, double repeatability, uint64_t seed) {
    return Bank().SetNoise(instrument, repeatability, seed) ? 0 : -1;
}

int q5sim_instruments_set_modes(int instrument, const char* modes) {
    if (!modes)
        return -1;
    return WithInstrument(instrument, [&](auto& i) {
        i.modes.clear();
        std::istringstream list(modes);
        std::string mode;
        while (std::getline(list, mode, ','))
            if (!mode.empty())
                i.modes.push_back(mode);
    });
}

int q5sim_instruments_set_white_reference(int instrument, const float values[Q5_SPECTRAL_VALUES]) {
    if (!values)
        return -1;
    return WithInstrument(instrument, [&](auto& i) {
        std::copy(values, values + Q5_SPECTRAL_VALUES, i.whiteReference.begin());
    });
}

int q5sim_instruments_set_free_sample(int instrument, const float spectrum[Q5_SPECTRAL_VALUES]) {
    if (!spectrum)
        return -1;
    return WithInstrument(instrument, [&](auto& i) {
        std::copy(spectrum, spectrum + Q5_SPECTRAL_VALUES, i.freeSample.begin());
    });
}

int q5sim_instruments_sample_count(int instrument) {
    const InstrumentBank::Instrument* found = Bank().Get(instrument);
    return found ? static_cast<int>(found->samples.size()) : -1;
}

int q5sim_instruments_get_sample(int instrument, int index, float spectrum[Q5_SPECTRAL_VALUES]) {
    const InstrumentBank::Instrument* found = Bank().Get(instrument);
    if (!found || !spectrum || index < 0 || static_cast<size_t>(index) >= found->samples.size())
        return -1;
    const auto& sample = found->samples[static_cast<size_t>(index)];
    std::copy(sample.begin(), sample.end(), spectrum);
    return 0;
}

int q5sim_instruments_get_correction(int instrument, const char* mode,
                                     float values[Q5_SPECTRAL_VALUES]) {
    const InstrumentBank::Instrument* found = Bank().Get(instrument);
    if (!found || !mode)
        return -1;
    const auto correction = found->corrections.find(mode);
    if (correction == found->corrections.end())
        return 0;
    if (values)
        std::copy(correction->second.begin(), correction->second.end(), values);
    return 1;
}

int q5sim_instruments_pending_positions(int instrument, unsigned short* positions, int capacity) {
    const InstrumentBank::Instrument* found = Bank().Get(instrument);
    if (!found)
        return -1;
    if (!found->positionsSet)
        return -1;
    const size_t count =
        std::min(found->positions.size(), static_cast<size_t>(std::max(capacity, 0)));
    if (positions)
        std::copy(found->positions.begin(), found->positions.begin() + static_cast<long>(count),
                  positions);
    return static_cast<int>(found->positions.size());
}

const char* q5sim_instruments_mode(int instrument) {
    const InstrumentBank::Instrument* found = Bank().Get(instrument);
    return found ? found->mode.c_str() : nullptr;
}

int q5sim_instruments_calls(const char* function) {
    return function ? Bank().Calls(function) : 0;
}

void q5sim_instruments_clear_calls(void) {
    Bank().ClearCalls();
}

void q5sim_instruments_fail_next(const char* function, int code) {
    if (function)
        Bank().FailNext(function, code);
}

} // extern "C"
