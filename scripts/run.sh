#!/usr/bin/env bash
# Sets up, builds and runs Halvex. Arguments go to the program, e.g. --emulate.
# Without a display the program cannot show its window; it then saves a picture of the
# main window to build/halvex-screenshot.png instead.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" --target halvex halvexctl
program="$root/build/bin/halvex"

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
    wants_window=1
    for arg in "$@"; do
        case "$arg" in
            --screenshot | --screenshot=* | --help | -h | --version) wants_window=0 ;;
        esac
    done
    if ((wants_window)); then
        shot="$root/build/halvex-screenshot.png"
        echo "run.sh: no display (DISPLAY and WAYLAND_DISPLAY are unset), so halvex cannot" \
            "show its window; saving a picture of it to $shot instead." >&2
        exec "$program" "$@" --screenshot "$shot"
    fi
fi
exec "$program" "$@"
