#pragma once
// The application object (Win32 form): reads the command line, creates the
// document, the serial port, the main window and the view, has the view open
// its port, and only then shows the window and runs the message loop.

#include "serial/SerialPort.h"
#include "win32/Windows.h"

#include <memory>
#include <string>
#include <vector>

class CLineTraceWriter;
class CMainFrame;
class CTracingSerialPort;
class CVeltrinDoc;
class CVeltrinView;

class CVeltrinApp {
public:
    // pSerialPort: the port to use in place of the real one (tests), or null.
    explicit CVeltrinApp(std::unique_ptr<CSerialPort> pSerialPort = nullptr);
    ~CVeltrinApp();
    CVeltrinApp(const CVeltrinApp&) = delete;
    CVeltrinApp& operator=(const CVeltrinApp&) = delete;

    // Start-up with the arguments after the program's name. False when the
    // application is to end at once; GetExitCode then tells with what.
    bool InitInstance(const std::vector<std::wstring>& arguments);
    // The message loop, until the main window is gone: the exit code.
    int Run();
    int GetExitCode() const { return m_nExitCode; }

    CMainFrame* GetMainWnd() const { return m_pMainWnd.get(); }
    CVeltrinView* GetView() const { return m_pView.get(); }

private:
    // Opens the trace file once the port is open; false after telling why not.
    bool OpenTrace(const std::string& strFile);

    std::unique_ptr<CVeltrinDoc> m_pDocument;
    std::unique_ptr<CLineTraceWriter> m_pTrace;
    std::unique_ptr<CSerialPort> m_pSerialPort;
    std::unique_ptr<CVeltrinView> m_pView;
    std::unique_ptr<CMainFrame> m_pMainWnd;
    int m_nExitCode = 0;
    CTracingSerialPort* m_pTracingPort = nullptr; // the port, when this object made it
};
