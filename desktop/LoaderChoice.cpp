/*
 * Gathers the loader texts as views, without copying their characters.
 */
#include "desktop/LoaderChoice.h"

#include "loader/LoaderProgram.h"

std::vector<std::string_view> GetLoaderChoices() {
    return {GetLoaderText(), GetFastLoaderText()};
}
