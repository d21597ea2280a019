"""The editor window as a screen reader meets it over AT-SPI.

Run by run-atspi-test.sh inside a D-Bus session of its own: atspi_test.py
LAUNCHER EDITOR CRAFT_TOOL. Starts a virtual X display and the accessibility
bus, makes a demo game folder, starts the editor on it on the X11 platform
with Qt's bridge always on, and checks from outside what the bus carries:
roles, names, states, values, relations, the selector after a pick, the
notifications of results and the menus of the Menu key and Shift+F10.
Exits 0 when every check holds, 1 when one fails, 77 when the bus cannot
start.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import warnings

from desktop import bus_answers, start_display

warnings.simplefilter("ignore", DeprecationWarning)

SKIP = 77
failures = []


def check(condition, what):
    print(("ok      " if condition else "FAILED  ") + what)
    if not condition:
        failures.append(what)
    return condition


def skip(reason):
    print("SKIPPED: " + reason)
    sys.exit(SKIP)


def check_craft_table(bus, craft, power):
    """All craft... (Ctrl+T): the value set just before is written first (the
    question's default answer, Enter), then a table with column headers whose
    cell of `craft`'s Power reads its value and its mark; Esc closes it.
    `bus` holds the checks' helpers by name."""
    find, keys, wait_for = bus["find"], bus["keys"], bus["wait_for"]
    shown = lambda: find("table", "All craft", showing_only=True) is not None
    keys("ctrl+t")
    if not wait_for(shown, 3):
        keys("Return")
    table = find("table", "All craft", showing_only=True) if wait_for(shown, 10) else None
    if not check(table is not None, "Ctrl+T shows the table of all craft"):
        return
    cells = table.get_table_iface() if hasattr(table, "get_table_iface") else table
    columns = [cells.get_column_description(column) for column in range(cells.get_n_columns())]
    power_column = next((i for i, column in enumerate(columns) if column.startswith("No idea what this is")), None)
    if not check("Name" in columns and power_column is not None,
                 "the table's column headers are the window's captions: %r" % columns):
        keys("Escape")
        return
    name_column = columns.index("Name")
    row = next((row for row in range(cells.get_n_rows())
                if cells.get_accessible_at(row, name_column).get_name() == craft), None)
    if check(row is not None, "a row of the table names %s" % craft):
        cell = cells.get_accessible_at(row, power_column)
        said = cell.get_name()
        check(said.startswith(power) and "changed, original" in said,
              "the cell of %s's Power reads its value and its mark: %r" % (craft, said))
        check(cell.get_description().startswith("From "), "the cell says where its value comes from: %r"
              % cell.get_description())
    keys("Escape")
    check(wait_for(lambda: find("table", "All craft", showing_only=True) is None, 5), "Esc closes the table")


launcher_path, editor, craft_tool = sys.argv[1], os.path.abspath(sys.argv[2]), os.path.abspath(sys.argv[3])
work = tempfile.mkdtemp(prefix="vellmora-atspi-")
children = []


def stop_children():
    for child in reversed(children):
        if child.poll() is None:
            child.terminate()
            try:
                child.wait(5)
            except subprocess.TimeoutExpired:
                child.kill()
    shutil.rmtree(work, ignore_errors=True)


try:
    children.append(start_display(work, check))
    bus = subprocess.Popen([launcher_path, "--launch-immediately"], stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
    children.append(bus)

    # After the bus: the client library connects to it when first used.
    import gi
    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi, GLib

    if not bus_answers(bus):
        skip("the accessibility bus did not start")

    heard = []
    menus_shown = []  # menus that appeared: a reader learns of them so

    def on_event(event):
        try:
            role = event.source.get_role_name()
            heard.append((event.type, role, event.source.get_name(), event.detail1))
            if event.type == "object:state-changed:showing" and role == "popup menu" and event.detail1:
                menus_shown.append(event.source)
        except GLib.Error:
            heard.append((event.type, "", "", event.detail1))

    listener = Atspi.EventListener.new(on_event)
    # What a screen reader listens to: Qt's bridge sends only what someone does.
    for kind in ("object:state-changed:showing", "object:property-change:accessible-name",
                 "object:property-change:accessible-value", "object:selection-changed", "object:state-changed:focused"):
        listener.register(kind)

    def pump(seconds):
        context = GLib.MainContext.default()
        deadline = time.time() + seconds
        while time.time() < deadline:
            while context.iteration(False):
                pass
            time.sleep(0.02)

    def wait_for(condition, seconds=10):
        deadline = time.time() + seconds
        while time.time() < deadline:
            pump(0.05)
            if condition():
                return True
        return False

    game = os.path.join(work, "game")
    subprocess.run([craft_tool, "make-demo", game], check=True, stdout=subprocess.DEVNULL)
    mod_file = os.path.join(work, "first.json")
    subprocess.run([craft_tool, "--dir", game, "export", "1", "-o", mod_file], check=True, stdout=subprocess.DEVNULL)
    environment = {key: value for key, value in os.environ.items() if not key.startswith("QT_")}
    environment.update({"QT_QPA_PLATFORM": "xcb", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
                        "QT_ACCESSIBILITY": "1", "XDG_CONFIG_HOME": os.path.join(work, "config"),
                        "XDG_RUNTIME_DIR": work, "LANG": "C.UTF-8"})
    program = subprocess.Popen([editor], cwd=game, env=environment)
    children.append(program)

    def application():
        desktop = Atspi.get_desktop(0)
        for index in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(index)
            if app is not None and app.get_name() == "vellmora-editor":
                return app
        return None

    if not wait_for(lambda: application() is not None, 30):
        check(False, "the editor registers on the accessibility bus")
        raise SystemExit

    app = application()

    def alive(node):
        try:
            node.get_role_name()
            return True
        except GLib.Error:  # gone since it was listed: a closed box's controls
            return False

    def nodes(root=None):
        found = []
        stack = [root or app]
        while stack:
            node = stack.pop()
            if not alive(node):
                continue
            found.append(node)
            for index in range(node.get_child_count() - 1, -1, -1):
                child = node.get_child_at_index(index)
                if child is not None:
                    stack.append(child)
        return found

    def states(node):
        # As the application tells them now, not as the client kept them.
        node.clear_cache()
        return node.get_state_set()

    def has(node, state):
        return states(node).contains(state)

    def find(role, name=None, showing_only=False):
        for node in nodes():
            if node.get_role_name() == role and (name is None or node.get_name() == name):
                if not showing_only or has(node, Atspi.StateType.SHOWING):
                    return node
        return None

    # Every boundary a reader asks for, at every offset of a short text (at
    # the ends and the middle of a long one), each answered within 2 s: an
    # answer that never comes freezes the window for good.
    Atspi.set_timeout(2000, 30000)
    boundaries = [getattr(Atspi.TextBoundaryType, kind) for kind in
                  ("CHAR", "WORD_START", "WORD_END", "SENTENCE_START", "SENTENCE_END", "LINE_START", "LINE_END")]

    def runs_answer(node, what):
        count = node.get_character_count()
        offsets = range(count + 1) if count <= 64 else sorted({0, 1, count // 2, count - 1, count})
        for boundary in boundaries:
            for offset in offsets:
                for ask in (node.get_text_before_offset, node.get_text_at_offset, node.get_text_after_offset):
                    started = time.time()
                    try:
                        run = ask(offset, boundary)
                    except GLib.Error as error:
                        return check(False, "%s answers %s at %d of %d: %s" % (what, boundary.value_nick, offset,
                                                                               count, error.message))
                    if not check(time.time() - started < 2 and 0 <= run.start_offset <= run.end_offset <= count,
                                 "%s answers %s at %d of %d with a run inside" % (what, boundary.value_nick, offset,
                                                                                 count)) :
                        return False
        whole = node.get_text(0, -1)
        _, start, end = node.get_attribute_run(max(0, count - 1), False)
        check((start, end) == (0, count), "%s's attributes cover the whole of %r: %d to %d" % (what, whole, start, end))
        try:
            window_name = app.get_child_at_index(0).get_name()
        except GLib.Error:
            window_name = None
        return check(window_name is not None, "%s answers every boundary at every offset of %r, and the window "
                     "a name afterwards" % (what, whole))

    window_id = subprocess.check_output(
        ["xdotool", "search", "--sync", "--onlyvisible", "--name", "^Vellmora Editor$"], timeout=20).split()[0]

    def activate_window():
        subprocess.run(["xdotool", "windowactivate", "--sync", window_id], check=False,
                       stderr=subprocess.DEVNULL)
        subprocess.run(["xdotool", "windowfocus", "--sync", window_id], check=False)
        pump(0.3)

    def keys(*names):
        subprocess.run(["xdotool", "key", "--delay", "120"] + list(names), check=True)
        pump(0.5)

    def focus(node):
        """The focus on `node` with Tab, as a player moves it."""
        for _ in range(30):
            if has(node, Atspi.StateType.FOCUSED):
                return True
            keys("Tab")
        return False

    activate_window()

    # Roles, names and states of the controls a player tabs through, at start.
    row_names = ["Missile capacity", "Missile multiplier", "Speed rating", "Acceleration", "Hull rating", "Power",
                 "Pitch", "Roll", "Laser 1 (primary)", "Laser 2 (secondary)", "Countermeasure", "Shield rating"]
    maxima = {"Power": 32767}
    check(find("frame", "Vellmora Editor") is not None or find("filler", "Vellmora Editor") is not None,
          "the window is named Vellmora Editor")
    selector = find("combo box")
    check(selector is not None and selector.get_name() == "Craft", "the selector reads Craft while none is picked")
    labels = [relation.get_target(0).get_name() for relation in selector.get_relation_set()
              if relation.get_relation_type() == Atspi.RelationType.LABELLED_BY]
    check(labels == ["Craft"], "the selector is labelled by Craft: %r" % labels)
    check(has(selector, Atspi.StateType.SHOWING) and has(selector, Atspi.StateType.FOCUSABLE),
          "the selector is showing and focusable")
    for name in row_names:
        box = find("text", name)
        if not check(box is not None, "value box %s is on the bus as text" % name):
            continue
        check(has(box, Atspi.StateType.READ_ONLY) and not has(box, Atspi.StateType.EDITABLE),
              "%s is read-only and not editable" % name)
        check(has(box, Atspi.StateType.SHOWING) and has(box, Atspi.StateType.FOCUSABLE),
              "%s is showing and focusable" % name)
        check("EditableText" not in box.get_interfaces(), "%s offers no text editing" % name)
        value = box.get_value_iface()
        if check(value is not None, "%s has a value" % name):
            top = maxima.get(name, 255)
            check((value.get_minimum_value(), value.get_maximum_value()) == (0, top),
                  "%s ranges from 0 to %d" % (name, top))
        check(("From 0 to %d" % maxima.get(name, 255)) in box.get_description(), "%s says its range" % name)
    for role, name in (("check box", "Equipped with shield system"), ("check box", "Equipped with Hyperdrive"),
                       ("page tab list", None), ("push button", "Click here to update current craft's attributes")):
        node = find(role, name)
        check(node is not None and has(node, Atspi.StateType.SHOWING), "%s %s is showing" % (role, name or ""))
    about = find("label", "Universal Editor for Vellmora")
    check(about is None or not has(about, Atspi.StateType.SHOWING), "the About page's text is not showing")

    # A pick with the keyboard: the heading first, then the first craft.
    craft_list = find("list", "Craft list")
    first_craft = craft_list.get_child_at_index(1).get_name()
    heard.clear()
    check(focus(selector), "Tab reaches the selector")
    keys("Down", "Down")
    check(wait_for(lambda: selector.get_name() == first_craft), "the selector reads %s after the pick: %r" %
          (first_craft, selector.get_name()))
    check(any(kind == "object:property-change:accessible-name" and role == "combo box"
              for kind, role, _, _ in heard), "the pick reaches the bus as a change of the selector's name")

    def announced(text):
        return any(kind == "object:state-changed:showing" and role == "notification" and name == text and shown
                   for kind, role, name, shown in heard)

    check(wait_for(lambda: announced(first_craft + ": Search Done")),
          "%s: Search Done appears as a notification" % first_craft)

    # One step up on Power and a write.
    power = find("text", "Power")
    before = power.get_value_iface().get_current_value()
    find("push button", "Power, up").get_action_iface().do_action(0)
    check(wait_for(lambda: power.get_value_iface().get_current_value() == before + 1),
          "an arrow's step changes the value on the bus")
    heard.clear()
    find("push button", "Click here to update current craft's attributes").get_action_iface().do_action(0)
    check(wait_for(lambda: announced("Write Done")), "Write Done appears as a notification")
    backup_box = None
    if wait_for(lambda: find("alert", "Backup made", showing_only=True) is not None):
        backup_box = find("alert", "Backup made", showing_only=True)
        said = [node for node in nodes(backup_box) if node.get_role_name() == "label" and node.get_name()]
        if check(said, "the backup message's text is a label"):
            runs_answer(said[0], "the backup message's label")
        find("push button", "OK", showing_only=True).get_action_iface().do_action(0)
        wait_for(lambda: find("alert", "Backup made", showing_only=True) is None)
    check(backup_box is not None, "the first write says where the backup is")
    activate_window()

    # Ctrl+E from a value box: the window's key, not the line edit's end of line.
    if check(focus(find("text", "Power")), "the focus reaches Power"):
        keys("ctrl+e")
        check(wait_for(lambda: find("dialog", "Export changes", showing_only=True) is not None, 5),
              "Ctrl+E in a value box opens Export changes")
        keys("Escape")
        wait_for(lambda: find("dialog", "Export changes", showing_only=True) is None, 3)
        activate_window()

    # The Menu key and Shift+F10 open the commands from every kind of control;
    # a value box's menu keeps its Copy and Select All.
    commands = ["Open game folder...", "Export changes...", "Apply mod file...", "Mods...", "All craft...", "Revert this craft",
                "Restore the original game file..."]

    def shown_menu():
        for menu in reversed(menus_shown):
            if alive(menu) and has(menu, Atspi.StateType.SHOWING):
                return menu
        return None

    def entries(menu):
        children = [menu.get_child_at_index(i) for i in range(menu.get_child_count())]
        return [child.get_name() for child in children
                if child is not None and alive(child) and child.get_role_name() != "separator"]

    # Tabbing into a check box begins an edit, which locks the selector: Esc
    # ends it before the selector is tried.
    for role, name in (("filler", "Pages"), ("combo box", first_craft), ("text", "Power"),
                       ("check box", "Equipped with Hyperdrive")):
        if role == "combo box":
            keys("Escape")
        control = find(role, name)
        if not check(control is not None and focus(control), "the focus reaches %s %s" % (role, name or "")):
            continue
        for key in ("Menu", "shift+F10"):
            menus_shown.clear()
            keys(key)
            menu = shown_menu() if wait_for(lambda: shown_menu() is not None, 3) else None
            if check(menu is not None, "%s opens a menu on %s %s" % (key, role, name or "")):
                held = [entry.replace("&", "") for entry in entries(menu)]
                wanted = (["Copy", "Select All", "Set value..."] if role == "text" else []) + commands
                check(all(entry in " ".join(held) for entry in wanted),
                      "the menu holds %s: %r" % (", ".join(wanted), held))
            keys("Escape")
            wait_for(lambda: shown_menu() is None, 2)

    # The preview of a mod file, with nothing unwritten: the check box's edit ended.
    keys("Escape")
    keys("ctrl+m")
    if wait_for(lambda: find("dialog", None, showing_only=True) is not None, 5):
        subprocess.run(["xdotool", "type", "--delay", "20", mod_file], check=True)
        keys("Return")
    table = find("table", "Fields of the mod file", showing_only=True) if wait_for(
        lambda: find("table", "Fields of the mod file", showing_only=True) is not None, 10) else None
    preview = table
    while preview is not None and preview.get_role_name() != "dialog":
        preview = preview.get_parent()
    summary = [node for node in nodes(preview) if node.get_role_name() == "label" and node.get_name()] if preview else []
    if check(bool(summary), "Apply mod file shows the preview with its summary"):
        runs_answer(summary[0], "the preview's summary")
        check("Tab goes to the buttons" in preview.get_description(), "the preview's description gives its keys: %r"
              % preview.get_description())
    if check(table is not None and focus(table), "Tab reaches the preview's table"):
        keys("Down", "Tab")
        buttons = [node for node in nodes(preview) if node.get_role_name() == "push button"]
        check(any(has(button, Atspi.StateType.FOCUSED) for button in buttons),
              "Tab goes on from the table to the buttons")
    keys("Escape")
    activate_window()


    # Set value's input, empty, taken and refused, and the value boxes
    # holding 1 to 5 digits that it sets.
    power = find("text", "Power")
    for value in ("5", "45", "120", "1234", "12345"):
        if not check(focus(power), "the focus reaches Power"):
            break
        keys("F2")

        def input_line():
            return next((node for node in nodes() if node.get_role_name() == "text"
                         and has(node, Atspi.StateType.EDITABLE) and has(node, Atspi.StateType.SHOWING)), None)

        line = input_line() if wait_for(lambda: input_line() is not None, 5) else None
        if not check(line is not None, "F2 opens Set value's input for Power"):
            break
        if value == "5":
            for typed in ("", "25", "99999", "12.5"):
                keys("ctrl+a", "BackSpace")
                if typed:
                    subprocess.run(["xdotool", "type", "--delay", "60", typed], check=True)
                pump(0.3)
                runs_answer(line, "the input holding %r" % typed)
        keys("ctrl+a", "BackSpace")
        subprocess.run(["xdotool", "type", "--delay", "60", value], check=True)
        keys("Return")
        activate_window()
        shown = lambda: power.get_text(0, -1).replace(",", "").replace(".", "").replace("\u202f", "")
        if check(wait_for(lambda: shown() == value, 5), "Power holds %s: %r" % (value, power.get_text(0, -1))):
            runs_answer(power, "Power holding %s" % value)
    check_craft_table({"find": find, "keys": keys, "wait_for": wait_for}, first_craft, "12345")
    activate_window()
    # A write that fails: the game file replaced by another since it was opened.
    find("push button", "Power, up").get_action_iface().do_action(0)
    pump(0.3)
    game_file = os.path.join(game, "z_vlm__.exe")
    shutil.copyfile(game_file, game_file + ".other")
    os.replace(game_file + ".other", game_file)
    heard.clear()
    find("push button", "Click here to update current craft's attributes").get_action_iface().do_action(0)
    check(wait_for(lambda: announced("Write failed")), "Write failed appears as a notification")
    failed_box = find("alert", "Write failed", showing_only=True)
    check(failed_box is not None, "the failure is told in an alert")
    if failed_box is not None:
        find("push button", "OK", showing_only=True).get_action_iface().do_action(0)
finally:
    stop_children()

if failures:
    print("%d check(s) failed" % len(failures))
    sys.exit(1)
print("every check holds")
