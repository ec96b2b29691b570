#!/usr/bin/env bash
# Runs the whole program against the emulated keyboard and reports its CPU time per second
# of run, and for a host-driven lighting mode the live frames the keyboard received against
# the frames due. The window is started hidden (--hidden) under a virtual X display.
#
#   bench/measure_lighting.sh MODE SECONDS [cable|receiver] [shown] [SPEED]
#
# With "shown" the window comes up as usual instead of starting hidden.
# MODE is the lighting mode code the keyboard's active on-board profile holds when the
# program reads it (29 music and 30 screen are streamed; 18 without multicolour is a still
# effect); SPEED its speed 0-4 (4 the fastest; without it the profile's own). Uses
# build/bin/halvex of an optimised build, or the one in HALVEX_BIN_DIR. HALVEX_EMULATE
# names other peripherals to emulate beside the keyboard (e.g.
# "mouse,mousepad,headset"); HALVEX_BENCH_FRAMES=0 leaves out the second run that counts
# the live frames.
#
# Every run has a private PulseAudio server of its own (a 48 kHz stereo null sink as the
# default output), so the music mode captures something: music for the whole run (a
# short loop of chords and beats). In the screen mode the program samples the virtual
# display.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
mode="${1:?mode code}"
seconds="${2:?seconds}"
path="${3:-cable}"
hidden=--hidden
if [[ "${4:-}" == shown ]]; then
    hidden=--verbose  # a harmless option in its place
fi
speed="${5:-}"
program="${HALVEX_BIN_DIR:-$root/build/bin}/halvex"
emulate=keyboard
if [[ "$path" == receiver ]]; then
    emulate=keyboard-receiver
fi
if [[ -n "${HALVEX_EMULATE:-}" ]]; then
    emulate="$emulate,$HALVEX_EMULATE"
fi
work="$(mktemp -d)"
pulse_pid=""
player_pid=""
cleanup() {
    [[ -n "$player_pid" ]] && kill "$player_pid" 2>/dev/null || true
    [[ -n "$pulse_pid" ]] && kill "$pulse_pid" 2>/dev/null && wait "$pulse_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run"
export HALVEX_EMULATOR_STATE="$work/state"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

# The private sound server and the music it plays.
mkdir -p "$work/pulse/run" "$work/pulse/home" && chmod 700 "$work/pulse/run"
cat >"$work/pulse/server.pa" <<PA
load-module module-native-protocol-unix socket=$work/pulse/native auth-anonymous=1
load-module module-null-sink sink_name=music rate=48000 channels=2
set-default-sink music
PA
HOME="$work/pulse/home" XDG_RUNTIME_DIR="$work/pulse/run" PULSE_RUNTIME_PATH="$work/pulse/run/p" \
    PULSE_STATE_PATH="$work/pulse/state" pulseaudio -n -F "$work/pulse/server.pa" \
    --daemonize=no --use-pid-file=no --exit-idle-time=-1 >"$work/pulse/log" 2>&1 &
pulse_pid=$!
export PULSE_SERVER="unix:$work/pulse/native"
for _ in $(seq 100); do
    pactl info >/dev/null 2>&1 && break
    sleep 0.1
done
python3 - "$work/music.raw" "$((seconds * 2 + 20))" <<'PY'
import math, struct, sys
path, seconds = sys.argv[1], int(sys.argv[2])
rate = 48000
chords = [(220.0, 277.2, 329.6), (196.0, 246.9, 293.7), (174.6, 220.0, 261.6), (196.0, 246.9, 311.1)]
out = bytearray()
for n in range(seconds * rate):
    t = n / rate
    beat = t % 0.5
    chord = chords[int(t / 2) % len(chords)]
    v = sum(math.sin(2 * math.pi * f * t) for f in chord) * 3000
    v += 12000 * math.exp(-beat * 30) * math.sin(2 * math.pi * 60 * beat)  # a kick drum
    s = max(-32768, min(32767, int(v)))
    out += struct.pack("<hh", s, s)
open(path, "wb").write(out)
PY
if [[ "$mode" == 29 ]]; then
    pacat --playback --raw --format=s16le --rate=48000 --channels=2 "$work/music.raw" \
        >/dev/null 2>&1 &
    player_pid=$!
fi

# A first run leaves the emulator's state file; then profile 0's block gets the mode
# byte (byte 1) and, for a still effect, no multicolour (byte 5).
QT_QPA_PLATFORM=offscreen "$program" --emulate="$emulate" --screenshot "$work/first.png" >/dev/null
python3 - "$work/state/keyboard.state" "$mode" "$speed" <<'PY'
import sys
path, mode, speed = sys.argv[1], int(sys.argv[2]), sys.argv[3]
lines = open(path).read().splitlines()
for i, line in enumerate(lines):
    if line.startswith("settings "):
        data = bytearray.fromhex(line.split(" ", 1)[1])
        data[1] = mode
        data[5] = 0
        if speed:
            data[3] = 4 - int(speed)  # the block keeps 4 - speed
        lines[i] = "settings " + data.hex()
open(path, "w").write("\n".join(lines) + "\n")
PY

# One run for the CPU time (no trace, which costs time of its own), one for the frames.
run() {
    timeout -s INT "$seconds" xvfb-run -a -s "-screen 0 1280x1024x24" "$program" --emulate="$emulate" "$hidden" "$@" || true
}
cpu="$(python3 - "$seconds" "$program" "$emulate" "$hidden" <<'PY'
import os, signal, subprocess, sys, time
seconds, program, emulate, hidden = float(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
tick = os.sysconf("SC_CLK_TCK")
p = subprocess.Popen(["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", program, "--emulate=" + emulate, hidden],
                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

def halvex_pid():
    # The halvex process xvfb-run started (a child of its shell), found by its path.
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            cmd = open(f"/proc/{pid}/cmdline", "rb").read().split(b"\0")
            if cmd and cmd[0].decode(errors="replace") == program:
                return int(pid)
        except OSError:
            pass
    return None

def cpu_of(pid):
    # utime + stime of one process, in seconds.
    try:
        fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / tick
    except (OSError, TypeError):
        return None

def x_server_pid():
    # The Xvfb that this xvfb-run started: its child.
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            status = open(f"/proc/{pid}/status").read()
            cmd = open(f"/proc/{pid}/cmdline", "rb").read().split(b"\0")
            ppid = int(status.split("PPid:")[1].split()[0])
            if ppid == p.pid and cmd and cmd[0].endswith(b"Xvfb"):
                return int(pid)
        except (OSError, IndexError, ValueError):
            pass
    return None

time.sleep(3)  # start-up done: measure the steady state only
pid = halvex_pid()
xpid = x_server_pid()
start, before, xbefore = time.monotonic(), cpu_of(pid), cpu_of(xpid)
time.sleep(seconds - 3)
elapsed, after, xafter = time.monotonic() - start, cpu_of(pid), cpu_of(xpid)
if pid is not None:
    os.kill(pid, signal.SIGINT)
p.wait()
if before is None or after is None:
    print("halvex was not found running")
else:
    used = after - before
    x = ""
    if xbefore is not None and xafter is not None:
        x = f"; the X server {100 * (xafter - xbefore) / elapsed:.2f} %"
    print(f"{used:.2f} s CPU in {elapsed:.1f} s after start-up: "
          f"{100 * used / elapsed:.2f} % of one core{x}")
PY
)"
echo "mode $mode${speed:+ speed $speed}, $emulate, ${4:-hidden}: $cpu"

if [[ "${HALVEX_BENCH_FRAMES:-1}" == 0 ]]; then
    exit 0  # the CPU alone was asked for
fi
HALVEX_TRACE=audio HALVEX_EMULATOR_TRACE="$work/trace" run >/dev/null 2>"$work/audio.log"
grep -m1 -o 'capturing .*' "$work/audio.log" || true
grep -m1 -o 'hearing sound' "$work/audio.log" || true
python3 - "$work/trace" "$seconds" "$path" <<'PY'
import sys
trace, seconds, path = sys.argv[1], float(sys.argv[2]), sys.argv[3]
frames = 0
try:
    lines = open(trace).read().splitlines()
except FileNotFoundError:
    lines = []
# Requests of command 0x12 on the vendor collection; the last chunk of a frame ends it.
size = 3 * 132
for line in lines:
    parts = line.split(" ")
    # "> path" then the report: id, checksum (2), command, length, offset (2), ...
    if len(parts) < 9 or parts[0] != ">" or not parts[1].endswith("col04") or parts[5] != "12":
        continue
    length = int(parts[6], 16)
    offset = int(parts[7], 16) | int(parts[8], 16) << 8
    if offset + length >= size:
        frames += 1
period = 0.010 if path == "cable" else 0.050
print(f"live frames received: {frames}; due while streaming (about {seconds - 2:.0f} s after "
      f"start-up): {int((seconds - 2) / period)}")
PY
