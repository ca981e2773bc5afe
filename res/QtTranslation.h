#pragma once
// Qt's own dialogs and buttons (a folder chooser, a message box's Yes and No)
// in the language the application speaks.

#include "res/ResLanguage.h"

// Loads Qt's translation for nLanguage into the running application, in place
// of one loaded before. Without Debian's translations Qt stays in English.
void InstallQtTranslation(UiLanguage nLanguage);
