#include "res/ResourceFont.h"

#include <QStringList>

#include <cstring>

namespace {

QStringList GetFamilies(const char* pszFace) {
    // The proportional face and the fixed-pitch face each have an IPA twin.
    const bool bProportional = std::strcmp(pszFace, "ＭＳ Ｐゴシック") == 0;
    return {QString::fromUtf8(pszFace),
            bProportional ? QStringLiteral("IPAPGothic") : QStringLiteral("IPAGothic"),
            QStringLiteral("Noto Sans CJK JP"), QStringLiteral("sans-serif")};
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
