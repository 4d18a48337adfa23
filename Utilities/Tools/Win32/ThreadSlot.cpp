// SPDX-License-Identifier: MIT
// The Windows half of ThreadSlot: a fiber-local slot, whose callback runs as a thread (the
// fiber it runs) ends, and for the values still set when the slot is freed.
#include "Utilities/Tools/ThreadSlot.h"

#include <new>
#include <windows.h>

namespace Varneth::Utilities::Tools {

namespace {

// What a thread's slot holds: the callback is the system's (WINAPI) and gets the value
// alone, so the value carries the release with it.
struct Cell {
    ThreadSlot::Release release;
    void* value;
};

VOID WINAPI ReleaseCell(PVOID data) {
    Cell* cell = static_cast<Cell*>(data);
    if (cell && cell->value)
        cell->release(cell->value);
    delete cell;
}

} // namespace

struct ThreadSlot::Native {
    DWORD index = FLS_OUT_OF_INDEXES;
    Release release = nullptr;
};

ThreadSlot::ThreadSlot(Release release) noexcept : native_(new (std::nothrow) Native()) {
    if (native_) {
        native_->release = release;
        native_->index = FlsAlloc(&ReleaseCell);
    }
}

ThreadSlot::~ThreadSlot() {
    if (Usable())
        FlsFree(native_->index);
}

bool ThreadSlot::Usable() const noexcept {
    return native_ && native_->index != FLS_OUT_OF_INDEXES;
}

void* ThreadSlot::Get() const noexcept {
    const Cell* cell = Usable() ? static_cast<Cell*>(FlsGetValue(native_->index)) : nullptr;
    return cell ? cell->value : nullptr;
}

bool ThreadSlot::Set(void* value) noexcept {
    if (!Usable())
        return false;
    if (Cell* cell = static_cast<Cell*>(FlsGetValue(native_->index))) {
        cell->value = value;
        return true;
    }
    Cell* cell = new (std::nothrow) Cell{native_->release, value};
    if (cell && FlsSetValue(native_->index, cell))
        return true;
    delete cell;
    return false;
}

} // namespace Varneth::Utilities::Tools
