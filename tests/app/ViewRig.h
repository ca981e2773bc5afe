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

    CTempDir m_dir;
    CVeltrinDoc m_doc;
    CScriptedSerialPort m_port;
    CVeltrinView m_view{m_doc, m_port};
};
