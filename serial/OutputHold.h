#pragma once
// Output that an XOFF from the line holds back: a cancelled exchange must
// get its "ABORT" past a machine that stopped us.

#include "serial/SerialPort.h"

// Lets output go that an XOFF from the line holds back. The kernel restarts
// it only on XON, or when XON/XOFF is switched off: so it is switched off
// and on again. Nothing happens on a closed port.
void ReleaseOutputHold(CSerialPort& port);
