#!/usr/bin/env bash
# Installs the Debian packages Halvex needs to build, run and test. Idempotent: it asks
# apt only when something is missing.
set -euo pipefail

packages=(
    build-essential cmake ninja-build ccache mold pkg-config clang clang-format
    qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-tools-dev-tools qt6-svg-dev
    qt6-translations-l10n qt6-xdgdesktopportal-platformtheme
    libgl-dev libqt6opengl6-dev
    libjsoncpp-dev
    libgtest-dev libgmock-dev googletest libbenchmark-dev libhidapi-dev
    libpulse-dev pulseaudio pulseaudio-utils libfftw3-dev caps
    libx11-dev libxtst-dev libxext-dev libxrandr-dev libxcb1-dev libudev-dev
    qt6-wayland weston libpipewire-0.3-dev pipewire-bin
    libcurl4-openssl-dev libcpp-httplib-dev libssl-dev openssl ca-certificates
    xvfb xauth dbus dbus-x11
    fonts-dejavu-core
    fonts-wqy-microhei
    appstream desktop-file-utils librsvg2-bin dpkg-dev file
    scdoc lintian bash-completion man-db
)

# The tests run a published SDK client on Node.js with npm: Debian's where the machine
# has none (a Node.js of its own brings npm along).
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
    packages+=(nodejs npm)
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

if ((${#missing[@]} == 0)); then
    exit 0
fi

echo "setup: installing ${missing[*]}"
sudo=()
if ((EUID != 0)); then
    sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
