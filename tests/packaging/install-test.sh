#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks the files there, then
# runs the installed programs with the build tree moved out of the way, so
# that they can lean on nothing in it. Runs alone (ctest RUN_SERIAL): no
# other test may start while the tree is away.
#   install-test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
sourceDir=$(realpath "$1")
buildDir=$(realpath "$2")
source "$sourceDir/tests/packaging/installed-files.sh"

work=$(mktemp -d)
away="$buildDir.away-$$"
RestoreTree() {
    if [[ -d $away && ! -e $buildDir ]]; then
        mv "$away" "$buildDir"
    fi
    rm -rf "$work"
}
trap RestoreTree EXIT
trap 'exit 130' INT TERM

prefix=$work/prefix
cmake --install "$buildDir" --prefix "$prefix" >/dev/null
CheckInstalledFiles "$prefix" install "$sourceDir" "$buildDir"
version=$("$prefix/bin/veltrin-cli" --version | sed 's/^veltrin-cli //')
CheckReleaseVersion "$prefix" "$version"
"$buildDir/cli/veltrin-cli" loader -o "$work/loader-from-tree.bas"

mv "$buildDir" "$away"
cli=$prefix/bin/veltrin-cli
[[ $("$cli" --version) == "veltrin-cli $version" ]] || Fail "veltrin-cli --version: $("$cli" --version)"
"$cli" loader -o - >"$work/loader.bas" || Fail "veltrin-cli loader -o - failed"
cmp -s "$work/loader.bas" "$work/loader-from-tree.bas" ||
    Fail "the installed loader text differs from the build tree's"
mkdir "$work/roms"
if timeout 120 "$cli" receive --simulate --all --out "$work/roms" >"$work/receive.log" 2>&1; then
    [[ $(find "$work/roms" -name '*.ROM' -o -name '*.FNT' -o -name '*.FON' | wc -l) -eq 15 ]] ||
        Fail "receive --simulate --all did not write the fifteen files"
else
    Fail "receive --simulate from the installed copy: $(tail -3 "$work/receive.log")"
fi
QT_QPA_PLATFORM=offscreen timeout 60 "$prefix/bin/veltrin" --help >/dev/null 2>&1 ||
    Fail "the installed veltrin --help failed"
mv "$away" "$buildDir"

[[ $failures -eq 0 ]] || exit 1
echo "install: the installed copy is complete and runs without the build tree"
