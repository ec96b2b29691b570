#!/usr/bin/env bash
# Runs the whole program against the emulated keyboard and reports its CPU time per second
# of run, and for a host-driven lighting mode the live frames the keyboard received against
# the frames due. The window is started hidden (--hidden) under a virtual X display.
#
#   bench/measure_lighting.sh MODE SECONDS [cable|receiver] [shown]
#
# With "shown" the window comes up as usual instead of starting hidden.
# MODE is the lighting mode code the keyboard's active on-board profile holds when the
# program reads it (29 music and 30 screen are streamed; 18 without multicolour is a still
# effect). Uses build/bin/halvex of an optimised build.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
mode="${1:?mode code}"
seconds="${2:?seconds}"
path="${3:-cable}"
hidden=--hidden
if [[ "${4:-}" == shown ]]; then
    hidden=--verbose  # a harmless option in its place
fi
program="$root/build/bin/halvex"
emulate=keyboard
if [[ "$path" == receiver ]]; then
    emulate=keyboard-receiver
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run"
export HALVEX_EMULATOR_STATE="$work/state"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

# A first run leaves the emulator's state file; then profile 0's block gets the mode
# byte (byte 1) and, for a still effect, no multicolour (byte 5).
QT_QPA_PLATFORM=offscreen "$program" --emulate="$emulate" --screenshot "$work/first.png" >/dev/null
python3 - "$work/state/keyboard.state" "$mode" <<'PY'
import sys
path, mode = sys.argv[1], int(sys.argv[2])
lines = open(path).read().splitlines()
for i, line in enumerate(lines):
    if line.startswith("settings "):
        data = bytearray.fromhex(line.split(" ", 1)[1])
        data[1] = mode
        data[5] = 0
        lines[i] = "settings " + data.hex()
open(path, "w").write("\n".join(lines) + "\n")
PY

# One run for the CPU time (no trace, which costs time of its own), one for the frames.
run() {
    timeout -s INT "$seconds" xvfb-run -a -s "-screen 0 1280x1024x24" "$program" --emulate="$emulate" "$hidden" "$@" || true
}
cpu="$(python3 - "$seconds" "$program" "$emulate" "$hidden" <<'PY'
import os, subprocess, sys, time
seconds, program, emulate, hidden = float(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
tick = os.sysconf("SC_CLK_TCK")
p = subprocess.Popen(["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", program, "--emulate=" + emulate, hidden],
                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

def halvex_cpu():
    # utime + stime of the halvex process itself (not the X server), in seconds.
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            cmd = open(f"/proc/{pid}/cmdline", "rb").read().split(b"\0")
            if cmd and cmd[0].decode(errors="replace") == program:
                fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
                return (int(fields[11]) + int(fields[12])) / tick
        except OSError:
            pass
    return None

time.sleep(3)  # start-up done: measure the steady state only
start, before = time.monotonic(), halvex_cpu()
time.sleep(seconds - 3)
elapsed, after = time.monotonic() - start, halvex_cpu()
subprocess.run(["pkill", "-INT", "-f", program + " --emulate"])
p.wait()
if before is None or after is None:
    print("halvex was not found running")
else:
    used = after - before
    print(f"{used:.2f} s CPU in {elapsed:.1f} s after start-up: "
          f"{100 * used / elapsed:.2f} % of one core")
PY
)"
echo "mode $mode, $path, ${4:-hidden}: $cpu"

HALVEX_EMULATOR_TRACE="$work/trace" run >/dev/null 2>&1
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
