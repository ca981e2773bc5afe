#pragma once
// Chooses the serial port and the line speed. It hands back two list
// positions; turning them into a device and a speed is the caller's work.

#include "res/Dialog.h"

#include <QStringList>

class QComboBox;

class CCommSettingsDlg : public CDialog {
    Q_OBJECT
public:
    // otherPorts follow "COM1" ... "COM4" in the port list, in order.
    CCommSettingsDlg(QWidget* pParent, const QStringList& otherPorts);

    int m_nPort = 0;     // "COM1"
    int m_nBaudRate = 3; // "9600"

protected:
    void DoDataExchange(bool bSave) override;

private:
    QComboBox* m_pPortCombo;
    QComboBox* m_pBaudRateCombo;
};
