/*
 * Words the progress figures as one line of text, with the numbers already computed by the caller.
 */
#include "desktop/ReceiveFiguresText.h"

#include "res/Resource.h"
#include "res/StringTable.h"

std::string FormatReceiveFigures(const CProgressFigures& figures) {
    std::string strText = FormatResString(
        IDS_RECEIVE_FIGURES, {std::to_string(figures.nBlocks), std::to_string(figures.nTotalBlocks),
                              std::to_string(figures.nBytes), std::to_string(figures.nTotalBytes),
                              std::to_string(figures.nPercent)});
    // Rate and time left share one string, so both must be known before either is shown.
    if (figures.dRate && figures.dSecondsLeft) {
        strText += FormatResString(
            IDS_RECEIVE_RATE, {FormatRate(*figures.dRate), FormatDuration(*figures.dSecondsLeft)});
    }
    return strText;
}
