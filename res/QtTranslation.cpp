/*
 * Swaps Qt's translation by removing the one static translator first; English or a failed load
 * installs nothing, which leaves Qt's built-in texts.
 */
#include "res/QtTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

void InstallQtTranslation(UiLanguage nLanguage) {
    static QTranslator s_translator;
    QCoreApplication::removeTranslator(&s_translator);
    // Qt's texts are English already.
    if (nLanguage == UiLanguage::Japanese &&
        s_translator.load(QStringLiteral("qtbase_ja"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(&s_translator);
    }
}
