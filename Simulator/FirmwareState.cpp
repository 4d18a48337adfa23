// SPDX-License-Identifier: MIT
// What the controller keeps from one process to the next while the table stays powered.
#include "Firmware.h"

#include "StateArchive.h"

namespace q5sim {

namespace {

// Every value finite and within [low, high], so that the conversions below are exact.
bool Within(const StateArchive& a, const std::string& key, const std::vector<double>& values,
            size_t from, size_t to, double low, double high) {
    for (size_t i = from; i < to && i < values.size(); ++i)
        if (!(values[i] >= low && values[i] <= high))
            return a.Reject(key);
    return true;
}

constexpr double MaxU32 = 4294967295.0;

} // namespace

void Firmware::SaveState(StateArchive& a, const std::string& p, uint64_t atUs) const {
    a.SetBytes(p + "flash", flash_.data(), flash_.size());
    a.SetBytes(p + "ram", ram_.data(), ram_.size());
    a.SetInteger(p + "mode", mode_);
    a.SetInteger(p + "lastError", lastError_);
    a.SetInteger(p + "scanDelayMs", scanDelayMs_);
    a.SetInteger(p + "referenced", referenced_);
    a.SetInteger(p + "foilOn", foilOn_);
    a.SetInteger(p + "foilButtonOff", foilButtonOff_);
    a.SetInteger(p + "currentInterrupt", currentInterrupt_);
    a.SetInteger(p + "currentDrawn", currentDrawn_);
    std::vector<double> counters(std::begin(counters_), std::end(counters_));
    a.SetNumbers(p + "counters", counters);
    a.SetInteger(p + "config", int(config_));
    a.SetNumbers(p + "limits",
                 {double(xMin_), double(xMax_), double(yMin_), double(yMax_), double(maxSpeed_)});
    a.SetNumbers(p + "newBlock",
                 {double(newBlock_.version), double(newBlock_.address), double(newBlock_.value)});
    double x = 0.0, y = 0.0;
    HeadPositionAt(atUs, x, y);
    a.SetNumbers(p + "head", {x, y});
    a.SetNumbers(p + "ramp", {double(ramp_.a), double(ramp_.b), double(ramp_.c), ramp_.distance,
                              double(ramp_.startUs)});
    a.SetNumbers(p + "unlocked",
                 {double(unlocked_[0]), double(unlocked_[1]), double(unlocked_[2])});
    a.SetUnsigned(p + "prepared", prepared_.to_ulong());
    a.SetUnsigned(p + "ignoreUntilUs", ignoreUntilUs_);
    a.SetText(p + "frame", inFrame_ ? frame_ : std::string());
}

bool Firmware::LoadState(const StateArchive& a, const std::string& p) {
    std::vector<uint8_t> flash(FlashSize), ram(RamSize);
    int mode = 0, config = 0;
    uint8_t lastError = 0;
    uint16_t scanDelay = 0;
    bool flags[6] = {};
    const char* const flagNames[6] = {"referenced",       "foilOn",       "foilButtonOff",
                                      "currentInterrupt", "currentDrawn", nullptr};
    std::vector<double> counters, limits, newBlock, head, ramp, unlocked;
    uint64_t prepared = 0, ignoreUntil = 0;
    std::string frame;
    bool ok =
        a.GetBytes(p + "flash", flash.data(), flash.size()) &&
        a.GetBytes(p + "ram", ram.data(), ram.size()) && a.GetInRange(p + "mode", mode, 0, 4) &&
        (mode != 3 || a.Reject(p + "mode")) && a.GetInRange(p + "lastError", lastError, 0, 255) &&
        a.GetInRange(p + "scanDelayMs", scanDelay, 0, 0xFFFF) &&
        a.GetInRange(p + "config", config, 0, 2) && a.GetNumbers(p + "counters", counters, 7) &&
        Within(a, p + "counters", counters, 0, 7, 0.0, MaxU32) &&
        a.GetNumbers(p + "limits", limits, 5) &&
        Within(a, p + "limits", limits, 0, 4, -32768.0, 32767.0) &&
        Within(a, p + "limits", limits, 4, 5, 0.0, 65535.0) &&
        a.GetNumbers(p + "newBlock", newBlock, 3) &&
        Within(a, p + "newBlock", newBlock, 0, 1, 0.0, 255.0) &&
        Within(a, p + "newBlock", newBlock, 1, 2, 0.0, MaxU32) &&
        Within(a, p + "newBlock", newBlock, 2, 3, -2147483648.0, 2147483647.0) &&
        a.GetNumbers(p + "head", head, 2) && Within(a, p + "head", head, 0, 2, -32768.0, 32767.0) &&
        a.GetNumbers(p + "ramp", ramp, 5) && Within(a, p + "ramp", ramp, 0, 2, 0.0, MaxU32) &&
        Within(a, p + "ramp", ramp, 2, 3, 0.0, 65535.0) &&
        Within(a, p + "ramp", ramp, 3, 5, 0.0, 1.8e19) &&
        a.GetNumbers(p + "unlocked", unlocked, 3) &&
        Within(a, p + "unlocked", unlocked, 0, 3, 0.0, 1.0) &&
        a.GetUnsigned(p + "prepared", prepared) &&
        (prepared < (1u << 15) || a.Reject(p + "prepared")) &&
        a.GetUnsigned(p + "ignoreUntilUs", ignoreUntil) && a.GetText(p + "frame", frame);
    for (size_t i = 0; ok && flagNames[i]; ++i)
        ok = a.GetInRange(p + flagNames[i], flags[i], 0, 1);
    if (!ok)
        return false;

    flash_ = std::move(flash);
    ram_ = std::move(ram);
    mode_ = mode;
    lastError_ = lastError;
    scanDelayMs_ = scanDelay;
    referenced_ = flags[0];
    foilOn_ = flags[1];
    foilButtonOff_ = flags[2];
    currentInterrupt_ = flags[3];
    currentDrawn_ = flags[4];
    for (size_t i = 0; i < 7; ++i)
        counters_[i] = static_cast<uint32_t>(counters[i]);
    config_ = ConfigState(config);
    xMin_ = int32_t(limits[0]);
    xMax_ = int32_t(limits[1]);
    yMin_ = int32_t(limits[2]);
    yMax_ = int32_t(limits[3]);
    maxSpeed_ = uint16_t(limits[4]);
    newBlock_ = {uint8_t(newBlock[0]), uint32_t(newBlock[1]), int32_t(newBlock[2])};
    // The head stands where it stopped; the moves that brought it there are history.
    segments_.clear();
    restX_ = head[0];
    restY_ = head[1];
    ramp_ = Segment{};
    ramp_.a = uint32_t(ramp[0]);
    ramp_.b = uint32_t(ramp[1]);
    ramp_.c = uint16_t(ramp[2]);
    ramp_.distance = ramp[3];
    ramp_.startUs = uint64_t(ramp[4]);
    ramp_.x0 = ramp_.x1 = head[0];
    ramp_.y0 = ramp_.y1 = head[1];
    busyUntilUs_ = 0;
    output_.clear();
    for (size_t i = 0; i < 3; ++i)
        unlocked_[i] = unlocked[i] != 0.0;
    prepared_ = std::bitset<15>(prepared);
    ignoreUntilUs_ = ignoreUntil;
    inFrame_ = !frame.empty();
    frame_ = frame;
    return true;
}

} // namespace q5sim
