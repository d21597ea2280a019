"""Times programs from exec to their first mapped window and records their
peak resident memory, in pairs, on the X display $DISPLAY.

  startup-timer.py PAIRS DIR_A -- PROGRAM_A... ++ DIR_B -- PROGRAM_B...

Each pair starts A and B (alternating which goes first), each in its own
working directory; a run ends 300 ms after the window maps. Prints the median
time and peak memory of each and the median of the pairs' ratios A/B.
"""
import os
import select
import signal
import statistics
import sys
import time

from Xlib import X, display


def run_once(program, folder):
    """(seconds from exec to map, peak resident memory in KiB)."""
    screen = display.Display()
    screen.screen().root.change_attributes(event_mask=X.SubstructureNotifyMask)
    screen.sync()
    start = time.perf_counter()
    pid = os.fork()
    if pid == 0:
        try:
            os.chdir(folder)
            devnull = os.open(os.devnull, os.O_RDWR)
            for fd in (0, 1, 2):
                os.dup2(devnull, fd)
            os.execv(program[0], program)
        finally:
            os._exit(127)
    mapped = None
    deadline = start + 20
    while mapped is None and time.perf_counter() < deadline:
        while screen.pending_events():
            if screen.next_event().type == X.MapNotify:
                mapped = time.perf_counter()
                break
        if mapped is None:
            select.select([screen.fileno()], [], [], 0.05)
    if mapped is not None:
        time.sleep(0.3)
    os.kill(pid, signal.SIGTERM)
    _, _, usage = os.wait4(pid, 0)
    screen.close()
    if mapped is None:
        sys.exit(f"{program[0]} mapped no window within 20 s")
    return mapped - start, usage.ru_maxrss


def parse(arguments):
    pairs = int(arguments[0])
    a, b = " ".join(arguments[1:]).split(" ++ ")
    folder_a, program_a = a.split(" -- ")
    folder_b, program_b = b.split(" -- ")
    return pairs, (folder_a, program_a.split()), (folder_b, program_b.split())


def main():
    pairs, (folder_a, program_a), (folder_b, program_b) = parse(sys.argv[1:])
    run_once(program_a, folder_a)  # warm the caches for both
    run_once(program_b, folder_b)
    runs_a, runs_b = [], []
    for pair in range(pairs):
        if pair % 2 == 0:
            runs_a.append(run_once(program_a, folder_a))
            runs_b.append(run_once(program_b, folder_b))
        else:
            runs_b.append(run_once(program_b, folder_b))
            runs_a.append(run_once(program_a, folder_a))
    for what, index, unit, scale in (("exec to mapped window", 0, "ms", 1000), ("peak resident memory", 1, "MB", 1 / 1024)):
        median_a = statistics.median(run[index] for run in runs_a) * scale
        median_b = statistics.median(run[index] for run in runs_b) * scale
        ratio = statistics.median(x[index] / y[index] for x, y in zip(runs_a, runs_b))
        name_a, name_b = os.path.basename(program_a[0]), os.path.basename(program_b[0])
        print(f"{what}: {name_a} {median_a:.1f} {unit}, {name_b} {median_b:.1f} {unit}, "
              f"median of {pairs} pair ratios {ratio:.3f}x")


main()
