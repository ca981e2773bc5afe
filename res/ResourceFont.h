#pragma once
// Fonts asked for by the faces that the resources name. The Japanese faces
// are not installed here and fontconfig maps them to a Latin face outside a
// Japanese locale, so each comes with explicit Japanese fallbacks. In English
// the faces are the system's: its UI font for the dialog face, its fixed font
// for a fixed-pitch face.

#include <QFont>

// A font of face at nPointSize points.
QFont MakeResourceFont(const char* pszFace, int nPointSize);
// A font of face nPixelHeight pixels high.
QFont MakeResourcePixelFont(const char* pszFace, int nPixelHeight);
