#pragma once
// The receive progress dialog's line of figures, in the application's
// language: the blocks and bytes done of the whole, the per cent and, once
// known, the rate and the time left.

#include "transfer/ProgressFigures.h"

#include <string>

std::string FormatReceiveFigures(const CProgressFigures& figures);
