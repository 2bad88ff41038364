// System functions looked up by name: the calls older systems lack, and the libraries the player loads only
// when a screen needs them (importing them loads them, and what they load, at every start). One form for
// every site: the function's type, its library and its name; null when either is missing. A library loaded
// here is kept for the life of the process. Sites keep the answer in a function-local static.
#pragma once
#include <windows.h>

// `name` in a module the caller holds (null module: null).
template <typename Fn>
Fn ProcOf(HMODULE module, const char* name) {
    return module ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

// `name` in `library`, loaded unless it is already.
template <typename Fn>
Fn SystemCall(const char* library, const char* name) {
    HMODULE module = GetModuleHandleA(library);
    if (!module) module = LoadLibraryA(library);
    return ProcOf<Fn>(module, name);
}
