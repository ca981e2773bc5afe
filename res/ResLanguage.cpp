#include "res/ResLanguage.h"

namespace {

// Japanese until start-up says otherwise: the tables were written in it first.
UiLanguage s_nLanguage = UiLanguage::Japanese;

} // namespace

void SetResLanguage(UiLanguage nLanguage) {
    s_nLanguage = nLanguage;
}

UiLanguage GetResLanguage() {
    return s_nLanguage;
}
