#pragma once
// A view over a scripted port and a document that writes into a fresh
// directory.

#include "desktop/VeltrinView.h"
#include "rom/VeltrinDoc.h"
#include "tests/support/ScriptedSerialPort.h"
#include "tests/support/TempDir.h"

struct CViewRig {
    // Every request is "ROM:", as the scripted answers expect.
    CViewRig() {
        m_doc.SetOutputDirectory(m_dir.Path());
        m_view.SetLoaderProbe(false);
    }

    // The port open on a device as after the start: the line commands need one.
    void OpenLine() {
        m_port.ScriptOpens({true});
        m_view.SetStartDevice("/dev/ttyTEST");
        m_view.OpenPortAtStart();
    }

    CTempDir m_dir;
    CVeltrinDoc m_doc;
    CScriptedSerialPort m_port;
    CVeltrinView m_view{m_doc, m_port};
};
