# Checks an installed Veltrin below ROOT (a prefix, or a package's usr/):
# the files are there, valid, what the desktop files name is installed, and
# nothing in the programs points into the trees they were built from. Sourced by the install and package tests.
#   CheckInstalledFiles ROOT KIND SOURCE_DIR BUILD_DIR
#     KIND: install (LICENSE in the documentation) or deb (Debian's files instead)
# Counts failures in $failures.

failures=0
Fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

CheckInstalledFiles() {
    local root=$1 kind=$2 sourceDir=$3 buildDir=$4
    local doc=$root/share/doc/veltrin
    local expected=(
        bin/veltrin bin/veltrin-cli
        share/man/man1/veltrin.1.gz share/man/man1/veltrin-cli.1.gz
        share/bash-completion/completions/veltrin-cli
        share/applications/veltrin.desktop
        share/metainfo/org.veltrin.veltrin.metainfo.xml
        share/doc/veltrin/README.md
    )
    local size
    for size in 16 32 48 64 128 256; do
        expected+=("share/icons/hicolor/${size}x$size/apps/veltrin.png")
    done
    if [[ $kind == deb ]]; then
        expected+=(share/doc/veltrin/copyright share/doc/veltrin/changelog.Debian.gz
                   share/doc/veltrin/README.Debian)
    else
        expected+=(share/doc/veltrin/LICENSE)
    fi
    local file
    for file in "${expected[@]}"; do
        [[ -f $root/$file ]] || Fail "$root/$file is not installed"
    done
    # Only what is expected: no test program, no build leftovers.
    local unexpected
    unexpected=$(cd "$root" && find . -type f | sed 's|^\./||' | sort |
        comm -23 - <(printf '%s\n' "${expected[@]}" | sort))
    [[ -z $unexpected ]] || Fail "installed beyond the expected files: $unexpected"

    local program
    for program in veltrin veltrin-cli; do
        [[ -x $root/bin/$program ]] || continue
        if readelf -d "$root/bin/$program" | grep -Eq 'RPATH|RUNPATH'; then
            Fail "$program has an RPATH or RUNPATH"
        fi
        # Paths into the trees, outside the debug information.
        strip -o "$root/stripped" "$root/bin/$program"
        if strings "$root/stripped" | grep -Fq -e "$sourceDir/" -e "$buildDir/"; then
            Fail "$program holds a path of the source or build tree"
        fi
        rm "$root/stripped"
    done

    local page warnings
    for page in veltrin veltrin-cli; do
        warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$root/share/man/man1/$page.1.gz" \
            2>&1 >/dev/null)
        [[ -z $warnings ]] || Fail "man -l $page.1.gz: $warnings"
    done
    zgrep -q 'veltrin\\-cli receive' "$root/share/man/man1/veltrin-cli.1.gz" ||
        Fail "veltrin-cli.1.gz does not describe the receive command"
    desktop-file-validate "$root/share/applications/veltrin.desktop" ||
        Fail "veltrin.desktop is not valid"
    CheckReferences "$root"
    appstreamcli validate --no-net --pedantic \
        "$root/share/metainfo/org.veltrin.veltrin.metainfo.xml" >/dev/null ||
        Fail "the AppStream metainfo is not valid"
    for size in 16 32 48 64 128 256; do
        file "$root/share/icons/hicolor/${size}x$size/apps/veltrin.png" |
            grep -q "PNG image data, $size x $size," || Fail "the ${size}x$size icon is not so"
    done
    if [[ $kind == deb ]]; then
        grep -q '^License: GPL-3+' "$doc/copyright" || Fail "the copyright file names no GPL-3+"
    else
        cmp -s "$doc/LICENSE" "$sourceDir/LICENSE" || Fail "LICENSE differs from the source's"
    fi
    return 0
}

# The metainfo's newest release is the program's version.
CheckReleaseVersion() {
    local root=$1 version=$2
    grep -q "<release version=\"$version\"" "$root/share/metainfo/org.veltrin.veltrin.metainfo.xml" ||
        Fail "the metainfo's releases do not name version $version"
}

# What the desktop entry and the metainfo name is in the installed tree: the
# program the entry starts, its icon, the entry the metainfo launches and the
# programs the metainfo says it provides.
CheckReferences() {
    local root=$1
    local entry=$root/share/applications/veltrin.desktop
    local metainfo=$root/share/metainfo/org.veltrin.veltrin.metainfo.xml
    local exec icon launchable binary
    exec=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
    [[ -n $exec && $exec != */* && -x $root/bin/$exec ]] ||
        Fail "veltrin.desktop starts '$exec', which is not a program in $root/bin"
    icon=$(sed -n 's/^Icon=//p' "$entry")
    [[ -n $icon && -f $root/share/icons/hicolor/48x48/apps/$icon.png ]] ||
        Fail "veltrin.desktop shows the icon '$icon', which is not installed"
    launchable=$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "$metainfo")
    [[ -n $launchable && -f $root/share/applications/$launchable ]] ||
        Fail "the metainfo launches '$launchable', which is not installed"
    for binary in $(sed -n 's|.*<binary>\(.*\)</binary>.*|\1|p' "$metainfo"); do
        [[ -x $root/bin/$binary ]] || Fail "the metainfo provides '$binary', which is not installed"
    done
}
