"""What the tests of the window from outside share: a virtual X display and
the accessibility bus."""

import os
import subprocess
import sys
import time


def start_display(work, check):
    """Xvfb on a free display number, which it writes to a pipe."""
    read_end, write_end = os.pipe()
    log = open(os.path.join(work, "xvfb.log"), "w")
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset"],
        pass_fds=[write_end], stdout=log, stderr=log)
    os.close(write_end)
    number = b""
    deadline = time.time() + 10
    while time.time() < deadline and not number.endswith(b"\n"):
        chunk = os.read(read_end, 16)
        if not chunk:
            break
        number += chunk
    os.close(read_end)
    if not number.strip():
        server.kill()
        check(False, "Xvfb starts")
        sys.exit(1)
    os.environ["DISPLAY"] = ":" + number.decode().strip()
    return server


def bus_answers(bus):
    """Whether the accessibility bus `bus` (its launcher's process) answers
    within 10 s. Imports the client library, which connects to the bus when
    first used, so only after the bus is started."""
    import gi
    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi, GLib
    deadline = time.time() + 10
    while time.time() < deadline and bus.poll() is None:
        try:
            Atspi.get_desktop(0).get_child_count()
            return True
        except GLib.Error:
            time.sleep(0.2)
    return False
