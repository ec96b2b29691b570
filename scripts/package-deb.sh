#!/usr/bin/env bash
# Builds a Debian package of Halvex with CPack: halvex and halvexctl in /usr/bin, the
# shipped data in /usr/share/halvex, the udev rules, the desktop entry, the AppStream
# metadata, the icons, the manual pages, the shell completions, the copyright file and the
# changelog. The maintainer field is DEBFULLNAME <DEBEMAIL> when DEBEMAIL is set.
#   scripts/package-deb.sh               configure and build build-deb (release, no tests)
#   scripts/package-deb.sh BUILD [OUT]   package an existing build folder instead
# The package goes to OUT (default: the build folder); its path is the last line printed.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# The maintainer field: the packager's own (DEBFULLNAME, DEBEMAIL), else the build's setting.
maintainer=()
if [[ -n "${DEBEMAIL:-}" ]]; then
    maintainer=(-DHALVEX_PACKAGE_MAINTAINER="${DEBFULLNAME:-Halvex developers} <$DEBEMAIL>")
fi

if (($# == 0)); then
    "$root/scripts/setup.sh"
    build="$root/build-deb"
    # Debian's flags for a package, hardening included.
    export DEB_BUILD_MAINT_OPTIONS=hardening=+all
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DHALVEX_BUILD_TESTS=OFF \
        -DHALVEX_BUILD_BENCH=OFF -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
        -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" \
        -DCMAKE_SHARED_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" "${maintainer[@]}" >/dev/null
else
    build="$(cd "$1" && pwd)"
    if ((${#maintainer[@]})); then
        cmake "${maintainer[@]}" "$build" >/dev/null
    fi
fi
out="${2:-$build}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"

cmake --build "$build"
# A folder of its own per run, so two runs do not share CPack's staging tree.
staging="$(mktemp -d "$out/cpack.XXXXXX")"
trap 'rm -rf "$staging"' EXIT
(cd "$build" && cpack -G DEB -B "$staging" -D CPACK_STRIP_FILES=ON >/dev/null)
debs=("$staging"/*.deb)
if ((${#debs[@]} != 1)) || [[ ! -f "${debs[0]}" ]]; then
    echo "package-deb: cpack made no package" >&2
    exit 1
fi
mv -f "${debs[0]}" "$out/"
echo "$out/$(basename "${debs[0]}")"
