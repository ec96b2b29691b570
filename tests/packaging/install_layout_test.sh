#!/usr/bin/env bash
# Installs the build into a scratch root twice, with `cmake --install` and DESTDIR and from
# the Debian package scripts/package-deb.sh makes, lists what landed and checks it: the
# programs, the shipped data, the udev rules, the desktop entry and AppStream metadata
# (through their validators), the icons, and that the installed programs find their data.
#   install_layout_test.sh BUILD_DIR SOURCE_DIR [destdir|package]
set -euo pipefail
build="$1"
source="$2"
mode="${3:-destdir}"
app_id=org.halvex.UlvaroControlX
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# check_layout ROOT: ROOT holds an installation under /usr.
check_layout() {
    local root="$1" usr="$1/usr"
    echo "== files under $root"
    (cd "$root" && find . -type f -o -type l | sed 's|^\./|/|' | sort)

    local f
    for f in bin/halvex bin/halvexctl; do
        [[ -x "$usr/$f" ]] || fail "$f is missing or not executable"
    done
    for f in share/halvex/skin/res.xml share/halvex/skin/main.xml share/halvex/skin/lan_en.xml \
        share/halvex/skin/lan_cn.xml share/halvex/skin/style.qss \
        share/halvex/DefaultData/keyboard.Json share/halvex/DefaultData/mouse.Json \
        share/halvex/DefaultData/default_light.json share/halvex/DefaultData/Language.config \
        share/man/man1/halvex.1.gz share/man/man1/halvexctl.1.gz \
        share/bash-completion/completions/halvexctl share/zsh/vendor-completions/_halvexctl \
        share/fish/vendor_completions.d/halvexctl.fish \
        share/doc/halvex/copyright share/doc/halvex/changelog.gz \
        "share/applications/$app_id.desktop" "share/metainfo/$app_id.metainfo.xml" \
        "share/icons/hicolor/scalable/apps/$app_id.svg"; do
        [[ -s "$usr/$f" ]] || fail "$f is missing or empty"
    done
    # The skin's faces are the system's: no font file is shipped under another's name.
    local fonts
    fonts="$(find "$usr" -name '*.ttf' -o -name '*.otf' -o -name '*.ttc')"
    [[ -z "$fonts" ]] || fail "font files are shipped: $fonts"
    # The manual pages render.
    if command -v man >/dev/null; then
        local page
        for page in halvex halvexctl; do
            MANWIDTH=80 man -l "$usr/share/man/man1/$page.1.gz" 2>/dev/null | grep -q "EXIT STATUS" ||
                fail "man $page does not render with its exit statuses"
        done
    fi
    # Every command of halvexctl's help has its place in the manual page.
    local command
    while IFS= read -r command; do
        zcat "$usr/share/man/man1/halvexctl.1.gz" | grep -qF "\\fB$command\\fR" ||
            fail "the manual page of halvexctl does not name \"$command\""
    done < <("$usr/bin/halvexctl" --help | sed -n 's/^  \([a-z][a-z-]* [a-z-]*\)\( [A-Z[]\|$\).*/\1/p')
    # The bash completion offers the effects of a device.
    if [[ -f /usr/share/bash-completion/bash_completion ]]; then
        local words comp="$scratch/completion-$(basename "$root")"
        mkdir -p "$comp" && chmod 700 "$comp"
        words="$(env -u DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR="$comp" XDG_DATA_HOME="$comp/data" \
            XDG_CONFIG_HOME="$comp/config" HALVEX_EMULATE=keyboard PATH="$usr/bin:$PATH" bash -c '
            source "$1"
            COMP_WORDS=(halvexctl lighting set ""); COMP_CWORD=3; _halvexctl
            echo "${COMPREPLY[*]}"' - "$usr/share/bash-completion/completions/halvexctl" 2>/dev/null)"
        [[ " $words " == *" wave "* && " $words " == *" --brightness "* ]] ||
            fail "the bash completion of 'halvexctl lighting set' offers: $words"
    fi
    local size png
    for size in 32 48 64 128 256; do
        png="$usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png"
        if [[ ! -s "$png" ]]; then
            fail "the ${size}x${size} icon is missing"
            continue
        fi
        # Width and height are the big-endian words at bytes 16 and 20 of a PNG.
        local dims
        dims="$(od -An -tu1 -j16 -N8 "$png" | awk '{print $3*256+$4 "x" $7*256+$8}')"
        [[ "$dims" == "${size}x${size}" ]] || fail "the ${size}x${size} icon is $dims"
    done
    # Every shipped data file is installed, byte for byte.
    local file
    while IFS= read -r file; do
        cmp -s "$source/data/$file" "$usr/share/halvex/$file" ||
            fail "share/halvex/$file differs from data/$file or is missing"
    done < <(cd "$source/data" && find skin DefaultData -type f | sort)
    # The udev rules are the generated ones; the package keeps them where udev reads them.
    local rules
    rules="$(find "$root" -path '*/udev/rules.d/60-halvex.rules' | head -n 1)"
    if [[ -z "$rules" ]]; then
        fail "60-halvex.rules is not installed"
    else
        cmp -s "$build/packaging/60-halvex.rules" "$rules" || fail "$rules is not the generated file"
    fi
    if command -v desktop-file-validate >/dev/null; then
        desktop-file-validate "$usr/share/applications/$app_id.desktop" ||
            fail "desktop-file-validate refused the desktop entry"
    else
        fail "desktop-file-validate is not installed (scripts/setup.sh installs it)"
    fi
    if command -v appstreamcli >/dev/null; then
        appstreamcli validate --no-net "$usr/share/metainfo/$app_id.metainfo.xml" >/dev/null ||
            fail "appstreamcli refused the metainfo"
    else
        fail "appstreamcli is not installed (scripts/setup.sh installs it)"
    fi
    # The metainfo offers the program for exactly the devices the udev rules open.
    if [[ -n "$rules" ]]; then
        local from_rules from_metainfo
        from_rules="$(sed -n 's/.*ID_VENDOR_ID}=="\([0-9a-f]*\)".*ID_MODEL_ID}=="\([0-9a-f]*\)".*/\1:\2/p' \
            "$rules" | sort -u)"
        from_metainfo="$(sed -n 's/.*<modalias>usb:v\([0-9A-Fa-f]*\)p\([0-9A-Fa-f]*\)d\*<.*/\1:\2/p' \
            "$usr/share/metainfo/$app_id.metainfo.xml" | tr 'A-F' 'a-f' | sort -u)"
        [[ -n "$from_rules" && "$from_rules" == "$from_metainfo" ]] ||
            fail "metainfo modaliases ($from_metainfo) differ from the udev rules ($from_rules)"
    fi

    # The installed programs find the data beside them, with no hint from the environment.
    local home="$scratch/home-$(basename "$root")"
    mkdir -p "$home"
    local out status=0
    out="$("$usr/bin/halvexctl" --version 2>&1)" || fail "the installed halvexctl failed: $out"
    # Without a running Halvex on the bus the device commands say so (and start no bus).
    out="$(env -u DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR="$home" \
        "$usr/bin/halvexctl" profile list 2>&1)" || status=$?
    [[ $status == 3 && "$out" == *"not running"* ]] ||
        fail "halvexctl profile list without Halvex: status $status, $out"
    if env -u HALVEX_DATA_DIR -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen \
        XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" HALVEX_EMULATE=keyboard \
        "$usr/bin/halvex" --screenshot "$home/shot.png" >"$home/halvex.log" 2>&1; then
        [[ -s "$home/shot.png" ]] || fail "the installed halvex saved no picture"
        [[ -s "$home/data/Ulvaro Control X/keyboard/ProfileList.ini" ]] ||
            fail "halvex made no profile list from the installed default profile"
    else
        fail "the installed halvex did not start from its data: $(cat "$home/halvex.log")"
    fi
}

case "$mode" in
    destdir)
        DESTDIR="$scratch/destdir" cmake --install "$build" --prefix /usr >/dev/null
        check_layout "$scratch/destdir"
        ;;
    package)
        for tool in cpack dpkg-deb; do
            command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
        done
        deb="$("$source/scripts/package-deb.sh" "$build" "$scratch/package" | tail -n 1)"
        echo "== $(basename "$deb")"
        dpkg-deb -f "$deb" Package Version Architecture Depends
        [[ "$(dpkg-deb -f "$deb" Package)" == halvex ]] || fail "the package is not called halvex"
        depends="$(dpkg-deb -f "$deb" Depends)"
        for lib in libqt6widgets6 libqt6dbus6 libjsoncpp libcurl libpulse libqt6svg6 qt6-wayland \
            libpipewire-0.3 fonts-dejavu-core fonts-wqy-microhei; do
            [[ "$depends" == *"$lib"* ]] || fail "the package does not depend on $lib"
        done
        [[ "$(dpkg-deb -f "$deb" Recommends)" == *xdg-desktop-portal* ]] ||
            fail "the package does not recommend xdg-desktop-portal"
        [[ "$(dpkg-deb -f "$deb" Maintainer)" != *localhost* ]] || fail "the maintainer is a local address"
        if command -v lintian >/dev/null; then
            # No error and no warning; the infos left are listed in docs/packaging.md.
            report=""
            report="$(lintian --pedantic -I -E --tag-display-limit 0 "$deb" 2>&1)" || true
            echo "== lintian"
            echo "$report"
            ! grep -q '^[EW]: ' <<<"$report" || fail "lintian reports errors or warnings"
        else
            fail "lintian is not installed (scripts/setup.sh installs it)"
        fi
        dpkg-deb -x "$deb" "$scratch/root"
        check_layout "$scratch/root"
        ;;
    *)
        echo "unknown mode $mode" >&2
        exit 2
        ;;
esac

if ((failures > 0)); then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "install layout ($mode): every check passed"
