#!/usr/bin/env bash
# Builds a Debian package of Halvex with CPack: halvex and halvexctl in /usr/bin, the
# shipped data in /usr/share/halvex, the udev rules, the desktop entry, the AppStream
# metadata and the icons.
#   scripts/package-deb.sh               configure and build build-deb (release, no tests)
#   scripts/package-deb.sh BUILD [OUT]   package an existing build folder instead
# The package goes to OUT (default: the build folder); its path is the last line printed.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

if (($# == 0)); then
    "$root/scripts/setup.sh"
    build="$root/build-deb"
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DHALVEX_BUILD_TESTS=OFF \
        -DHALVEX_BUILD_BENCH=OFF >/dev/null
else
    build="$(cd "$1" && pwd)"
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
