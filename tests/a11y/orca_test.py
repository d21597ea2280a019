"""The editor window walked by keys with Orca, as a screen-reader user walks it.

Run by run-orca-test.sh inside a D-Bus session and a home of its own:
orca_test.py LAUNCHER EDITOR CRAFT_TOOL. Starts a virtual X display, the
accessibility bus, openbox (focus follows the active window only under a
window manager), speech-dispatcher's dummy output and Orca with its debug
log, then the editor on a demo game folder. Each step presses its keys and
waits for its phrase in what Orca said after them, before the next step's
keys: start, a craft picked, Tab to a value, F2 and a value, a refused value,
a write, the menu, the way out of the preview's table. Exits 0 when every
step is heard, 1 when one is not, 77 when the bus cannot start. ORCA_KEEP_LOG
names a file to keep Orca's debug log in.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

from desktop import bus_answers, start_display

SKIP = 77
LIMIT = 200  # seconds for the whole walk, within the test's 240
started = time.time()
failures = []


def check(condition, what):
    print(("ok      " if condition else "FAILED  ") + what, flush=True)
    if not condition:
        failures.append(what)
    return condition


launcher_path, editor, craft_tool = sys.argv[1], os.path.abspath(sys.argv[2]), os.path.abspath(sys.argv[3])
work = tempfile.mkdtemp(prefix="vellmora-orca-")
children = []
log_path = os.path.join(work, "orca-debug.log")


def spawn(command, name, **options):
    log = open(os.path.join(work, name + ".log"), "w")
    child = subprocess.Popen(command, stdout=log, stderr=subprocess.STDOUT, **options)
    children.append(child)
    return child


def said_since(offset):
    """What Orca spoke after `offset` of its log, one text per utterance."""
    try:
        with open(log_path, encoding="utf-8", errors="replace") as log:
            log.seek(offset)
            text = log.read()
    except FileNotFoundError:
        return []
    return re.findall(r"SPEECH OUTPUT: '(.*?)'", text)


def log_end():
    try:
        return os.path.getsize(log_path)
    except FileNotFoundError:
        return 0


def keys(*names):
    subprocess.run(["xdotool", "key", "--delay", "150"] + list(names), check=True)


def type_text(text):
    subprocess.run(["xdotool", "type", "--delay", "80", text], check=True)


def step(what, action, phrase, seconds=15):
    """Does `action` and waits for Orca to say something matching `phrase`."""
    mark = log_end()
    action()
    deadline = min(time.time() + seconds, started + LIMIT)
    pattern = re.compile(phrase, re.IGNORECASE)
    while time.time() < deadline:
        if any(pattern.search(text) for text in said_since(mark)):
            # Orca speaks on for a moment: the next step's words start after it.
            time.sleep(1.5)
            return check(True, "%s: Orca says /%s/" % (what, phrase))
        time.sleep(0.2)
    return check(False, "%s: Orca says /%s/; it said %r" % (what, phrase, said_since(mark)[-12:]))


def stop_children():
    for child in reversed(children):
        if child.poll() is None:
            child.terminate()
            try:
                child.wait(5)
            except subprocess.TimeoutExpired:
                child.kill()
    if os.environ.get("ORCA_KEEP_LOG"):
        shutil.copy(log_path, os.environ["ORCA_KEEP_LOG"])
    if failures and os.path.exists(log_path):
        print("Orca's words:\n  " + "\n  ".join(said_since(0)[-80:]))
    shutil.rmtree(work, ignore_errors=True)


try:
    start_display(work, check)
    bus = spawn([launcher_path, "--launch-immediately"], "bus")

    import gi
    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi, GLib

    if not bus_answers(bus):
        print("SKIPPED: the accessibility bus did not start")
        sys.exit(SKIP)

    spawn(["openbox"], "openbox")
    # speech-dispatcher, which Orca starts, speaks through its dummy module
    # into ALSA's null device: nothing is played, and Orca logs every word.
    config = os.path.join(os.environ["XDG_CONFIG_HOME"], "speech-dispatcher")
    os.makedirs(config, exist_ok=True)
    with open(os.path.join(config, "speechd.conf"), "w") as conf:
        conf.write('AddModule "dummy" "sd_dummy" ""\nDefaultModule dummy\n'
                   'AudioOutputMethod "alsa"\nAudioALSADevice "null"\n')
    game = os.path.join(work, "game")
    subprocess.run([craft_tool, "make-demo", game], check=True, stdout=subprocess.DEVNULL)
    mod_file = os.path.join(work, "first.json")
    subprocess.run([craft_tool, "--dir", game, "export", "1", "-o", mod_file], check=True, stdout=subprocess.DEVNULL)

    # Orca writes its debug log through Python's default buffer, which holds
    # its words back until kilobytes more come: opened line by line instead,
    # each word is in the log as it is spoken.
    shim = ("import builtins, runpy, sys\n"
            "plain_open = builtins.open\n"
            "def line_open(file, mode='r', buffering=-1, *rest, **named):\n"
            "    if buffering == -1 and 'w' in mode and 'b' not in mode:\n"
            "        buffering = 1\n"
            "    return plain_open(file, mode, buffering, *rest, **named)\n"
            "builtins.open = line_open\n"
            "sys.argv[0] = '/usr/bin/orca'\n"
            "runpy.run_path('/usr/bin/orca', run_name='__main__')\n")
    spawn(["/usr/bin/python3", "-c", shim, "--replace", "--debug-file=" + log_path], "orca")
    orca_up = time.time() + 30
    while time.time() < orca_up and not said_since(0):
        time.sleep(0.2)
    if not check(bool(said_since(0)), "Orca starts and speaks"):
        raise SystemExit

    environment = {key: value for key, value in os.environ.items() if not key.startswith("QT_")}
    environment.update({"QT_QPA_PLATFORM": "xcb", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
                        "QT_ACCESSIBILITY": "1", "LANG": "C.UTF-8"})
    rows = ("Missile capacity|Missile multiplier|Speed rating|Acceleration|Hull rating|Power|Pitch|Roll|"
            "Laser 1|Laser 2|Countermeasure|Shield rating")

    def start():
        spawn([editor], "editor", cwd=game, env=environment)

    if not step("start", start, r"Vellmora Editor", 30):
        raise SystemExit

    def focused():
        """The editor's control with the focus, as the bus tells it now."""
        desktop = Atspi.get_desktop(0)
        for index in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(index)
            if app is None or app.get_name() != "vellmora-editor":
                continue
            # The innermost focused node: a tab row and its tab both say they are.
            found = None
            stack = [app]
            while stack:
                node = stack.pop()
                try:
                    node.clear_cache()
                    if node.get_state_set().contains(Atspi.StateType.FOCUSED):
                        found = (node.get_role_name(), node.get_name())
                    if node.get_role_name() != "list":  # the selector's list of craft: long, never focused here
                        stack.extend(node.get_child_at_index(i) for i in range(node.get_child_count()))
                except (GLib.Error, TypeError):
                    continue
            return found
        return None

    def tab_to(role, name=None):
        """Tab until the bus says the focus is on `role` (named `name`)."""
        def action():
            for _ in range(20):
                now = focused()
                if now is not None and now[0] == role and (name is None or re.search(name, now[1] or "")):
                    return
                keys("Tab")
                time.sleep(0.5)
        return action

    step("Tab to the selector", tab_to("combo box"), r"Craft combo box")
    step("a craft picked", lambda: keys("Down", "Down"), r"Sparrowhawk: Search Done")
    step("Tab to a value", tab_to("text"), "(%s) read only" % rows)
    step("F2 opens Set value", lambda: keys("F2"), r"Set value")
    step("a refused value", lambda: (keys("ctrl+a"), type_text("300")), r"must be a whole number from 0 to")
    step("Return on a refused value", lambda: keys("Return"), r"must be a whole number from 0 to")
    step("a value taken, its every digit read", lambda: (keys("ctrl+a"), type_text("123"), keys("Return")),
         r"\b123\b")

    def write():
        tab_to("push button", "update")()
        keys("space")

    step("the write", write, r"Write Done|Backup made")
    step("the backup message closed, the focus back in the value box", lambda: keys("Return"),
         "(%s) read only" % rows)
    step("the menu's entries read with their keys", lambda: keys("Menu", "Down"), r"Ctrl\+[ACO]")
    step("the menu closed", lambda: keys("Escape"), r".")

    def open_preview():
        keys("ctrl+m")
        time.sleep(2)
        type_text(mod_file)
        keys("Return")

    step("the preview says its keys", open_preview, r"Tab goes to the buttons", 25)
    step("Tab leaves the preview's table", lambda: keys("Tab"), r"push button|button")
    keys("Escape")
finally:
    stop_children()

if failures:
    print("%d step(s) not heard" % len(failures))
    sys.exit(1)
print("every step is heard")
