#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Drives the real Trawlix window from outside, as a screen reader or an automation tool does.

Everything goes through the accessibility bus: controls are found by role and accessible name,
pressed through their actions, and read through their names and text. Run by run-e2e.sh, which
provides the display, the private session bus and the throw-away home.
"""

import argparse
import configparser
import ctypes
import os
import subprocess
import sys
import time
import traceback

import pyatspi
from gi.repository import Gio, GLib

KEYWORD = "main"

# Name, as the file system's bytes -> (contents, found by a search for KEYWORD reading binary
# files by the Binary method).
FIXTURES = {
    # Upper case on purpose: the match ignores letter case.
    b"notes.txt": (
        b"Meeting notes\n" + b"Nothing to see on this line.\n" * 40 + b"The MAIN point comes here.\n",
        True,
    ),
    # The keyword is in the name only, never in the contents.
    b"domain.txt": (b"Just some words that never say the word we look for.\n", False),
    # An end-of-file mark ends the text early; only a byte-wise read sees the keyword after it,
    # and the file spans two pieces of the byte-wise read.
    b"eofmark.dat": (
        b"header\x1a\x00\x00binary part: main\x00" + bytes(range(256)).replace(b"\x1a", b"") * 40,
        True,
    ),
    # Hidden files are listed like any other.
    b".hidden.txt": (b"A hidden Main course.\n", True),
    b"empty.txt": (b"", False),
    # A name in Latin-1, which is not UTF-8: shown with a replacement character, found by its bytes.
    b"caf\xe9 menu.txt": (b"Plat du jour: MAIN course.\n", True),
}


def shown(name):
    """A name as the window shows it: bytes that are not UTF-8 become a replacement character."""
    return name.decode("utf-8", "replace")

# Hang guards only: every wait ends as soon as its condition holds.
WAIT = 30.0
SEARCH_WAIT = 90.0


class Fatal(Exception):
    """A step that later steps cannot do without."""


failures = []


def check(ok, what, detail=""):
    if ok:
        print(f"ok - {what}", flush=True)
    else:
        print(f"FAIL - {what}" + (f": {detail}" if detail else ""), flush=True)
        failures.append(what)
    return ok


def check_equal(actual, expected, what):
    return check(actual == expected, what, f"got {actual!r}, expected {expected!r}")


def wait_for(what, probe, timeout=WAIT):
    """Polls probe() until it returns something true; returns that, or raises Fatal."""
    deadline = time.monotonic() + timeout
    last_error = None
    while True:
        try:
            value = probe()
            if value:
                return value
        except GLib.Error as error:  # an object that went away while we looked at it
            last_error = error
        if time.monotonic() > deadline:
            raise Fatal(f"gave up waiting for {what}" + (f" ({last_error})" if last_error else ""))
        time.sleep(0.05)


def settle(probe, timeout=WAIT):
    """Like wait_for, but returns the last value instead of failing: the check that follows
    reports what was seen."""
    deadline = time.monotonic() + timeout
    value = None
    while time.monotonic() <= deadline:
        try:
            value = probe()
            if value:
                break
        except GLib.Error:
            pass
        time.sleep(0.05)
    return value


def expect(probe, expected, what, timeout=WAIT):
    """Checks that probe() comes to show expected (the window updates a moment after a press)."""
    seen = []

    def probe_and_keep():
        seen[:] = [probe()]
        return seen[0] == expected

    settle(probe_and_keep, timeout)
    return check_equal(seen[0] if seen else None, expected, what)


# ---- the accessibility tree


def children(acc):
    try:
        acc.clearCache()
    except GLib.Error:
        pass
    result = []
    for i in range(acc.childCount):
        child = acc.getChildAtIndex(i)
        if child is not None:
            result.append(child)
    return result


def descendants(acc):
    for child in children(acc):
        yield child
        yield from descendants(child)


def find_all(root, role, name=None):
    return [
        a for a in descendants(root) if a.getRole() == role and (name is None or a.name == name)
    ]


def find(root, role, name):
    found = find_all(root, role, name)
    if not found:
        raise Fatal(f"no {role_name(role)} named {name!r} in {role_name(root.getRole())} "
                    f"{root.name!r}")
    return found[0]


def role_name(role):
    return pyatspi.role.ROLE_NAMES.get(role, str(role))


def has_state(acc, state):
    acc.clearCache()
    return acc.getState().contains(state)


def enabled(acc):
    return has_state(acc, pyatspi.STATE_ENABLED) and has_state(acc, pyatspi.STATE_SENSITIVE)


def name_of(acc):
    acc.clearCache()
    return acc.name


def action_index(acc, wanted):
    action = acc.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    for i, name in enumerate(names):
        if name.lower() == wanted.lower():
            return i
    raise Fatal(f"{acc.name!r} has no action {wanted!r} (it has {names})")


def press(acc, action="Press"):
    if not acc.queryAction().doAction(action_index(acc, action)):
        raise Fatal(f"{acc.name!r} refused {action}")


_a11y_bus = None


def press_without_waiting(acc, action="Press"):
    """A menu item that opens a modal dialog answers only when the dialog has closed, so the call
    is sent as a message that expects no reply."""
    global _a11y_bus
    index = action_index(acc, action)
    if _a11y_bus is None:
        session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        address = session.call_sync(
            "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
            GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE, -1, None).unpack()[0]
        _a11y_bus = Gio.DBusConnection.new_for_address_sync(
            address,
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
            | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
            None, None)
    message = Gio.DBusMessage.new_method_call(
        acc.app.bus_name, acc.path, "org.a11y.atspi.Action", "DoAction")
    message.set_body(GLib.Variant("(i)", (index,)))
    message.set_flags(Gio.DBusMessageFlags.NO_REPLY_EXPECTED)
    _a11y_bus.send_message(message, Gio.DBusSendMessageFlags.NONE)
    _a11y_bus.flush_sync(None)


def rows(list_acc):
    return [child.name for child in children(list_acc) if child.getRole() == pyatspi.ROLE_LIST_ITEM]


def select_row(list_acc, name):
    names = rows(list_acc)
    if name not in names:
        raise Fatal(f"{list_acc.name!r} has no row {name!r} (rows: {names})")
    table = list_acc.queryTable()
    for row in table.getSelectedRows():
        table.removeRowSelection(row)
    if not table.addRowSelection(names.index(name)):
        raise Fatal(f"could not select {name!r} in {list_acc.name!r}")


def text_of(acc):
    acc.clearCache()
    text = acc.queryText()
    return text.getText(0, text.characterCount)


# ---- the X display


class _XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _XClientMessageEvent), ("pad", ctypes.c_long * 24)]


def close_window(title):
    """Asks the window to close the way a window manager's close button does (WM_DELETE_WINDOW)."""
    ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"],
                         capture_output=True, text=True).stdout.split()
    if not ids:
        raise Fatal(f"no visible X window titled {title!r}")
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.c_void_p]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(None)
    if not display:
        raise Fatal("cannot open the X display")
    try:
        for window in ids:
            event = _XEvent()
            event.xclient.type = 33  # ClientMessage
            event.xclient.window = int(window)
            event.xclient.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
            event.xclient.format = 32
            event.xclient.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
            event.xclient.data[1] = 0  # CurrentTime
            x11.XSendEvent(display, int(window), 0, 0, ctypes.byref(event))
        x11.XFlush(display)
    finally:
        x11.XCloseDisplay(display)


def keys(title, *names):
    """Types keys into the window of that title, which is given the input focus first (there is
    no window manager to do it)."""
    ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"],
                         capture_output=True, text=True).stdout.split()
    if not ids:
        raise Fatal(f"no visible X window titled {title!r}")
    subprocess.run(["xdotool", "windowfocus", "--sync", ids[0]], check=True)
    if names:
        subprocess.run(["xdotool", "key", "--clearmodifiers", *names], check=True)


def screenshot(path, acc=None):
    """The main window's part of the screen (the whole screen when its place is not known)."""
    command = ["import", "-window", "root"]
    if acc is not None:
        try:
            x, y, w, h = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            if w > 0 and h > 0:
                command += ["-crop", f"{w}x{h}+{max(x, 0)}+{max(y, 0)}", "+repage"]
        except GLib.Error:
            pass
    result = subprocess.run(command + [path], capture_output=True, text=True)
    if result.returncode == 0:
        print(f"screenshot: {path}", flush=True)
    else:
        print(f"note: screenshot {path} failed: {result.stderr.strip()}", flush=True)


# ---- what the program should show


def pattern(value, pattern_text):
    """The program's number patterns: digits laid in from the right, spaces between positions,
    no space in front of the first digit shown."""
    digits = str(value)
    positions = sum(1 for c in pattern_text if c in "0#")
    surplus = len(digits) - positions
    shown = ""
    position = 0
    for c in pattern_text:
        if c not in "0#":
            if shown:
                shown += c
            continue
        first = position + surplus
        if first >= 0:
            shown += digits[: first + 1] if position == 0 else digits[first]
        elif c == "0":
            shown += "0"
        position += 1
    return shown


def list_status(count, total_bytes):
    return ["Number of files:", f" {count} ", "", "Amount of bytes:",
            pattern(total_bytes, "# ### ##0")]


class Trawlix:
    def __init__(self, exe, work, log_path, arguments=()):
        self.log = open(log_path, "w")
        self.process = subprocess.Popen([exe, *arguments], cwd=work, stdout=self.log,
                                        stderr=subprocess.STDOUT)
        print(f"started {exe} (pid {self.process.pid}) in {work}", flush=True)
        self.app = wait_for("Trawlix on the accessibility bus", self._find_app)

    def _find_app(self):
        if self.process.poll() is not None:
            raise Fatal(f"the program ended at once with status {self.process.returncode}")
        desktop = pyatspi.Registry.getDesktop(0)
        for app in children(desktop):
            try:
                if app.get_process_id() == self.process.pid:
                    return app
            except GLib.Error:
                continue
        return None

    def window(self, role, title):
        return wait_for(f"the {title!r} window",
                        lambda: next((w for w in children(self.app)
                                      if w.getRole() == role and w.name == title), None))

    def gone(self, role, title):
        return not any(w.getRole() == role and w.name == title for w in children(self.app))

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.log.close()


def scenario(program, work, out, config_home):
    main = program.window(pyatspi.ROLE_FRAME, "Trawlix")
    check_equal(main.name, "Trawlix", "the window's title")

    def button(name):
        return find(main, pyatspi.ROLE_PUSH_BUTTON, name)

    keyword = find(main, pyatspi.ROLE_TEXT, "String to search for")
    search_list = find(main, pyatspi.ROLE_LIST, "Files that will be searched")
    file_list = find(main, pyatspi.ROLE_LIST, "All files in the current directory")
    results = find(main, pyatspi.ROLE_LIST, "Keywords found in these files")
    status_frame = find(main, pyatspi.ROLE_PANEL, "Status")
    add_one, add_all, remove_one, clear = (button(n) for n in ("<", "<<", ">", ">>"))
    search, skip, exit_button = (button(n) for n in ("Search", "Skip", "Exit"))
    edit = button("Edit selected file")
    total_label = find(main, pyatspi.ROLE_LABEL, "Total: 0%")
    file_label = find(main, pyatspi.ROLE_LABEL, "(0%)")

    def panel():
        labels = [a for a in descendants(status_frame) if a.getRole() != pyatspi.ROLE_PANEL]
        if not labels:
            raise Fatal("the status panel is not in the accessibility tree")
        return labels[0]

    def panel_lines():
        return name_of(panel()).split("\n")

    status = panel()
    check_equal(status.getRole(), pyatspi.ROLE_LABEL, "the status panel reads as a label")

    # Start states.
    for control, name in ((search, "Search"), (skip, "Skip"), (add_one, "<"), (remove_one, ">"),
                          (edit, "Edit")):
        check(not enabled(control), f"{name} is disabled at start")
    for control, name in ((add_all, "<<"), (clear, ">>"), (exit_button, "Exit"),
                          (keyword, "the keyword box")):
        check(enabled(control), f"{name} is enabled at start")
    check_equal(panel_lines(), list_status(0, 0), "the status panel at start")
    try:
        check_equal(text_of(status).split("\n"), list_status(0, 0),
                    "the status panel's text at start")
    except NotImplementedError:
        check(False, "the status panel offers its lines as text")
    keys("Trawlix")
    check(settle(lambda: has_state(keyword, pyatspi.STATE_FOCUSED)),
          "the keyword box has the focus at start")
    check_equal(rows(search_list), [], "the search list is empty at start")
    check_equal(rows(results), [], "the results list is empty at start")
    check_equal(sorted(rows(file_list)), sorted(shown(n) for n in FIXTURES),
                "the file list shows the working directory's files")
    conf = os.path.join(config_home, "Trawlix", "Trawlix.conf")
    check(not os.path.exists(conf), "nothing is written to the settings at start")

    # The keyword alone does not enable Search.
    keyword.queryEditableText().setTextContents(KEYWORD)
    expect(lambda: text_of(keyword), KEYWORD, "the keyword box takes the typed keyword")
    time.sleep(0.3)
    check(not enabled(search), "Search stays disabled while the list is empty")

    # "<<" adds every file of the directory, in the file list's order.
    browser_order = rows(file_list)
    press(add_all)
    expect(lambda: rows(search_list), browser_order, "<< lists every file in the file list's order")
    total = sum(len(contents) for contents, _ in FIXTURES.values())
    expect(panel_lines, list_status(len(FIXTURES), total), "the panel after <<")
    check(settle(lambda: enabled(search)), "Search is enabled with files and a keyword")
    check(not enabled(remove_one), "> stays disabled until a listed file is selected")

    # ">" removes the selected file, "<" adds it back at the end.
    victim = "domain.txt"
    by_shown = {shown(n): n for n in FIXTURES}
    select_row(search_list, victim)
    check(settle(lambda: enabled(remove_one)), "selecting a listed file enables >")
    press(remove_one)
    without = [n for n in browser_order if n != victim]
    expect(lambda: rows(search_list), without, "> removes the selected file")
    smaller = total - len(FIXTURES[by_shown[victim]][0])
    expect(panel_lines, list_status(len(without), smaller), "the panel after >")
    select_row(file_list, victim)
    check(settle(lambda: enabled(add_one)), "selecting a file in the file list enables <")
    press(add_one)
    again = without + [victim]
    expect(lambda: rows(search_list), again, "< adds the selected file at the end")
    expect(panel_lines, list_status(len(again), total), "the panel after <")

    # Options > Read Method...: Ask, Ok.
    options_menu = find(main, pyatspi.ROLE_MENU_ITEM, "Options")
    press_without_waiting(find(options_menu, pyatspi.ROLE_MENU_ITEM, "Read Method..."))
    dialog = program.window(pyatspi.ROLE_DIALOG, "Read Method")
    ask = find(dialog, pyatspi.ROLE_RADIO_BUTTON, "Ask")
    check(has_state(find(dialog, pyatspi.ROLE_RADIO_BUTTON, "ASCII"), pyatspi.STATE_CHECKED),
          "the Read Method dialog opens on ASCII")
    press(ask, "Toggle")
    check(settle(lambda: has_state(ask, pyatspi.STATE_CHECKED)), "Ask can be chosen")
    press(find(dialog, pyatspi.ROLE_PUSH_BUTTON, "Ok"))
    wait_for("the Read Method dialog to close",
             lambda: program.gone(pyatspi.ROLE_DIALOG, "Read Method"))
    settings = configparser.RawConfigParser()
    settings.optionxform = str
    settings.read(conf)
    check_equal(settings.get("Options", "Read%20Method", fallback=None), "2",
                f"Ok writes Read Method=2 under [Options] of {conf}")
    expect(panel_lines, list_status(len(again), total),
           "the panel shows the list again after the dialog")

    # The search. The binary file's question holds the run: the button reads Stop meanwhile, to
    # a screen reader too; Yes reads the file by the Binary method.
    screenshot(os.path.join(out, "trawlix-before-search.png"), main)
    press_without_waiting(search)
    question = program.window(pyatspi.ROLE_ALERT, "Trawlix")
    check_equal(name_of(search), "Stop", "during the run a screen reader reads the button as Stop")
    screenshot(os.path.join(out, "trawlix-question.png"))
    press(find(question, pyatspi.ROLE_PUSH_BUTTON, "Yes"))
    done = settle(lambda: panel_lines()[0] == "Search completed!!", SEARCH_WAIT)
    expected = [os.path.join(work, name) for name in again if FIXTURES[by_shown[name]][1]]
    lines = panel_lines()
    check(done, "the search ends", f"the panel reads {lines!r}")
    check_equal(lines, ["Search completed!!", "", "Files searched:",
                        f"{len(again)} of {len(again)}", "Matches found:", f" {len(expected)} "],
                "the panel at the end of the search")
    check_equal(rows(results), expected, "the results are the matching files, in list order")
    check_equal(name_of(total_label), "Total: 100%", "the total progress at the end")
    expect(lambda: name_of(search), "Search", "the Search button is labelled Search again")
    check_equal(name_of(file_label), "(0%)", "the per-file progress is back at (0%)")
    check(not enabled(skip), "Skip is disabled again")
    check(not enabled(edit), "Edit stays disabled until a result is selected")
    screenshot(os.path.join(out, "trawlix-after-search.png"), main)
    if expected:
        select_row(results, expected[0])
        check(settle(lambda: enabled(edit)), "selecting a result enables Edit")

    matching_lines(program, results, os.path.join(work, "notes.txt"), out)

    # ? > About.
    help_menu = find(main, pyatspi.ROLE_MENU_ITEM, "?")
    press_without_waiting(find(help_menu, pyatspi.ROLE_MENU_ITEM, "About"))
    about = program.window(pyatspi.ROLE_DIALOG, "About")
    versions = [a.name for a in find_all(about, pyatspi.ROLE_LABEL)
                if a.name.startswith("Version")]
    check_equal(versions, ["Version 1.01.04"], "the About box's version label")
    press(find(about, pyatspi.ROLE_PUSH_BUTTON, "Ok"))
    wait_for("the About box to close", lambda: program.gone(pyatspi.ROLE_DIALOG, "About"))

    # F1 opens it from the keyboard, Esc closes it.
    keys("Trawlix", "F1")
    program.window(pyatspi.ROLE_DIALOG, "About")
    keys("About", "Escape")
    wait_for("Esc to close the About box", lambda: program.gone(pyatspi.ROLE_DIALOG, "About"))

    # Closing the window ends the program.
    close_window("Trawlix")
    try:
        status_code = program.process.wait(timeout=WAIT)
    except subprocess.TimeoutExpired:
        status_code = None
    check_equal(status_code, 0, "closing the window ends the program with status 0")

    # The searched files are only read.
    check_equal(sorted(os.listdir(os.fsencode(work))), sorted(FIXTURES),
                "the working directory is unchanged")
    for name, (contents, _) in FIXTURES.items():
        with open(os.path.join(os.fsencode(work), name), "rb") as f:
            check(f.read() == contents, f"{shown(name)} is unchanged")


def click(acc):
    """A real click of the left button on the middle of acc."""
    x, y, w, h = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    subprocess.run(["xdotool", "mousemove", "--sync", str(x + w // 2), str(y + h // 2),
                    "click", "1"], check=True)


def matching_lines(program, results, path, out):
    """F3 on a result opens its matching lines in a window of their own, whose lines a screen
    reader reads as text, the keyword marked by attributes it can announce."""
    rows_now = [c for c in children(results) if c.getRole() == pyatspi.ROLE_LIST_ITEM]
    target = next((r for r in rows_now if r.name == path), None)
    if target is None:
        raise Fatal(f"no result row {path!r}")
    click(target)
    keys("Trawlix", "F3")
    name = os.path.basename(path)
    window = program.window(pyatspi.ROLE_FRAME, name)
    lines = find(window, pyatspi.ROLE_TEXT, "Matching lines")
    expected = "42: The MAIN point comes here."
    expect(lambda: text_of(lines), expected, "the matching lines of a result, read as text")
    labels = [a.name for a in find_all(window, pyatspi.ROLE_LABEL)]
    check(f"1 line holds \u201c{KEYWORD}\u201d." in labels, "the count stands above the lines",
          f"the labels are {labels!r}")
    attributes, start, end = lines.queryText().getAttributeRun(expected.index("MAIN"), False)
    check("weight:bold" in attributes and "underline:single" in attributes,
          "the keyword is bold and underlined to a screen reader", f"{attributes!r}")
    check_equal(expected[start:end], "MAIN", "the marked stretch is the keyword as the file has it")
    plain, _, _ = lines.queryText().getAttributeRun(0, False)
    check("weight:bold" not in plain, "the rest of the line is not marked", f"{plain!r}")
    screenshot(os.path.join(out, "trawlix-matching-lines.png"), window)
    keys(name, "Escape")
    wait_for("Esc to close the window of matching lines",
             lambda: program.gone(pyatspi.ROLE_FRAME, name))


# A folder given at start, as a file manager's "Open With" gives it: it goes the way of a folder
# dropped on the search list. Name -> (contents, found by a search for KEYWORD).
TREE = {
    "plan.txt": (b"The main plan.\n", True),
    ".hidden.txt": (b"Nothing here.\n", False),
    "sub/deeper.txt": (b"Deep down, MAIN again.\n", True),
    "sub/more/last.txt": (b"no\n", False),
}


def register_opener(record):
    """Makes a recording script the desktop's application for plain text (xdg-open finds it
    through the throw-away home's mimeapps.list) and returns nothing; record gets its argument."""
    data = os.environ["XDG_DATA_HOME"]
    script = os.path.join(data, "record-open.sh")
    os.makedirs(os.path.join(data, "applications"), exist_ok=True)
    with open(script, "w") as f:
        f.write(f"#!/bin/sh\nprintf '%s\\n' \"$1\" > '{record}.part' && mv '{record}.part' '{record}'\n")
    os.chmod(script, 0o755)
    with open(os.path.join(data, "applications", "record-open.desktop"), "w") as f:
        f.write("[Desktop Entry]\nType=Application\nName=Record\n"
                f"Exec={script} %f\nMimeType=text/plain;\n")
    with open(os.path.join(os.environ["XDG_CONFIG_HOME"], "mimeapps.list"), "w") as f:
        f.write("[Default Applications]\ntext/plain=record-open.desktop\n")


def double_click(acc):
    """A real double click of the left button on the middle of acc."""
    x, y, w, h = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    subprocess.run(["xdotool", "mousemove", "--sync", str(x + w // 2), str(y + h // 2),
                    "click", "--repeat", "2", "--delay", "80", "1"], check=True)


def started_with_a_folder(program, tree, out, config_home, record):
    main = program.window(pyatspi.ROLE_FRAME, "Trawlix")
    keyword = find(main, pyatspi.ROLE_TEXT, "String to search for")
    search_list = find(main, pyatspi.ROLE_LIST, "Files that will be searched")
    results = find(main, pyatspi.ROLE_LIST, "Keywords found in these files")
    search = find(main, pyatspi.ROLE_PUSH_BUTTON, "Search")
    status_frame = find(main, pyatspi.ROLE_PANEL, "Status")

    def panel_lines():
        labels = [a for a in descendants(status_frame) if a.getRole() != pyatspi.ROLE_PANEL]
        return name_of(labels[0]).split("\n") if labels else []

    # A folder's own files first, hidden ones too, then its subfolders', depth first.
    order = [".hidden.txt", "plan.txt", "sub/deeper.txt", "sub/more/last.txt"]
    expect(lambda: rows(search_list), [os.path.basename(p) for p in order],
           "a folder given at start lists every file below it, folder by folder")
    expect(panel_lines, list_status(len(TREE), sum(len(c) for c, _ in TREE.values())),
           "the panel after the folder was added")
    check_equal(text_of(keyword), KEYWORD, "-k fills the keyword box")
    check(settle(lambda: enabled(search)), "Search is enabled after the folder was added")

    press(search)
    check(settle(lambda: panel_lines()[:1] == ["Search completed!!"], SEARCH_WAIT),
          "the search over the folder ends")
    found = [os.path.join(tree, p) for p in order if TREE[p][1]]
    expect(lambda: rows(results), found, "the results of the folder's files")

    rows_now = [c for c in children(results) if c.getRole() == pyatspi.ROLE_LIST_ITEM]
    target = next((r for r in rows_now if r.name == found[-1]), None)
    if target is None:
        raise Fatal(f"no result row {found[-1]!r}")
    double_click(target)
    opened = settle(lambda: os.path.exists(record))
    check(opened, "a double click on a result opens it with the desktop's application")
    if opened:
        with open(record) as f:
            check_equal(f.read().strip(), found[-1], "the file opened is the result clicked")
    screenshot(os.path.join(out, "trawlix-folder-results.png"), main)

    settings = configparser.RawConfigParser()
    settings.optionxform = str
    settings.read(os.path.join(config_home, "Trawlix", "Trawlix.conf"))
    check_equal(settings.get("History", "1", fallback=None), KEYWORD,
                "the keyword searched is remembered under [History]")

    close_window("Trawlix")
    try:
        status_code = program.process.wait(timeout=WAIT)
    except subprocess.TimeoutExpired:
        status_code = None
    check_equal(status_code, 0, "the second start ends with status 0 too")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--exe", required=True, help="the trawlix executable")
    parser.add_argument("--out", required=True, help="where screenshots and the log go")
    parser.add_argument("--work", required=True, help="an empty directory for the fixtures")
    args = parser.parse_args()

    work = os.path.realpath(args.work)
    for name, (contents, _) in FIXTURES.items():
        with open(os.path.join(os.fsencode(work), name), "wb") as f:
            f.write(contents)
    os.makedirs(args.out, exist_ok=True)
    log_path = os.path.join(args.out, "trawlix.log")

    tree = os.path.join(os.path.dirname(work), "given folder")
    for name, (contents, _) in TREE.items():
        os.makedirs(os.path.dirname(os.path.join(tree, name)), exist_ok=True)
        with open(os.path.join(tree, name), "wb") as f:
            f.write(contents)
    # A link back up: a walk that followed it would never end.
    os.symlink("..", os.path.join(tree, "sub", "up"))
    record = os.path.join(os.path.dirname(work), "opened.txt")

    program = None
    try:
        program = Trawlix(args.exe, work, log_path)
        scenario(program, work, args.out, os.environ["XDG_CONFIG_HOME"])
        program.stop()
        register_opener(record)
        program = Trawlix(args.exe, work, os.path.join(args.out, "trawlix-folder.log"),
                          ["-k", KEYWORD, tree])
        started_with_a_folder(program, tree, args.out, os.environ["XDG_CONFIG_HOME"], record)
    except Fatal as error:
        check(False, "the scenario runs to its end", str(error))
        screenshot(os.path.join(args.out, "trawlix-failure.png"))
    except Exception:  # the program went away under us, or the bus failed
        traceback.print_exc()
        check(False, "the scenario runs to its end", "see the traceback above")
        screenshot(os.path.join(args.out, "trawlix-failure.png"))
    finally:
        if program is not None:
            if failures and program.process.poll() is not None:
                print(f"the program had ended with status {program.process.returncode}")
            program.stop()
            with open(program.log.name) as f:
                output = f.read().strip()
            if output:
                print("---- the program's output\n" + output, flush=True)

    if failures:
        print(f"{len(failures)} check(s) failed", flush=True)
        return 1
    print("all checks passed", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
