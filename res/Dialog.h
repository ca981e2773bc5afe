#pragma once
// A dialog built from its template in res/: caption, font, fixed size and
// controls placed in dialog units converted with the font's metrics. OK and
// Cancel, the Esc key and the close box go through OnOK and OnCancel.

#include <QDialog>

#include <utility>
#include <vector>

struct CDialogTemplate;
class QFontMetrics;

// Dialog-unit base of a font: horizontal as the average width of the 52 Roman
// letters, vertical as the font's height.
QSize GetDialogBaseUnits(const QFontMetrics& metrics);
// A rectangle in dialog units, in pixels for the given base units.
QRect MapDialogRect(const QRect& rcDialogUnits, const QSize& baseUnits);

class CDialog : public QDialog {
    Q_OBJECT
public:
    CDialog(int nIDTemplate, QWidget* pParent);
    ~CDialog() override;

    // Runs the dialog modally: IDOK or IDCANCEL.
    int DoModal();

    QWidget* GetDlgItem(int nId) const;
    template <class T> T* GetDlgItem(int nId) const { return qobject_cast<T*>(GetDlgItem(nId)); }

    void accept() override { OnOK(); }
    void reject() override { OnCancel(); }

protected:
    // Before the dialog is first shown: fills the controls from the members.
    virtual bool OnInitDialog();
    // Moves data between the members and the controls; bSave reads the controls.
    virtual void DoDataExchange(bool bSave);
    // Reads the controls and ends the dialog with IDOK.
    virtual void OnOK();
    // Ends the dialog with IDCANCEL.
    virtual void OnCancel();

    void UpdateData(bool bSave) { DoDataExchange(bSave); }
    // Widens control nId to nWidth pixels when it is narrower, moving the
    // controls on its right and the dialog's right edge along.
    void WidenControl(int nId, int nWidth);
    void EndDialog(int nResult) { QDialog::done(nResult); }

private:
    void CreateControls(const CDialogTemplate& tmpl);

    std::vector<std::pair<int, QWidget*>> m_controls;
};
