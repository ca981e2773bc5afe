#include "res/ResourceFont.h"

#include "res/DialogTemplate.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>

#include <cstring>

namespace {

// The face the system's font of kind resolves to: its name may be an alias
// ("Sans Serif") that a list of families does not resolve.
QString GetResolvedFamily(QFontDatabase::SystemFont nKind) {
    return QFontInfo(QFontDatabase::systemFont(nKind)).family();
}

QStringList GetFamilies(const char* pszFace) {
    // The system's dialog face is its UI font; a fixed-pitch face in English
    // is its fixed font. The IPA faces stay behind them for a Japanese name
    // in a path or a device.
    const bool bSystem = std::strcmp(pszFace, SYSTEM_DIALOG_FACE) == 0;
    const bool bProportional = bSystem || std::strcmp(pszFace, "ＭＳ Ｐゴシック") == 0;
    QStringList families;
    if (bSystem) {
        families.append(GetResolvedFamily(QFontDatabase::GeneralFont));
    } else if (!bProportional && GetResLanguage() == UiLanguage::English) {
        families.append(GetResolvedFamily(QFontDatabase::FixedFont));
    } else {
        families.append(QString::fromUtf8(pszFace));
    }
    families << (bProportional ? QStringLiteral("IPAPGothic") : QStringLiteral("IPAGothic"))
             << QStringLiteral("Noto Sans CJK JP") << QStringLiteral("sans-serif");
    return families;
}

} // namespace

QFont MakeResourceFont(const char* pszFace, int nPointSize) {
    QFont font;
    font.setFamilies(GetFamilies(pszFace));
    font.setPointSize(nPointSize);
    return font;
}

QFont MakeResourcePixelFont(const char* pszFace, int nPixelHeight) {
    QFont font;
    font.setFamilies(GetFamilies(pszFace));
    font.setPixelSize(nPixelHeight);
    return font;
}
