// SPDX-License-Identifier: MIT
#include "q5sim_converter.h"

#include "Converter.h"
#include "World.h"

namespace {

template <class Action>
int WithConverter(int table, Action action) {
    q5sim::World& world = q5sim::World::Get();
    if (table < 0 || static_cast<size_t>(table) >= world.TableCount())
        return -1;
    return action(world.GetConverter(static_cast<size_t>(table)));
}

uint32_t Count(int count) {
    return count > 0 ? static_cast<uint32_t>(count) : 0u;
}

} // namespace

extern "C" {

int q5sim_converter_line_ready(int table) {
    return WithConverter(table, [](q5sim::Converter& c) { return c.IsLineReady() ? 1 : 0; });
}

int q5sim_converter_unplug(int table, int unplugged) {
    return WithConverter(table, [&](q5sim::Converter& c) {
        c.SetUnplugged(unplugged != 0);
        return 0;
    });
}

int q5sim_converter_drop_bytes(int table, int direction, int count) {
    return WithConverter(table, [&](q5sim::Converter& c) {
        c.DropBytes(direction == Q5SIM_TO_HOST, Count(count));
        return 0;
    });
}

int q5sim_converter_corrupt_bytes(int table, int direction, int count) {
    return WithConverter(table, [&](q5sim::Converter& c) {
        c.CorruptBytes(direction == Q5SIM_TO_HOST, Count(count));
        return 0;
    });
}

int q5sim_converter_inject_stray(int table, const char* bytes, int count) {
    return WithConverter(table, [&](q5sim::Converter& c) {
        if (bytes && count > 0)
            c.InjectStray(std::string(bytes, static_cast<size_t>(count)));
        return 0;
    });
}

int q5sim_converter_one_byte_tail(int table, int transfers) {
    return WithConverter(table, [&](q5sim::Converter& c) {
        c.OneByteTail(Count(transfers));
        return 0;
    });
}

int q5sim_converter_clear_status_bit(int table, int transfers) {
    return WithConverter(table, [&](q5sim::Converter& c) {
        c.ClearStatusBit(Count(transfers));
        return 0;
    });
}

int q5sim_converter_withhold_end(int table, int transfers) {
    return WithConverter(table, [&](q5sim::Converter& c) {
        c.WithholdEnd(Count(transfers));
        return 0;
    });
}

int q5sim_converter_clear_faults(int table) {
    return WithConverter(table, [&](q5sim::Converter& c) {
        c.ClearFaults();
        return 0;
    });
}

int q5sim_converter_set_serial(int table, const char* serial) {
    return WithConverter(table, [&](q5sim::Converter& c) {
        c.SetSerialNumber(serial ? serial : "");
        return 0;
    });
}

} // extern "C"
