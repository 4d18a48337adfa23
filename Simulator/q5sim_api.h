// SPDX-License-Identifier: MIT
#pragma once
// Shared definitions of the q5sim C API.
#if defined(_WIN32)
#define Q5SIM_API __declspec(dllexport)
#else
#define Q5SIM_API __attribute__((visibility("default")))
#endif
