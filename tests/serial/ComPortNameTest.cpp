// Where COMn lives on this system, and back: the port list labels a device
// COMn only if COMn opens that very device.

#include "serial/SerialSystem.h"

#include <gtest/gtest.h>

TEST(ComPortPath, EachComPortsPathLeadsBackToItsNumber) {
    for (int nPort : {1, 2, 4, 10, 256}) {
        EXPECT_EQ(GetComPortNumber(GetComPortPath(nPort)), nPort) << GetComPortPath(nPort);
    }
    EXPECT_EQ(GetComPortPath(1), "/dev/ttyS0");
}

TEST(ComPortPath, OtherDevicesHaveNoComNumber) {
    for (const char* pszPath : {"/dev/ttyUSB0", "/dev/ttyS", "/dev/ttyS0x", "/dev/ttyS-1", "ttyS0",
                                "/dev/ttyS00000000000000000001", ""}) {
        EXPECT_EQ(GetComPortNumber(pszPath), std::nullopt) << pszPath;
    }
}
