#!/usr/bin/env bash
# Checks the Debian package: lintian finds no error, the control fields are
# there, and unpacked into a throwaway root it holds the expected files and
# its veltrin-cli runs.
#   package-test.sh DEB SOURCE_DIR BUILD_DIR
set -euo pipefail
deb=$(realpath "$1")
sourceDir=$(realpath "$2")
buildDir=$(realpath "$3")
source "$sourceDir/tests/packaging/installed-files.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "lintian $(basename "$deb"):"
lintian --fail-on error --info "$deb" || Fail "lintian reports errors"

dpkg-deb --field "$deb" >"$work/control"
grep -q '^Section: electronics$' "$work/control" || Fail "the package's section is not electronics"
grep -Eq '^Depends: .*libc6.*' "$work/control" || Fail "the dependencies were not found"
grep -Eq '^Depends: .*libqt6widgets6.*' "$work/control" || Fail "the package does not depend on Qt"
grep -Eq '^Maintainer: .+ <.+@.+>$' "$work/control" || Fail "the package has no maintainer"

dpkg -x "$deb" "$work/root"
CheckInstalledFiles "$work/root/usr" deb "$sourceDir" "$buildDir"
cli=$work/root/usr/bin/veltrin-cli
version=$(dpkg-deb --field "$deb" Version)
[[ $("$cli" --version) == "veltrin-cli ${version%-*}" ]] || Fail "veltrin-cli --version: $("$cli" --version)"
CheckReleaseVersion "$work/root/usr" "${version%-*}"
"$cli" loader -o - | grep -q '^BEEP' || Fail "the packaged veltrin-cli writes no loader text"
mkdir "$work/roms"
timeout 120 "$cli" receive --simulate --family N88 --out "$work/roms" >/dev/null 2>&1 ||
    Fail "receive --simulate from the package failed"
# Permissions as Debian wants them: programs 0755, the other files 0644.
dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ && $1 != "-rwxr-xr-x" && $1 != "-rw-r--r--"' |
    grep . && Fail "files with other permissions"

[[ $failures -eq 0 ]] || exit 1
echo "package: $(basename "$deb") passes lintian and holds the expected files"
