#pragma once
// What to tell a user who may not open a serial device. Joining the
// device's group helps only when that group may read and write it, and
// root's group must never be suggested: otherwise access is for an
// administrator to grant.

#include <string>

struct CDeviceGroup {
    std::string strName;     // "dialout"; empty when unknown
    bool bReadWrite = false; // the mode gives the group read and write access
};

// The fix, as a clause: "join the group dialout (sudo usermod -aG dialout
// $USER), then log out and in again", or that an administrator must grant
// access with a udev rule or a device group.
std::string DescribeAccessFix(const CDeviceGroup& group);
