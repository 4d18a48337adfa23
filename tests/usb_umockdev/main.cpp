// SPDX-License-Identifier: MIT
#include "UmockdevConverter.h"

#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Without the preload library the testbed would be invisible to libusb and the real
    // system's devices would answer instead: skip, visibly.
    if (!q5test::UmockdevConverter::InMockEnvironment()) {
        std::printf("usb_umockdev skipped: not running under umockdev-wrapper\n");
        return Q5T_SKIP_CODE;
    }
    return RUN_ALL_TESTS();
}
