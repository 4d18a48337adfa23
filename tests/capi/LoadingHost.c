/* SPDX-License-Identifier: MIT */
/* A host for the loading tests, run as a process of its own so that the dynamic linker
 * reads the LD_LIBRARY_PATH and works in the folder that the test gives it: it loads the
 * driver named by its argument by path, makes a call that loads the instrument SDK, and
 * prints the call's result, the last error and every file named libostrel.so it holds. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <link.h>
#include <stdio.h>
#include <string.h>

static int PrintInstrumentSdk(struct dl_phdr_info* info, size_t size, void* data) {
    const char* slash = strrchr(info->dlpi_name, '/');
    (void)size;
    (void)data;
    if (strcmp(slash ? slash + 1 : info->dlpi_name, "libostrel.so") == 0)
        printf("instrument SDK %s\n", info->dlpi_name);
    return 0;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s DRIVER\n", argv[0]);
        return 2;
    }
    void* driver = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!driver) {
        fprintf(stderr, "%s\n", dlerror());
        return 3;
    }
    int (*isConnected)(void) = (int (*)(void))dlsym(driver, "Q5_IsConnected");
    const char* (*getOption)(const char*) =
        (const char* (*)(const char*))dlsym(driver, "Q5_GetOption");
    if (!isConnected || !getOption) {
        fprintf(stderr, "%s is no driver\n", argv[1]);
        return 4;
    }
    printf("Q5_IsConnected %d\n", isConnected());
    printf("LastError %s\n", getOption("LastError"));
    dl_iterate_phdr(&PrintInstrumentSdk, NULL);
    return 0;
}
