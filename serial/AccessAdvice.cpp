#include "serial/AccessAdvice.h"

std::string DescribeAccessFix(const CDeviceGroup& group) {
    if (!group.strName.empty() && group.strName != "root" && group.bReadWrite) {
        return "join the group " + group.strName + " (sudo usermod -aG " + group.strName +
               " $USER), then log out and in again";
    }
    return "an administrator must grant access to it (a udev rule, or a group with read and "
           "write access to the device)";
}
