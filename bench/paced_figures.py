#!/usr/bin/env python3
"""Figures of the instrument-paced workers, against simulators that answer at the wire's pace
(--wire-baud at each instrument's own rate):

- setpoint from a "setpoint" request to the command on the controller's line, p50 and p99;
- status reads per second each controller gets, with one controller, and with four
  controllers and a pump on their own ports, and the window's CPU meanwhile;
- the status reads per second of a controller whose program ramps its setpoint;
- the search over a listed controller, the pump, an unlisted controller and a silent port.

Usage: bench/paced_figures.py [BUILD_DIR]   (default: build; TESSALY_BENCH_SECONDS sets each
counting run, 20 by default). The window runs on the offscreen platform in a scratch data
folder, as in control_socket_figures.py, whose helpers it uses.
"""
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from control_socket_figures import SOCKET, Tessaly, cpu_seconds, simulator, wait_for, window  # noqa: E402

SECONDS = float(os.environ.get("TESSALY_BENCH_SECONDS", "20"))
SETTLE_SECONDS = 3
CONTROLLER = ("--wire-baud", "19200")
PUMP = ("--wire-baud", "9600")


def drain(lines):
    while not lines.empty():
        lines.get()


def status_reads(lines):
    """Status reads ("A" alone) the controller took since the last call."""
    count = 0
    while not lines.empty():
        count += lines.get()[1].removesuffix("\\r") == "<- A"
    return count


def setpoint_latency(tessaly, port, lines):
    to_line = []
    # The first request waits behind the controller's set-up after configure; not counted.
    for step in range(101):
        percent = 10 + step % 80
        command = f"<- A{round(percent * 640)}"
        drain(lines)
        sent = time.monotonic()
        tessaly.call("setpoint", ports=[port], percent=percent)
        while True:
            seen, line = lines.get(timeout=10)
            if line.removesuffix("\\r") == command:
                break
        if step > 0:
            to_line.append(seen - sent)
        time.sleep(0.137)  # requests fall on every phase of the read period and the tick
    return to_line


def reads_per_second(app, controllers):
    # Counted in the steady state, after the set-ups' exchanges (a controller's initialisation
    # takes about a second at the wire's pace).
    time.sleep(SETTLE_SECONDS)
    for _, _, lines in controllers:
        status_reads(lines)
    before = cpu_seconds(app.pid)
    time.sleep(SECONDS)
    cpu = (cpu_seconds(app.pid) - before) / SECONDS
    return [status_reads(lines) / SECONDS for _, _, lines in controllers], cpu


def run():
    instruments = []
    try:
        controllers = [simulator("controller_simulator", *CONTROLLER, "--serial", str(142001 + i)) for i in range(4)]
        pump = simulator("pump_simulator", *PUMP)
        instruments = controllers + [pump]
        app = window("--control", *sum((["--search-port", port] for _, port, _ in instruments), []))
        try:
            wait_for(lambda: os.path.exists(SOCKET))
            with Tessaly(SOCKET) as tessaly:
                tessaly.call("search")
                first = controllers[0]
                tessaly.call("configure", port=first[1], gas="N2")
                latency = setpoint_latency(tessaly, first[1], first[2])
                one, one_cpu = reads_per_second(app, [first])
                for _, port, _ in controllers[1:]:
                    tessaly.call("configure", port=port, gas="N2")
                tessaly.call("configure", port=pump[1], gas="H2O", syringe=12.5)
                tessaly.call("setpoint", ports=[port for _, port, _ in controllers], percent=40)
                tessaly.call("setpoint", ports=[pump[1]], percent=20)
                four, four_cpu = reads_per_second(app, controllers)
                # A ramp over 100 minutes: the setpoint moves at every hand-over of the program.
                tessaly.call("program", port=first[1], text="0 0 Step\n100 100 Ramp")
                tessaly.call("start", ports=[first[1]])
                ramp, _ = reads_per_second(app, [first])
                tessaly.call("reset")
        finally:
            app.terminate()
            app.wait()
        return latency, one, one_cpu, four, four_cpu, ramp[0]
    finally:
        for process, _, _ in instruments:
            process.terminate()


def search_time(instruments):
    try:
        app = window("--control", *sum((["--search-port", port] for _, port, _ in instruments), []))
        try:
            wait_for(lambda: os.path.exists(SOCKET))
            with Tessaly(SOCKET) as tessaly:
                started = time.monotonic()
                found = tessaly.call("search")["devices"]
                return time.monotonic() - started, len(found)
        finally:
            app.terminate()
            app.wait()
    finally:
        for process, _, _ in instruments:
            process.terminate()


def main():
    latency, one, one_cpu, four, four_cpu, ramp = run()
    ms = sorted(value * 1000 for value in latency)
    p99 = ms[min(len(ms) - 1, int(round(0.99 * (len(ms) - 1))))]
    print(f"setpoint request to the command on the controller's line: p50 {statistics.median(ms):.0f} ms, "
          f"p99 {p99:.0f} ms, max {ms[-1]:.0f} ms ({len(ms)} requests)")
    print(f"status reads per second, one controller: {one[0]:.1f}; window CPU {one_cpu * 100:.1f} % of a core")
    print(f"status reads per second, four controllers and a pump: {', '.join(f'{r:.1f}' for r in four)}; "
          f"window CPU {four_cpu * 100:.1f} % of a core")
    print(f"status reads per second, a controller ramping its setpoint (beside the others): {ramp:.1f}")
    seconds, found = search_time([simulator("controller_simulator", *CONTROLLER), simulator("pump_simulator", *PUMP),
                                  simulator("controller_simulator", *CONTROLLER, "--serial", "990001"),
                                  simulator("controller_simulator", *CONTROLLER, "--no-reply")])
    pump_alone, _ = search_time([simulator("pump_simulator", *PUMP)])
    print(f"search over a listed controller, the pump, a controller the lab's file does not list and a silent "
          f"port: {seconds:.2f} s ({found} devices found); the pump's port alone: {pump_alone:.2f} s")


if __name__ == "__main__":
    main()
