// SPDX-License-Identifier: MIT
// What the controller keeps from one process to the next while the table stays powered.
#include "Firmware.h"

#include "StateTable.h"
#include "World.h"

#include <algorithm>

namespace q5sim {

namespace {

constexpr double MaxU32 = 4294967295.0;
// Table coordinates fit the controller's 16-bit position words.
constexpr StateRange Coordinate{-32768.0, 32767.0};

} // namespace

// The tables are never destroyed: the world is kept when the simulator is unloaded, after
// the statics of this file may be gone.

const StateTable<Firmware>& Firmware::MemoryTable() {
    using Table = StateTable<Firmware>;
    static const Table& table = *new Table{
        Table::Value("flash", &Firmware::flash_),
        Table::Value("ram", &Firmware::ram_),
    };
    return table;
}

const StateTable<Firmware>& Firmware::ControllerTable() {
    using Table = StateTable<Firmware>;
    static const Table& table = *new Table{
        Table::Value("mode", &Firmware::mode_, {0, 4}),
        Table::Value("lastError", &Firmware::lastError_),
        Table::Value("scanDelayMs", &Firmware::scanDelayMs_),
        Table::Value("referenced", &Firmware::referenced_),
        Table::Value("foilOn", &Firmware::foilOn_),
        Table::Value("foilButtonOff", &Firmware::foilButtonOff_),
        Table::Value("currentInterrupt", &Firmware::currentInterrupt_),
        Table::Value("currentDrawn", &Firmware::currentDrawn_),
        Table::Numbers("counters", Table::Each(&Firmware::counters_, {0.0, MaxU32})),
        Table::Value("config", &Firmware::config_, {0, 2}),
        Table::Numbers("limits", {Table::Of(&Firmware::xMin_, Coordinate),
                                  Table::Of(&Firmware::xMax_, Coordinate),
                                  Table::Of(&Firmware::yMin_, Coordinate),
                                  Table::Of(&Firmware::yMax_, Coordinate),
                                  Table::Of(&Firmware::maxSpeed_, {0.0, 65535.0})}),
        Table::Numbers("newBlock",
                       {Table::Of(&Firmware::newBlock_, &NewBlockStatus::version, {0.0, 255.0}),
                        Table::Of(&Firmware::newBlock_, &NewBlockStatus::address, {0.0, MaxU32}),
                        Table::Of(&Firmware::newBlock_, &NewBlockStatus::value,
                                  {-2147483648.0, 2147483647.0})}),
        // The head where its moves end: the next process finds it standing there.
        Table::Numbers("head", {{[](const Firmware& f) { return f.RestPosition().first; },
                                 [](Firmware& f, double x) { f.restX_ = x; }, Coordinate},
                                {[](const Firmware& f) { return f.RestPosition().second; },
                                 [](Firmware& f, double y) { f.restY_ = y; }, Coordinate}}),
        Table::Numbers("ramp", {Table::Of(&Firmware::ramp_, &Segment::a, {0.0, MaxU32}),
                                Table::Of(&Firmware::ramp_, &Segment::b, {0.0, MaxU32}),
                                Table::Of(&Firmware::ramp_, &Segment::c, {0.0, 65535.0}),
                                Table::Of(&Firmware::ramp_, &Segment::distance, {0.0, 1.8e19}),
                                Table::Of(&Firmware::ramp_, &Segment::startUs, {0.0, 1.8e19})}),
        Table::Numbers("unlocked", Table::Each(&Firmware::unlocked_, {0.0, 1.0})),
        Table::Computed<uint64_t>(
            "prepared", [](const Firmware& f) { return uint64_t(f.prepared_.to_ulong()); },
            [](Firmware& f, uint64_t bits) { f.prepared_ = std::bitset<15>(bits); },
            {0.0, 32767.0}),
        Table::Value("ignoreUntilUs", &Firmware::ignoreUntilUs_),
        // A frame the controller is receiving: the rest of it may still come.
        Table::Computed<std::string>(
            "frame", [](const Firmware& f) { return f.inFrame_ ? f.frame_ : std::string(); },
            [](Firmware& f, std::string frame) {
                f.inFrame_ = !frame.empty();
                f.frame_ = std::move(frame);
            }),
    };
    return table;
}

std::pair<double, double> Firmware::RestPosition() const {
    double x = 0.0, y = 0.0;
    HeadPositionAt(std::max(busyUntilUs_, world_.Clock().NowUs()), x, y);
    return {x, y};
}

void Firmware::SaveState(StateArchive& a, const std::string& prefix) const {
    MemoryTable().Save(*this, a, prefix);
    ControllerTable().Save(*this, a, prefix);
}

void Firmware::SaveControllerState(StateArchive& a, const std::string& prefix) const {
    ControllerTable().Save(*this, a, prefix);
}

bool Firmware::LoadState(const StateArchive& a, const std::string& prefix) {
    if (!MemoryTable().Load(*this, a, prefix) || !ControllerTable().Load(*this, a, prefix))
        return false;
    // Mode 3 is no mode of the controller's.
    if (mode_ == 3)
        return a.Reject(prefix + "mode");
    // The head stands where it stopped; the moves that brought it there are history.
    segments_.clear();
    ramp_.x0 = ramp_.x1 = restX_;
    ramp_.y0 = ramp_.y1 = restY_;
    busyUntilUs_ = 0;
    output_.clear();
    return true;
}

} // namespace q5sim
