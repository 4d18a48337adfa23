// SPDX-License-Identifier: MIT
#include "ThreadTexts.h"

#include "Utilities/Tools/BestEffort.h"

#include <new>

using Varneth::Utilities::Tools::BestEffort;
using Varneth::Utilities::Tools::RecursiveMutexLock;

ThreadTexts::ThreadTexts() : slot_(&ThreadTexts::Release) {}

ThreadTexts::Registry::~Registry() {
    const RecursiveMutexLock lock(mutex);
    for (Text* text : texts)
        delete text;
}

std::string& ThreadTexts::ForThisThread() noexcept {
    if (Text* text = static_cast<Text*>(slot_.Get()))
        return text->text;
    if (!slot_.Usable())
        return shared_;
    Text* text = new (std::nothrow) Text{this, std::string()};
    if (!text)
        return shared_;
    bool kept = false;
    {
        const RecursiveMutexLock lock(registry_.mutex);
        // Out of memory for the registry: the shared text serves, and Q5_GetOption cannot
        // fail for it.
        BestEffort([&] { kept = registry_.texts.insert(text).second; });
        if (kept && !slot_.Set(text)) {
            registry_.texts.erase(text);
            kept = false;
        }
    }
    if (!kept) {
        delete text;
        return shared_;
    }
    return text->text;
}

void ThreadTexts::Release(void* released) {
    Text* text = static_cast<Text*>(released);
    {
        const RecursiveMutexLock lock(text->owner->registry_.mutex);
        text->owner->registry_.texts.erase(text);
    }
    delete text;
}
