// SPDX-License-Identifier: MIT
#include "q5sim_firmware.h"

#include "Firmware.h"
#include "World.h"

#include <algorithm>
#include <string>

namespace {

template <class Action>
int WithFirmware(int table, Action action) {
    q5sim::World& world = q5sim::World::Get();
    if (table < 0 || static_cast<size_t>(table) >= world.TableCount())
        return -1;
    return action(world.GetFirmware(static_cast<size_t>(table)));
}

template <class Field>
int SetFault(int table, Field field, int count) {
    return WithFirmware(table, [&](q5sim::Firmware& f) {
        f.Faults().*field = std::max(count, 0);
        return 0;
    });
}

} // namespace

extern "C" {

int q5sim_firmware_busy(int table, int count) {
    return SetFault(table, &q5sim::FirmwareFaults::busy, count);
}

int q5sim_firmware_reject(int table, int count) {
    return SetFault(table, &q5sim::FirmwareFaults::rejected, count);
}

int q5sim_firmware_lose_answers(int table, int count) {
    return SetFault(table, &q5sim::FirmwareFaults::lost, count);
}

int q5sim_firmware_late_answer(int table, unsigned ms) {
    return WithFirmware(table, [&](q5sim::Firmware& f) {
        f.Faults().lateMs = ms;
        return 0;
    });
}

int q5sim_firmware_foreign_answers(int table, int count) {
    return SetFault(table, &q5sim::FirmwareFaults::foreign, count);
}

int q5sim_firmware_corrupt_checksums(int table, int count) {
    return SetFault(table, &q5sim::FirmwareFaults::corruptChecksum, count);
}

int q5sim_firmware_stray_bytes(int table, const char* bytes, int count) {
    return WithFirmware(table, [&](q5sim::Firmware& f) {
        if (bytes && count > 0)
            f.Faults().stray.append(bytes, static_cast<size_t>(count));
        return 0;
    });
}

int q5sim_firmware_force_error(int table, const char* letters, int code) {
    return WithFirmware(table, [&](q5sim::Firmware& f) {
        if (!letters || !*letters || code < 0 || code > 35)
            return -2;
        f.Faults().forcedError[letters].push_back(static_cast<uint8_t>(code));
        return 0;
    });
}

int q5sim_firmware_fail_flash_write(int table, int nth, int code) {
    return WithFirmware(table, [&](q5sim::Firmware& f) {
        if (code < 0 || code > 35)
            return -2;
        f.Faults().flashWriteFailsAt = std::max(nth, 0);
        f.Faults().flashWriteFailCode = static_cast<uint8_t>(code);
        return 0;
    });
}

int q5sim_firmware_remove_config_block(int table) {
    return WithFirmware(table, [](q5sim::Firmware& f) {
        f.RemoveConfigBlock();
        return 0;
    });
}

int q5sim_firmware_clear_white_base(int table) {
    return WithFirmware(table, [](q5sim::Firmware& f) {
        f.ClearWhiteBase();
        return 0;
    });
}

int q5sim_firmware_invalid_error_chars(int table, int count) {
    return SetFault(table, &q5sim::FirmwareFaults::invalidErrorCharacter, count);
}

int q5sim_firmware_unplug_at_command(int table) {
    return WithFirmware(table, [](q5sim::Firmware& f) {
        f.Faults().unplugAtCommand = true;
        return 0;
    });
}

int q5sim_firmware_target(int table, const char* letters) {
    return WithFirmware(table, [&](q5sim::Firmware& f) {
        f.Faults().target = letters ? letters : "";
        return 0;
    });
}

int q5sim_firmware_clear_faults(int table) {
    return WithFirmware(table, [](q5sim::Firmware& f) {
        f.Faults() = q5sim::FirmwareFaults();
        return 0;
    });
}

int q5sim_firmware_mode(int table) {
    return WithFirmware(table, [](q5sim::Firmware& f) { return f.Mode(); });
}

int q5sim_firmware_commands_received(int table, const char* letters) {
    return WithFirmware(
        table, [&](q5sim::Firmware& f) { return letters ? f.CommandsReceived(letters) : 0; });
}

int q5sim_firmware_motion_us(int table, uint64_t* us) {
    return WithFirmware(table, [&](q5sim::Firmware& f) {
        if (us)
            *us = f.MotionUs();
        return 0;
    });
}

int q5sim_firmware_head_position(int table, double* x, double* y) {
    return WithFirmware(table, [&](q5sim::Firmware& f) {
        double hx = 0, hy = 0;
        f.HeadPositionAt(q5sim::World::Get().Clock().NowUs(), hx, hy);
        if (x)
            *x = hx;
        if (y)
            *y = hy;
        return 0;
    });
}

int q5sim_firmware_read_flash(int table, unsigned address, unsigned char* buffer, unsigned count) {
    return WithFirmware(table, [&](q5sim::Firmware& f) {
        const auto& flash = f.Flash();
        if (address > flash.size() || count > flash.size() - address || (!buffer && count))
            return -2;
        std::copy(flash.begin() + address, flash.begin() + address + count, buffer);
        return 0;
    });
}

} // extern "C"
