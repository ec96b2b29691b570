#!/usr/bin/env bash
# Sets up, builds and runs Halvex. Arguments go to the program, e.g. --emulate.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" --target halvex halvexctl
exec "$root/build/bin/halvex" "$@"
