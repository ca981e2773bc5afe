#pragma once
// The application object: reads the command line, creates the document, the
// serial port, the main window and the view (and with --simulate a virtual
// PC-8801 on a pseudo-terminal), has the view open its port, opens the line
// trace of --trace and the block journal of the current directory, and only
// then shows the window.

#include <QApplication>

#include <memory>
#include <string>

class CLineTraceWriter;
class CMainFrame;
class CTracingSerialPort;
class CVeltrinDoc;
class CVirtualTarget;
class CVeltrinView;

class CVeltrinApp : public QApplication {
    Q_OBJECT
public:
    CVeltrinApp(int& argc, char** argv);
    ~CVeltrinApp() override;

    // Start-up with the command line. False when the application is to end
    // at once; GetExitCode then tells with what.
    bool InitInstance(const QStringList& arguments);
    int GetExitCode() const { return m_nExitCode; }
    // The end of a run: the journal compacted while the window is still there
    // to say so, then the window, the port and the document go.
    void ExitInstance();

    CMainFrame* GetMainWnd() const { return m_pMainWnd.get(); }
    // The virtual PC-8801 started by --simulate; null without it.
    CVirtualTarget* GetVirtualTarget() const { return m_pTarget.get(); }

    void OnAppAbout();

private:
    // Starts the virtual PC-8801; false, told on the standard error, when it cannot.
    bool StartVirtualTarget();
    // Opens the trace file and has the port write to it; false, told on the
    // standard error, when it cannot.
    bool OpenTrace(const std::string& strFile);

    std::unique_ptr<CVeltrinDoc> m_pDocument;
    std::unique_ptr<CVirtualTarget> m_pTarget;  // with --simulate: the virtual PC-8801
    std::unique_ptr<CLineTraceWriter> m_pTrace; // with --trace; outlives the port
    std::unique_ptr<CTracingSerialPort> m_pSerialPort;
    std::unique_ptr<CMainFrame> m_pMainWnd; // owns the view
    CVeltrinView* m_pView = nullptr;
    int m_nExitCode = 0;
};
