// SPDX-License-Identifier: MIT
// Each DLL of ours carries its own static copy of the GCC unwinder, which knows only the
// frames it registered. When the host process has already loaded the shared GCC runtime
// (a MinGW host built without -static), the start-up code of every DLL registers the DLL's
// frames with that runtime instead, and the DLL's own copy finds none of them: every
// exception thrown inside the DLL would end the process. The linker redirects the DLL's
// calls into the unwinder here (-Wl,--wrap, cmake/Q5Windows.cmake), and they go to the
// runtime that holds the frames. Against that shared runtime the host's frames and ours are
// known to one unwinder, so a Q5SDK::Exception thrown by the host's error handler also
// reaches the host.
#include <windows.h>

#include <unwind.h>

namespace {

/// The shared runtime if it was loaded before this DLL started, decided once, at start-up,
/// as the start-up code decided where to register the frames.
HMODULE SharedRuntime() {
    static const HMODULE module = GetModuleHandleA("libgcc_s_dw2-1.dll");
    return module;
}

const struct DecideAtStartUp {
    DecideAtStartUp() { SharedRuntime(); }
} decideAtStartUp;

template <class Fn>
Fn SharedFunction(const char* name) {
    const HMODULE module = SharedRuntime();
    return module ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)))
                  : nullptr;
}

} // namespace

// cmake/Q5Windows.cmake wraps each entry named on a line that begins with Q5_UNWINDER_ENTRY(
// below, its name the second argument on that line: an entry is added here alone.
#define Q5_UNWINDER_ENTRY(result, name, parameters, arguments)                                     \
    extern "C" result __real_##name parameters;                                                    \
    extern "C" result __wrap_##name parameters {                                                   \
        static const auto shared = SharedFunction<result(*) parameters>(#name);                    \
        return shared ? shared arguments : __real_##name arguments;                                \
    }

Q5_UNWINDER_ENTRY(_Unwind_Reason_Code, _Unwind_RaiseException, (_Unwind_Exception * e), (e))
Q5_UNWINDER_ENTRY(void, _Unwind_Resume, (_Unwind_Exception * e), (e))
Q5_UNWINDER_ENTRY(_Unwind_Reason_Code, _Unwind_Resume_or_Rethrow, (_Unwind_Exception * e), (e))
Q5_UNWINDER_ENTRY(void, _Unwind_DeleteException, (_Unwind_Exception * e), (e))
Q5_UNWINDER_ENTRY(void*, _Unwind_GetLanguageSpecificData, (_Unwind_Context * c), (c))
Q5_UNWINDER_ENTRY(_Unwind_Ptr, _Unwind_GetRegionStart, (_Unwind_Context * c), (c))
Q5_UNWINDER_ENTRY(_Unwind_Ptr, _Unwind_GetIPInfo, (_Unwind_Context * c, int* before), (c, before))
Q5_UNWINDER_ENTRY(_Unwind_Ptr, _Unwind_GetIP, (_Unwind_Context * c), (c))
Q5_UNWINDER_ENTRY(_Unwind_Word, _Unwind_GetGR, (_Unwind_Context * c, int i), (c, i))
Q5_UNWINDER_ENTRY(void, _Unwind_SetGR, (_Unwind_Context * c, int i, _Unwind_Word v), (c, i, v))
Q5_UNWINDER_ENTRY(void, _Unwind_SetIP, (_Unwind_Context * c, _Unwind_Ptr v), (c, v))
Q5_UNWINDER_ENTRY(_Unwind_Ptr, _Unwind_GetDataRelBase, (_Unwind_Context * c), (c))
Q5_UNWINDER_ENTRY(_Unwind_Ptr, _Unwind_GetTextRelBase, (_Unwind_Context * c), (c))
Q5_UNWINDER_ENTRY(_Unwind_Word, _Unwind_GetCFA, (_Unwind_Context * c), (c))
Q5_UNWINDER_ENTRY(_Unwind_Reason_Code, _Unwind_Backtrace, (_Unwind_Trace_Fn f, void* a), (f, a))
Q5_UNWINDER_ENTRY(_Unwind_Reason_Code, _Unwind_ForcedUnwind,
                  (_Unwind_Exception * e, _Unwind_Stop_Fn stop, void* a), (e, stop, a))
