#pragma once
// Chooses the serial port and the line speed (Win32 form). It hands back two
// list positions; turning them into a device and a speed is the caller's work.

#include "res/DialogWin32.h"

#include <string>
#include <vector>

class CCommSettingsDlg : public CDialog {
public:
    // otherPorts (UTF-8) follow "COM1" ... "COM4" in the port list, in order.
    CCommSettingsDlg(HWND hParent, std::vector<std::string> otherPorts);

    int m_nPort = 0;     // "COM1"
    int m_nBaudRate = 3; // "9600"

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(bool bSave) override;

private:
    std::vector<std::string> m_otherPorts;
};
