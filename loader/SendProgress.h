#pragma once
// How far the loader text has gone out, as both desktop forms show it.

// Whole per cent of nTotalBytes gone out while nRemaining are still queued,
// limited to 0..100; nothing queued (or no total) counts as all gone.
int GetSendProgressPercent(int nTotalBytes, int nRemaining);
