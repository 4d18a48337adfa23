// SPDX-License-Identifier: MIT
// The POSIX half of ThreadSlot: a thread key, whose destructor the ending thread runs.
#include "Utilities/Tools/ThreadSlot.h"

#include <pthread.h>

#include <new>

namespace Varneth::Utilities::Tools {

struct ThreadSlot::Native {
    pthread_key_t key{};
    bool usable = false;
};

ThreadSlot::ThreadSlot(Release release) noexcept : native_(new (std::nothrow) Native()) {
    if (native_)
        native_->usable = pthread_key_create(&native_->key, release) == 0;
}

ThreadSlot::~ThreadSlot() {
    // Runs no destructor: the threads' values stay with their owner.
    if (Usable())
        pthread_key_delete(native_->key);
}

bool ThreadSlot::Usable() const noexcept {
    return native_ && native_->usable;
}

void* ThreadSlot::Get() const noexcept {
    return Usable() ? pthread_getspecific(native_->key) : nullptr;
}

bool ThreadSlot::Set(void* value) noexcept {
    return Usable() && pthread_setspecific(native_->key, value) == 0;
}

} // namespace Varneth::Utilities::Tools
