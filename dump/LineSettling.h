#pragma once
// After the PC's "ABORT" the loader finishes the data line it is sending and
// answers; one that had already finished answers nothing. A new request is
// safe only once it has answered or the line has been quiet long enough.

#include <chrono>

// How long the line must stay quiet after the PC's "ABORT" before a new
// request is safe when the target sends no "ABORT" back (it had already
// finished the block): two data lines at the line's speed, and BASIC's time
// between them.
std::chrono::milliseconds GetQuietTime(int nBaud);
// The longest wait for that answer or that quiet: a target that keeps the
// line busy after "ABORT" (noise, a flood, a trickle) is not waited for longer.
std::chrono::milliseconds GetSettleLimit(int nBaud);
