#!/usr/bin/python3
"""Both windows as a screen reader meets them through AT-SPI: every control it can reach has a
name, and a run, its undo and the choice of a page are made by name and action alone.

Usage: screenreader.py PROGRAM   (inside a session bus with the accessibility bus started, on X)
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import traceback

import pyatspi
from gi.repository import Gio

WAIT = 8.0
KEY_TAB, KEY_UP, KEY_DOWN, KEY_SPACE = 0xFF09, 0xFF52, 0xFF54, 0x20

# Roles a reader's user operates: each needs a name to be told apart.
INTERACTIVE = {
    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_RADIO_BUTTON,
    pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_TEXT, pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_ENTRY,
    pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_LIST, pyatspi.ROLE_LIST_BOX, pyatspi.ROLE_LIST_ITEM,
    pyatspi.ROLE_TREE, pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_MENU,
    pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_CHECK_MENU_ITEM, pyatspi.ROLE_RADIO_MENU_ITEM,
    pyatspi.ROLE_SPIN_BUTTON, pyatspi.ROLE_SLIDER, pyatspi.ROLE_PAGE_TAB, pyatspi.ROLE_LINK,
}


class Failure(Exception):
    pass


failures = []
notes = []


def say(text):
    print(text, flush=True)


# --- what a reader sees -------------------------------------------------------------------------

def states(obj):
    try:
        return obj.getState()
    except Exception:
        return None


def has(obj, state):
    st = states(obj)
    return st is not None and st.contains(state)


def action_names(obj):
    try:
        action = obj.queryAction()
    except NotImplementedError:
        return []
    return [action.getName(i) for i in range(action.nActions)]


def describe(obj):
    try:
        st = states(obj)
        shown = [pyatspi.stateToString(s) for s in st.getStates()] if st else []
        text = f"{obj.getRoleName()} {obj.name!r}"
        if obj.description:
            text += f" (description {obj.description!r})"
        keep = {"showing", "focused", "checked", "selected", "enabled", "active"}
        text += f" [{', '.join(s for s in shown if s in keep)}]"
        actions = action_names(obj)
        return text + (f" actions {actions}" if actions else "")
    except Exception as error:
        return f"<gone: {error}>"


def children(obj):
    try:
        return [c for c in (obj.getChildAtIndex(i) for i in range(obj.childCount)) if c is not None]
    except Exception:
        return []


def tree(obj, depth=0):
    """What is showing below obj, one object a line."""
    lines = ["  " * depth + describe(obj)]
    for child in children(obj):
        if has(child, pyatspi.STATE_SHOWING):
            lines.append(tree(child, depth + 1))
    return "\n".join(lines)


def walk(obj, path=()):
    """Every showing object below obj with its path; a hidden object hides what it holds."""
    for child in children(obj):
        if not has(child, pyatspi.STATE_SHOWING):
            continue
        here = path + (child,)
        yield child, here
        yield from walk(child, here)


def find(root, role, name):
    for obj, _ in walk(root):
        try:
            if obj.getRoleName() == role and obj.name == name:
                return obj
        except Exception:
            pass
    return None


def wait_for(what, probe, around=None, timeout=WAIT):
    """Polls probe until it gives something; fails saying what was looked for and where."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            found = probe()
        except Exception:
            found = None
        if found:
            return found
        if time.monotonic() > deadline:
            where = f"\n--- looked in:\n{tree(around)}" if around is not None else ""
            raise Failure(f"{what}: not seen within {timeout:.0f} s{where}")
        time.sleep(0.05)


def control(root, role, name):
    return wait_for(f"{role} {name!r}", lambda: find(root, role, name), root)


def act(obj, name):
    names = action_names(obj)
    if name not in names:
        raise Failure(f"{describe(obj)} offers no {name!r} action")
    obj.queryAction().doAction(names.index(name))


def press_key(keysym):
    pyatspi.Registry.generateKeyboardEvent(keysym, None, pyatspi.KEY_SYM)


def focus(obj):
    obj.queryComponent().grabFocus()
    wait_for(f"focus on {describe(obj)}", lambda: has(obj, pyatspi.STATE_FOCUSED))


def rows(lst):
    return [c.name for c in children(lst)]


# --- the program --------------------------------------------------------------------------------

def wait_for_bus():
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)

    def ready():
        bus.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None, None,
                      Gio.DBusCallFlags.NO_AUTO_START, 500, None)
        return True
    wait_for("the accessibility bus", ready, timeout=10)


def application(process):
    def probe():
        if process.poll() is not None:
            raise Failure(f"the program ended ({process.returncode}) before it showed")
        desktop = pyatspi.Registry.getDesktop(0)
        for app in children(desktop):
            if app.name == "torvane":
                return app
        return None
    return wait_for("the application 'torvane' on the desktop", probe, timeout=15)


def window(app, name):
    def probe():
        for top in children(app):
            if top.name == name and has(top, pyatspi.STATE_SHOWING):
                return top
        return None
    return wait_for(f"the window {name!r}", probe, app)


def menu_item(main, menu, item):
    """Option > Undo, as a reader's user opens it: the menu by its action, then the item's."""
    bar_item = control(main, "menu item", menu)
    popup = children(bar_item)[0]
    if not has(popup, pyatspi.STATE_SHOWING):
        act(bar_item, "ShowMenu")
    entry = wait_for(f"menu item {item!r} of {menu!r}", lambda: find(popup, "menu item", item),
                     bar_item)
    act(entry, "Press")
    # The menu stays open after its action; close it as it was opened.
    if has(popup, pyatspi.STATE_SHOWING):
        act(bar_item, "ShowMenu")


def dialogs(app):
    """The dialogs and message boxes showing."""
    return [top for top in children(app) if has(top, pyatspi.STATE_SHOWING)
            and top.getRole() in (pyatspi.ROLE_DIALOG, pyatspi.ROLE_ALERT)]


def texts_of(top):
    return [obj.name for obj, _ in walk(top) if obj.getRole() == pyatspi.ROLE_LABEL and obj.name]


def listing(folder):
    """The folder's names without the logs a run keeps."""
    names = set(os.listdir(folder))
    return {n for n in names if not (n.lower().startswith("rename") and n.lower().endswith(".log"))}


# --- the checks ---------------------------------------------------------------------------------

def unnamed_controls(top):
    found = []
    for obj, path in walk(top):
        try:
            if obj.getRole() in INTERACTIVE and not obj.name.strip():
                parent = path[-2] if len(path) > 1 else top
                found.append(f"  {describe(obj)} in {describe(parent)}, at "
                             + " > ".join(f"{o.getRoleName()} {o.name!r}" for o in (top,) + path))
        except Exception:
            pass
    return found


def check_names(top, what):
    found = unnamed_controls(top)
    if found:
        raise Failure(f"{what}: {len(found)} showing control(s) without a name:\n"
                      + "\n".join(found) + f"\n--- the window:\n{tree(top)}")
    count = sum(1 for obj, _ in walk(top) if obj.getRole() in INTERACTIVE)
    say(f"ok - {what}: all {count} showing controls are named")


def untick(main, preview, index):
    """Unticks a preview row: by the row's Toggle action where that unticks, else as a reader's
    user does, with the row current and Space."""
    row = children(preview)[index]
    name = row.name
    act(row, "Toggle")
    try:
        wait_for("the row unticked by Toggle", lambda: not has(row, pyatspi.STATE_CHECKED),
                 timeout=1)
        say(f"ok - Toggle unticks the row {name!r}")
        return
    except Failure:
        notes.append(f"the Toggle action of the preview row {name!r} does not untick it "
                     f"(it is now {describe(row)}); no action the row offers "
                     f"({action_names(row)}) changes its tick")
    # The preview follows Exit in the Tab order.
    focus(control(main, "push button", "Exit"))
    press_key(KEY_TAB)
    wait_for("the focus in 'New names' after Tab from 'Exit'",
             lambda: has(preview, pyatspi.STATE_FOCUSED), preview)

    def current():
        return [i for i, c in enumerate(children(preview)) if has(c, pyatspi.STATE_FOCUSED)]
    for _ in range(len(children(preview))):
        now = wait_for("a current row in 'New names'", current, preview)
        if now == [index]:
            break
        press_key(KEY_DOWN if now[0] < index else KEY_UP)
        wait_for("the current row moved by the arrow key", lambda: current() not in ([], now),
                 preview)
    row = wait_for(f"the row {name!r} current",
                   lambda: has(children(preview)[index], pyatspi.STATE_FOCUSED)
                   and children(preview)[index], preview)
    press_key(KEY_SPACE)
    wait_for(f"the row {name!r} unticked by Space", lambda: not has(row, pyatspi.STATE_CHECKED),
             preview)
    say(f"ok - Space unticks the row {name!r}")


def run(app, main, work, originals):
    """Lists the folder typed, numbers its files but one unticked row, and runs; gives the pairs
    renamed (new name, former name)."""
    folder_box = control(main, "text", "Folder")
    focus(folder_box)
    folder_box.queryEditableText().setTextContents(work)
    # Leaving the box lists the folder typed.
    focus(control(main, "push button", "Run"))
    files = control(main, "list", "Files")
    wait_for(f"'Files' listing {sorted(originals)}",
             lambda: sorted(rows(files)) == sorted(originals), main)
    say(f"ok - the folder typed is listed: {rows(files)}")

    preview = control(main, "list", "New names")
    act(control(main, "radio button", "Running number"), "Toggle")
    wait_for("'New names' renamed by the running number",
             lambda: len(rows(preview)) == len(originals)
             and not set(rows(preview)) & set(originals), main)
    former, planned = rows(files), rows(preview)
    say(f"ok - the running number plans {planned}")

    kept = 1
    untick(main, preview, kept)
    log = control(main, "check box", "Keep a RenameLog")
    if not has(log, pyatspi.STATE_CHECKED):
        act(log, "Toggle")
        wait_for("'Keep a RenameLog' ticked", lambda: has(log, pyatspi.STATE_CHECKED), main)

    act(control(main, "push button", "Run"), "Press")
    expected = {planned[i] if i != kept else former[i] for i in range(len(former))}
    wait_for(f"the folder renamed to {sorted(expected)} (it holds {sorted(os.listdir(work))}; "
             f"dialogs: {[texts_of(d) for d in dialogs(app)]})",
             lambda: listing(work) == expected)
    if listing(work) == set(os.listdir(work)):
        raise Failure(f"the run kept no RenameLog: {sorted(os.listdir(work))}")
    say(f"ok - Run renamed all but the unticked row: {sorted(os.listdir(work))}")
    return [(planned[i], former[i]) for i in range(len(former)) if i != kept]


def undo(main, work, originals):
    menu_item(main, "Option", "Undo")
    wait_for(f"the names back to {sorted(originals)} (the folder holds "
             f"{sorted(os.listdir(work))})", lambda: listing(work) == set(originals))
    say("ok - Option > Undo put the names back")


def link_repair(app, main, work, renamed, page):
    """Opens the link-repair window on the folder just renamed, checks its names and the pairs
    it read from the RenameLog, and chooses a page in the dialog it opens."""
    menu_item(main, "Option", "Html")
    html = window(app, "Html Link")

    def dialog():
        for top in dialogs(app):
            if find(top, "text", "File name:"):
                return top
            ok = find(top, "push button", "OK")
            if ok:
                say(f"note - a message before the page dialog: {texts_of(top)}")
                act(ok, "Press")
                time.sleep(0.2)
        return None
    files = wait_for("the page dialog (a dialog with the text 'File name:')", dialog, app)

    check_names(html, "link-repair window")
    current, formerly = control(html, "list", "Current names"), control(html, "list", "Former names")
    pairs = sorted((os.path.join(work, new), old) for new, old in renamed)
    wait_for(f"the pairs of the RenameLog {pairs} in 'Current names' and 'Former names'",
             lambda: sorted(zip(rows(current), rows(formerly))) == pairs, html)
    say(f"ok - the link-repair window lists the pairs renamed: {pairs}")

    name_box = control(files, "text", "File name:")
    name_box.queryEditableText().setTextContents(page)
    open_button = control(files, "push button", "Open")
    wait_for("'Open' enabled once a name is typed",
             lambda: "Press" in action_names(open_button), files)
    act(open_button, "Press")
    box = control(html, "label", "Pages to repair")
    wait_for(f"'Pages to repair' describing {page!r}", lambda: box.description == page, html)
    wait_for("the page dialog closed", lambda: not has(files, pyatspi.STATE_SHOWING), app)
    say(f"ok - the page chosen in the dialog is the box's description: {box.description!r}")

    # Closing the window under a message box of its own would delete the box's owner.
    if dialogs(app):
        raise Failure(f"a dialog is still open: {[texts_of(d) for d in dialogs(app)]}")
    act(control(html, "push button", "Exit"), "Press")
    wait_for("the link-repair window closed", lambda: not has(html, pyatspi.STATE_SHOWING), app)


def main_window_names(main):
    check_names(main, "main window")
    # The rule list, shown from the menu, belongs to the window too.
    menu_item(main, "Option", "Rule list")
    panel = control(main, "panel", "Rule list")
    check_names(panel, "rule list of the main window")
    menu_item(main, "Option", "Rule list")
    wait_for("the rule list hidden", lambda: not has(panel, pyatspi.STATE_SHOWING), main)


def step(name, run):
    try:
        run()
    except Failure as failure:
        failures.append(f"{name}: {failure}")
    except Exception:
        failures.append(f"{name}: {traceback.format_exc()}")
    else:
        return True
    say(f"FAIL - {failures[-1]}")
    return False


def main():
    program = os.path.abspath(sys.argv[1])
    started = time.monotonic()
    root = tempfile.mkdtemp(prefix="torvane-atspi-")
    start, work, site, home = (os.path.join(root, d) for d in ("start", "work", "site", "home"))
    for folder in (start, work, site, home):
        os.mkdir(folder)
    originals = ["apple.txt", "banana.txt", "cherry.txt"]
    for name in originals + ["start.txt"]:
        with open(os.path.join(work if name != "start.txt" else start, name), "w") as f:
            f.write(name)
    page = os.path.join(site, "index.html")
    with open(page, "w") as f:
        f.write('<a href="apple.txt">apple</a>\n')

    try:
        wait_for_bus()
    except Failure as failure:
        say(f"FAIL - {failure}")
        return 1
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", LC_ALL="C.UTF-8", HOME=home,
               XDG_CONFIG_HOME=os.path.join(home, "config"),
               XDG_DATA_HOME=os.path.join(home, "data"), XDG_CACHE_HOME=os.path.join(home, "cache"))
    log_path = os.path.join(root, "program.log")
    with open(log_path, "w") as log:
        process = subprocess.Popen([program, start], env=env, cwd=start, stdout=log,
                                   stderr=subprocess.STDOUT)
    try:
        shown = {}
        if step("start", lambda: shown.update(app=application(process))):
            app = shown["app"]
            main_window = window(app, "Torvane")
            step("names in the main window", lambda: main_window_names(main_window))
            renamed = []
            if step("run", lambda: renamed.extend(run(app, main_window, work, originals))):
                step("link-repair window",
                     lambda: link_repair(app, main_window, work, renamed, page))
                step("undo", lambda: undo(main_window, work, originals))
            if step("exit", lambda: act(control(main_window, "push button", "Exit"), "Press")):
                try:
                    if process.wait(WAIT) != 0:
                        failures.append(f"exit: the program ended with {process.returncode}")
                except subprocess.TimeoutExpired:
                    failures.append(f"exit: the program is still running {WAIT:.0f} s after Exit")
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
        with open(log_path) as log:
            output = log.read().strip()
        if failures and output:
            say("--- the program's output:\n" + output)
        shutil.rmtree(root, ignore_errors=True)

    for note in notes:
        say(f"NOTE: {note}")
    say(f"{len(failures)} failure(s) in {time.monotonic() - started:.1f} s")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
