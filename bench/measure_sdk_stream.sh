#!/usr/bin/env bash
# Runs the whole program against the emulated keyboard with its SDK server on, the window
# started hidden under a virtual X display, and a client (in this script, over a plain
# socket) that drives the keyboard's keys in the direct mode. Reports halvex's CPU time per
# second with the client connected but idle, then while it sends a new colour for every
# key RATE times a second (default 60), and in a second run the live frames the keyboard
# received against the updates sent.
#
#   bench/measure_sdk_stream.sh SECONDS [RATE] [cable|receiver]
#
# Uses build/bin/halvex of an optimised build; run it on otherwise idle CPUs (taskset).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:?seconds}"
rate="${2:-60}"
path="${3:-cable}"
program="$root/build/bin/halvex"
emulate=keyboard
if [[ "$path" == receiver ]]; then
    emulate=keyboard-receiver
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

measure() {
    python3 - "$program" "$emulate" "$seconds" "$rate" "$1" <<'PY'
import os, signal, socket, struct, subprocess, sys, time
program, emulate, seconds, rate, counting = sys.argv[1], sys.argv[2], float(sys.argv[3]), \
    float(sys.argv[4]), sys.argv[5] == "count"
tick = os.sysconf("SC_CLK_TCK")

probe = socket.socket()
probe.bind(("127.0.0.1", 0))
port = probe.getsockname()[1]
probe.close()
p = subprocess.Popen(["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", program,
                      "--emulate=" + emulate, "--hidden", f"--sdk-server={port}"],
                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

def halvex_pid():
    for pid in os.listdir("/proc"):
        if pid.isdigit():
            try:
                cmd = open(f"/proc/{pid}/cmdline", "rb").read().split(b"\0")
                if cmd and cmd[0].decode(errors="replace") == program:
                    return int(pid)
            except OSError:
                pass
    return None

def cpu_of(pid):
    fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / tick

def packet(device, pid, body=b""):
    return b"ORGB" + struct.pack("<III", device, pid, len(body)) + body

def receive(s, want):
    while True:
        head = b""
        while len(head) < 16:
            head += s.recv(16 - len(head))
        device, pid, size = struct.unpack("<III", head[4:])
        body = b""
        while len(body) < size:
            body += s.recv(size - len(body))
        if pid == want:
            return body

def leds_of(body):
    # Device data at version 5, as the protocol's documentation lays it out.
    at = 8  # data_size, type
    def text():
        nonlocal at
        n = struct.unpack_from("<H", body, at)[0]
        at += 2 + n
    def u16():
        nonlocal at
        at += 2
        return struct.unpack_from("<H", body, at - 2)[0]
    for _ in range(6):
        text()
    modes = u16()
    at += 4
    for _ in range(modes):
        text()
        at += 4 * 12
        colours = u16()
        at += 4 * colours
    for _ in range(u16()):
        text()
        at += 16
        matrix = u16()
        at += matrix
        u16()  # segments: none here
        at += 4
    return struct.unpack_from("<i", body, 0 + 4)[0], u16()

s = None
for _ in range(200):
    try:
        s = socket.create_connection(("127.0.0.1", port))
        break
    except OSError:
        time.sleep(0.05)
if s is None:
    sys.exit("halvex did not listen")
s.sendall(packet(0, 40, struct.pack("<I", 5)))
receive(s, 40)
s.sendall(packet(0, 50, b"stream bench\0"))
keyboard = None
for _ in range(200):  # until the keyboard has been read
    s.sendall(packet(0, 0))
    count = struct.unpack("<I", receive(s, 0))[0]
    for i in range(count):
        s.sendall(packet(i, 1, struct.pack("<I", 5)))
        kind, leds = leds_of(receive(s, 1))
        if kind == 5:
            keyboard = (i, leds)
    if keyboard:
        break
    time.sleep(0.05)
if not keyboard:
    sys.exit("no keyboard among the controllers")
index, leds = keyboard
s.sendall(packet(index, 1100))
time.sleep(2)  # start-up done: the steady state only
pid = halvex_pid()

def window(stream):
    start, before = time.monotonic(), cpu_of(pid)
    sent = 0
    while time.monotonic() - start < seconds:
        if stream:
            v = sent % 256
            colours = b"".join(bytes(((v + 3 * k) % 256, (2 * v) % 256, (255 - v) % 256, 0))
                               for k in range(leds))
            s.sendall(packet(index, 1050, struct.pack("<IH", 6 + 4 * leds, leds) + colours))
            sent += 1
            # The next update at its time, however long this one took.
            time.sleep(max(0.0, start + sent / rate - time.monotonic()))
        else:
            time.sleep(0.1)
    elapsed = time.monotonic() - start
    return 100 * (cpu_of(pid) - before) / elapsed, sent, elapsed

if counting:
    window(True)
else:
    idle, _, elapsed = window(False)
    busy, sent, elapsed = window(True)
    print(f"client connected, idle: {idle:.2f} % of one core; streaming {sent} updates in "
          f"{elapsed:.1f} s ({sent / elapsed:.1f} a second) to {leds} keys: {busy:.2f} % of one core")
s.close()
os.kill(pid, signal.SIGINT)
p.wait()
PY
}

echo "$path, window hidden, $seconds s each:"
measure cpu
HALVEX_EMULATOR_TRACE="$work/trace" measure count
python3 - "$work/trace" "$seconds" "$rate" <<'PY'
import sys
trace, seconds, rate = sys.argv[1], float(sys.argv[2]), float(sys.argv[3])
frames = 0
size = 3 * 132
for line in open(trace).read().splitlines():
    parts = line.split(" ")
    # "> path" then the report: id, checksum (2), command, length, offset (2), ...
    if len(parts) < 9 or parts[0] != ">" or not parts[1].endswith("col04") or parts[5] != "12":
        continue
    length = int(parts[6], 16)
    offset = int(parts[7], 16) | int(parts[8], 16) << 8
    if offset + length >= size:
        frames += 1
print(f"live frames the keyboard received: {frames} for about {int(seconds * rate)} updates")
PY
