#pragma once
// The modeless dialog that shows a ROM receive's progress (Win32 form).
// Cancel only tells the view; the view closes the dialog when it has
// abandoned the transfer.

#include "res/DialogWin32.h"

#include <string>

class CReceiveProgressDlg : public CDialog {
public:
    // hView: where Cancel is reported, as WM_RECEIVE_CANCEL.
    explicit CReceiveProgressDlg(HWND hView);

    // Moves the bar to nBytes of m_nTotalBytes, in whole per cent.
    void SetProgress(int nBytes);
    // The line of figures under the bar; UTF-8.
    void SetFigures(const std::string& strText);
    // The line above the bar; UTF-8.
    void SetHeading(const std::string& strText);
    // The line on the line's silence and the link check's button beside it;
    // empty hides both.
    void SetSilence(const std::string& strText);

    int m_nTotalBytes = 0; // bytes of the whole transfer, the 100 % mark

protected:
    // Posts WM_RECEIVE_CANCEL to the view and leaves the dialog open.
    void OnCancel() override;
    BOOL OnInitDialog() override;
    // The link check's button posts WM_CHECK_LINE_SILENT to the view.
    void OnCommand(int nId, int nCode) override;

private:
    HWND m_hView;
};
