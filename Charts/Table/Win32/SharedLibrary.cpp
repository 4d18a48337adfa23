// SPDX-License-Identifier: MIT
#include "Charts/Table/SharedLibrary.h"

#include "Charts/ChartError.h"

#include <memory>
#include <vector>
#include <windows.h>

namespace Varneth::Charts {

namespace {

std::string SystemMessage(DWORD code) {
    char* text = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = length != 0 && text != nullptr ? std::string(text, length) : "";
    LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                message.back() == ' ' || message.back() == '.')) {
        message.pop_back();
    }
    return (message.empty() ? std::string("error") : message) + " (" + std::to_string(code) + ")";
}

std::string FullPath(const std::string& path) {
    const DWORD size = GetFullPathNameA(path.c_str(), 0, nullptr, nullptr);
    if (size == 0) {
        return path;
    }
    std::vector<char> full(size);
    const DWORD length = GetFullPathNameA(path.c_str(), size, full.data(), nullptr);
    return length == 0 || length >= size ? path : std::string(full.data(), length);
}

std::wstring Wide(const std::string& text) {
    const int size = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    if (size <= 0) {
        return std::wstring();
    }
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), size);
    wide.resize(static_cast<std::size_t>(size) - 1);
    return wide;
}

// Handles of this library's own: the module and the folder added to the search.
struct Loaded {
    HMODULE module = nullptr;
    DLL_DIRECTORY_COOKIE folder = nullptr;
};

} // namespace

SharedLibrary::SharedLibrary(const std::string& path) : path_(path) {
    // A name without a folder would be taken against the current directory.
    if (path.find_first_of("\\/:") == std::string::npos) {
        throw ChartError(ChartError::Kind::Driver, NotAPath(path));
    }
    const std::string full = FullPath(path);
    const std::size_t slash = full.find_last_of("\\/");
    auto loaded = std::make_unique<Loaded>();
    // The driver loads the instrument SDK with a search of the application's folder, the
    // system's and the folders added here: adding the driver's own folder lets a driver
    // outside q5t's folder (the simulated build in sim\) find the SDK that lies beside it.
    if (slash != std::string::npos) {
        loaded->folder = AddDllDirectory(Wide(full.substr(0, slash)).c_str());
    }
    // The libraries it was linked against come from its own folder, then the usual safe
    // places; never from the current directory.
    loaded->module = LoadLibraryExA(
        full.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    if (loaded->module == nullptr) {
        const DWORD code = GetLastError();
        if (loaded->folder != nullptr) {
            RemoveDllDirectory(loaded->folder);
        }
        throw ChartError(ChartError::Kind::Driver,
                         "cannot load the library '" + path + "': " + SystemMessage(code));
    }
    handle_ = loaded.release();
}

SharedLibrary::~SharedLibrary() {
    auto* loaded = static_cast<Loaded*>(handle_);
    FreeLibrary(loaded->module);
    if (loaded->folder != nullptr) {
        RemoveDllDirectory(loaded->folder);
    }
    delete loaded;
}

void* SharedLibrary::Find(const char* name) const {
    const HMODULE module = static_cast<Loaded*>(handle_)->module;
    if (FARPROC own = GetProcAddress(module, name)) {
        return reinterpret_cast<void*>(own);
    }
    // Unlike dlsym, GetProcAddress looks in one module only: look through the DLLs that
    // this one imports (the simulated build's q5sim.dll), as they were loaded with it.
    const auto* base = reinterpret_cast<const unsigned char*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports =
        headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0) {
        return nullptr;
    }
    for (const auto* entry =
             reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         entry->Name != 0; ++entry) {
        const HMODULE dependency =
            GetModuleHandleA(reinterpret_cast<const char*>(base + entry->Name));
        if (dependency == nullptr) {
            continue;
        }
        if (FARPROC found = GetProcAddress(dependency, name)) {
            return reinterpret_cast<void*>(found);
        }
    }
    return nullptr;
}

} // namespace Varneth::Charts
