#pragma once
// Fonts asked for by the faces that the resources name. Those faces are not
// installed here and fontconfig maps them to a Latin face outside a Japanese
// locale, so each comes with explicit Japanese fallbacks.

#include <QFont>

// A font of face at nPointSize points.
QFont MakeResourceFont(const char* pszFace, int nPointSize);
// A font of face nPixelHeight pixels high.
QFont MakeResourcePixelFont(const char* pszFace, int nPixelHeight);
