// The send of the loader as a guide: what to do at the machine first, the
// send itself, then what a good load looks like and the offer of the check.

#include "desktop/VeltrinPresenter.h"

#include "loader/LoaderProgram.h"
#include "res/Resource.h"
#include "res/StringTable.h"

#include <string>

void CVeltrinPresenter::OnSendProgram() {
    if (!IsCommandEnabled(ID_SEND_PROGRAM)) {
        return;
    }
    const std::string_view text = ChooseLoaderText();
    const int nLength = GetLoaderSendLength(text);
    if (nLength <= 0) {
        return;
    }
    // The machine must be listening before the first byte goes.
    if (!m_form.AskOkCancel(FormatResString(IDS_SEND_STEPS, {std::to_string(m_nLineBitRate)}))) {
        return;
    }
    m_serialPort.Send(text.data(), nLength);
    if (!m_form.RunSendProgress(m_serialPort, nLength)) {
        return;
    }
    // No by default: an Enter pressed at once, before RUN, would start a
    // check that cannot succeed yet.
    if (m_form.AskQuestion(LoadResString(IDS_SEND_NEXT_STEPS), DesktopAnswer::No) ==
        DesktopAnswer::Yes) {
        OnCheckLink();
    }
}

std::string_view CVeltrinPresenter::ChooseLoaderText() {
    if (m_loaderTexts.size() < 2) {
        return m_loaderTexts.empty() ? std::string_view() : m_loaderTexts.front();
    }
    const bool bFast = m_form.AskQuestion(LoadResString(IDS_SEND_FAST_LOADER), DesktopAnswer::No) ==
                       DesktopAnswer::Yes;
    return m_loaderTexts[bFast ? 1 : 0];
}
