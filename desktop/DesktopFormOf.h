#pragma once
// The part of a desktop form that both forms do alike with their own
// toolkit's classes: running the presenter's dialogs and keeping its
// modeless windows. Each form's dialog classes have the same members, so
// this template runs either set; it is free of any toolkit itself.
//
// The dialog classes are the form's own, given in this order: settings, ROM
// selection, send progress, receive progress, link check, identification.
// TForm, which derives from this, gives
//   GetDialogOwner()     the owner of a modal dialog and of the identification
//   GetBoxOwner()        the main window once it shows, else none
//   GetModelessParent()  the window the progress and link check dialogs post to
//   ToDialogPorts(list)  the settings dialog's list of other ports
//   ShowModeless(dlg)    shows a modeless dialog without waiting for it

#include "desktop/DesktopForm.h"
#include "res/Resource.h"

#include <memory>

template <class TForm, class TCommSettingsDlg, class TRomSelectDlg, class TSendProgressDlg,
          class TReceiveProgressDlg, class TLinkCheckDlg, class TIdentifyDlg>
class CDesktopFormOf : public CDesktopForm {
public:
    // The modeless windows while they show, else null.
    TReceiveProgressDlg* GetProgressDlg() const { return m_pProgressDlg.get(); }
    TLinkCheckDlg* GetLinkCheckDlg() const { return m_pLinkCheckDlg.get(); }
    TIdentifyDlg* GetIdentifyDlg() const { return m_pIdentifyDlg.get(); }

protected:
    // The form's destructor calls it while the presenter, whose table the
    // identification reads, is still there.
    void CloseWindows() {
        m_pProgressDlg.reset();
        m_pLinkCheckDlg.reset();
        m_pIdentifyDlg.reset();
    }

private:
    TForm& Form() { return static_cast<TForm&>(*this); }

    std::optional<CCommChoice>
    RunCommSettings(const std::vector<std::string>& otherPorts) override {
        // Fresh each time: every showing starts from "COM1" and "9600". At
        // start the main window does not show yet, and the dialog stands alone.
        TCommSettingsDlg dlg(Form().GetBoxOwner(), TForm::ToDialogPorts(otherPorts));
        if (dlg.DoModal() != IDOK) {
            return std::nullopt;
        }
        return CCommChoice{dlg.m_nPort, dlg.m_nBaudRate};
    }
    std::optional<std::vector<RomFileType>> RunRomSelect() override {
        TRomSelectDlg dlg(Form().GetDialogOwner());
        if (dlg.DoModal() != IDOK) {
            return std::nullopt;
        }
        return dlg.m_selectedTypes;
    }
    bool RunSendProgress(CSerialPort& port, int nTotalBytes) override {
        TSendProgressDlg dlg(Form().GetDialogOwner());
        dlg.m_pPort = &port;
        dlg.m_nTotalBytes = nTotalBytes;
        return dlg.DoModal() == IDOK;
    }

    void OpenReceiveProgress() override {
        m_pProgressDlg = std::make_unique<TReceiveProgressDlg>(Form().GetModelessParent());
        TForm::ShowModeless(*m_pProgressDlg);
    }
    void UpdateReceiveProgress(int nBytes, int nTotalBytes) override {
        if (m_pProgressDlg) {
            m_pProgressDlg->m_nTotalBytes = nTotalBytes;
            m_pProgressDlg->SetProgress(nBytes);
        }
    }
    void ShowReceiveFigures(const std::string& strText) override {
        if (m_pProgressDlg) {
            m_pProgressDlg->SetFigures(strText);
        }
    }
    void ShowReceiveHeading(const std::string& strText) override {
        if (m_pProgressDlg) {
            m_pProgressDlg->SetHeading(strText);
        }
    }
    void ShowReceiveSilence(const std::string& strText) override {
        if (m_pProgressDlg) {
            m_pProgressDlg->SetSilence(strText);
        }
    }
    void CloseReceiveProgress() override { m_pProgressDlg.reset(); }

    void OpenLinkCheck() override {
        m_pLinkCheckDlg = std::make_unique<TLinkCheckDlg>(Form().GetModelessParent());
        TForm::ShowModeless(*m_pLinkCheckDlg);
    }
    void CloseLinkCheck() override { m_pLinkCheckDlg.reset(); }

    void OpenIdentify(const CVeltrinDoc& doc, const CKnownRomTable& table) override {
        m_pIdentifyDlg.reset();
        m_pIdentifyDlg = std::make_unique<TIdentifyDlg>(doc, table, Form().GetDialogOwner());
        m_pIdentifyDlg->ShowModeless();
    }
    void CloseIdentify() override { m_pIdentifyDlg.reset(); }

    std::unique_ptr<TReceiveProgressDlg> m_pProgressDlg;
    std::unique_ptr<TLinkCheckDlg> m_pLinkCheckDlg;
    std::unique_ptr<TIdentifyDlg> m_pIdentifyDlg;
};
