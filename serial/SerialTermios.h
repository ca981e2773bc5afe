#pragma once
// The line settings in their termios form, for the POSIX serial device.

#include "serial/SerialLine.h"

#include <termios.h>

// The termios speed code of one of the five speeds; B9600 for any other.
speed_t GetTermiosSpeed(int nBitsPerSecond);

// Puts the settings into t as a raw line: no echo, no signals, no line editing,
// no output processing, reads that return what has arrived (VMIN 1, VTIME 0 on
// a non-blocking descriptor: EAGAIN when nothing has, 0 only after a hang-up).
// Fields that the settings do not concern (HUPCL, the other control characters)
// keep the values t held.
void ApplyLineSettings(const CSerialLineSettings& settings, termios& t);
