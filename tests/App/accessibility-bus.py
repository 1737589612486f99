#!/usr/bin/python3
"""Walks the running program as a screen reader does, over the desktop accessibility bus (AT-SPI,
with Debian's pyatspi), and checks what it finds: the sidebar's sections as list items with the
current one selected; the overview's key figures and free-space change as static text and its cards
as named groups; every row of the worktree, watched-folder, developer-files and history lists as a
named, selectable list item that its press action selects; the Recovery Vault's rows as named list
items with their buttons pressed by action; project headers as headings and status badges as
static text; every text field named; the menu without mnemonic ampersands; and
buttons (the sidebar's rows, "Scan") pressed through their accessibility action.
  accessibility-bus.py <process id of the program>
Prints one "checked:" line per check and exits 1 when any failed."""

import sys
import time

import pyatspi
from gi.repository import Atspi

# libatspi gives up on a call the program has not answered within its default of under a second,
# and the walk then fails ("Did not receive a reply"). On a busy machine the program can take longer.
Atspi.set_timeout(20000, 30000)

PID = int(sys.argv[1])
failures = []


def check(ok, what):
    if ok:
        print("checked: " + what)
    else:
        print("FAILED: " + what)
        failures.append(what)
    return ok


def wait_for(find, seconds=60):
    """What `find` returns once it is something; None after `seconds`. Objects come and go while
    the window changes, so a failed look is tried again."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        try:
            found = find()
        except Exception:
            found = None
        if found:
            return found
        time.sleep(0.2)
    return None


def children(accessible):
    try:
        return [child for child in accessible if child is not None]
    except Exception:
        return []


def descendants(accessible):
    for child in children(accessible):
        yield child
        yield from descendants(child)


def has(accessible, state):
    return accessible.getState().contains(state)


def showing(accessible):
    return has(accessible, pyatspi.STATE_SHOWING)


def press(accessible, action="Press"):
    actions = accessible.queryAction()
    names = [actions.getName(i) for i in range(actions.nActions)]
    return action in names and actions.doAction(names.index(action))


def application():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.get_process_id() == PID:
            return app
    return None


app = wait_for(application)
if not check(app is not None, "the program is on the accessibility bus"):
    sys.exit(1)
frame = wait_for(lambda: next(c for c in children(app) if c.getRole() == pyatspi.ROLE_FRAME and c.name))
check(frame is not None and frame.name.endswith(" — Tallowmere"), "the main window is a frame named by its section")


def named(role, name, within=None):
    return next((a for a in descendants(within or frame) if a.getRole() == role and a.name == name and showing(a)), None)


def list_items(view):
    return [child for child in children(view) if child.getRole() == pyatspi.ROLE_LIST_ITEM]


# The menu reads as it is said, without the mnemonic's ampersand.
names = [a.name for a in descendants(frame)]
check("File" in names and not any("&" in name.replace(" & ", "") for name in names if name),
      "the menu reads \"File\" and no name keeps a mnemonic ampersand")

sidebar = wait_for(lambda: named(pyatspi.ROLE_LIST, "Sections"))
if not check(sidebar is not None, "the sidebar is a list named \"Sections\""):
    sys.exit(1)
sections = list_items(sidebar)
check([s.name for s in sections] == ["Overview", "Worktrees", "Watched Folders", "Developer Files", "Recovery",
                                     "History", "Integrations", "Preferences"],
      "the sidebar lists the eight sections as list items")
check(all(has(s, pyatspi.STATE_SELECTABLE) for s in sections), "every section is selectable")
check([s.name for s in sections if has(s, pyatspi.STATE_SELECTED)] == ["Overview"],
      "the section shown, and only it, is selected")


def show(title):
    section = next(s for s in list_items(sidebar) if s.name == title)
    check(press(section), "pressing the section \"%s\" by its action is accepted" % title)
    shown = wait_for(lambda: frame.name.startswith(title + " — ") and has(section, pyatspi.STATE_SELECTED))
    check(bool(shown), "the window shows \"%s\" and the sidebar marks it selected" % title)


def check_fields(where):
    # A combo box's own display is read with the combo box, which is named.
    fields = [a for a in descendants(frame) if a.getRole() in (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY)
              and showing(a) and has(a, pyatspi.STATE_EDITABLE) and a.parent.getRole() != pyatspi.ROLE_COMBO_BOX]
    # Named by what it chooses, not by the choice it shows.
    boxes = [a for a in descendants(frame) if a.getRole() == pyatspi.ROLE_COMBO_BOX and showing(a)]
    shown = lambda box: next((c.queryText().getText(0, -1) for c in children(box) if c.getRole() == pyatspi.ROLE_TEXT), "")
    check(all(box.name and box.name != shown(box) for box in boxes), "every choice of %s is named (%d)" % (where, len(boxes)))
    unnamed = [a for a in fields if not a.name]
    check(not unnamed, "every text field of %s is named (%d fields)" % (where, len(fields)))
    for field in unnamed:
        print("  unnamed: %s in %s %r" % (field.getRoleName(), field.parent.getRoleName(), field.parent.name))


def check_rows(view, label, minimum):
    rows = wait_for(lambda: len(list_items(view)) >= minimum and list_items(view))
    if not check(bool(rows), "the %s list shows at least %d list items" % (label, minimum)):
        return []
    check(all(row.name for row in rows), "every row of the %s list is named by its label (%d rows)" % (label, len(rows)))
    check(all(has(row, pyatspi.STATE_SELECTABLE) for row in rows), "every row of the %s list is selectable" % label)
    check(not any(has(row, pyatspi.STATE_SELECTED) for row in rows), "no row of the %s list is selected yet" % label)
    check(not any(c.getRole() == pyatspi.ROLE_FILLER for c in descendants(view) if showing(c)),
          "nothing in the %s list is a bare filler" % label)
    # The press action selects a row, as a click does, and only that row.
    row = rows[-1]
    check(press(row), "pressing a %s row by its action is accepted" % label)
    check(bool(wait_for(lambda: has(row, pyatspi.STATE_SELECTED), 10)), "the pressed %s row is selected" % label)
    check([r.name for r in list_items(view) if has(r, pyatspi.STATE_SELECTED)] == [row.name],
          "only the pressed %s row is selected" % label)
    return rows


def looked(look, seconds=30):
    """What `look` returns from one walk that no object left halfway (the overview changes while the
    first scan goes on); None when every walk for `seconds` failed."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        try:
            return look()
        except Exception:
            time.sleep(0.2)
    return None


def fillers(within):
    found = looked(lambda: ["%s %r" % (c.parent.getRoleName(), c.parent.name) for c in descendants(within)
                            if c.getRole() == pyatspi.ROLE_FILLER and showing(c)])
    if found is None:
        return ["no walk finished"]
    for parent in found:
        print("  filler in " + parent)
    return found


# The overview, shown first: the key figures and the free-space change as static text read as one
# phrase each, the cards as groups named by their titles.
key_figures = ("Reclaimable", "Projects", "Worktrees", "Need attention")
# Items made while the overview comes up may keep the state they were first read with, and one
# walk can meet a tile that is going beside the one replacing it: a walk that reads each figure
# once is waited for.
tile_names = lambda: [a.name for a in descendants(frame) if a.getRole() == pyatspi.ROLE_LABEL
                      and showing(a) and a.name.split(": ")[0] in key_figures and ", " in a.name]
last_read = []


def each_figure_once():
    last_read[:] = tile_names()
    return sorted(t.split(": ")[0] for t in last_read) == sorted(key_figures) and list(last_read)


tiles = wait_for(each_figure_once, 30)
if not check(tiles is not None, "the overview's four key figures are static text read as \"<title>: <value>, <caption>\""):
    print("  last read: %r" % last_read)
check(tiles is not None and next((t for t in tiles if t.startswith("Worktrees: ")), "").endswith(" linked"),
      "a key figure's name holds its value and its caption")
card_titles = ("Free space over time", "Projects by disk usage", "Where the space sits")
# The last card is below the window's fold: it need not be showing.
cards = wait_for(lambda: [a for a in descendants(frame) if a.getRole() == pyatspi.ROLE_PANEL and a.name in card_titles],
                 10)
check(sorted(card.name for card in cards or []) == sorted(card_titles),
      "the overview's cards are groups named by their titles")
trends = looked(lambda: [(a.name, [c.name for c in children(a)]) for a in descendants(frame)
                         if a.getRole() == pyatspi.ROLE_LABEL and showing(a)
                         and (a.name.startswith("Up ") or a.name.startswith("Down ")) and a.name.endswith(" today")]) or []
check(len(trends) >= 1 and not any(inner for _, inner in trends),
      "the free-space change is static text read as \"Up/Down <size> today\" (%d)" % len(trends))
check(not fillers(frame), "nothing on the overview is a bare filler")

# Worktrees: headings over rows, each row with its verdict as static text.
show("Worktrees")
worktrees = wait_for(lambda: named(pyatspi.ROLE_LIST, "Worktrees"))
if check(worktrees is not None, "the worktrees are a list named \"Worktrees\""):
    rows = check_rows(worktrees, "worktree", 6)
    headings = [c for c in children(worktrees) if c.getRole() == pyatspi.ROLE_HEADING]
    check(len(headings) >= 2 and all(h.name.endswith(" worktrees") for h in headings),
          "the project headers are headings named by their totals (%d)" % len(headings))
    verdicts = {"Safe to clean", "Preserved remotely", "Preserve first", "In use", "Needs review", "Cannot clean"}
    check(all(any(c.getRole() == pyatspi.ROLE_LABEL and c.name in verdicts for c in children(row)) for row in rows),
          "every worktree row holds its status badge as static text")
    check(bool(wait_for(lambda: named(pyatspi.ROLE_LABEL, "Git state"), 10)), "the selected worktree's detail is shown")
check_fields("the worktrees screen")

show("Watched Folders")
folders = wait_for(lambda: named(pyatspi.ROLE_LIST, "Watched folders"))
if check(folders is not None, "the watched folders are a list named \"Watched folders\""):
    # Qt 6.4 tells the bus no button's disabled state; a disabled button's action does nothing.
    remove = named(pyatspi.ROLE_PUSH_BUTTON, "Remove")
    check(remove is not None and press(remove), "\"Remove\" without a selection takes the press action")
    rows = check_rows(folders, "watched-folder", 3)
    check(len(list_items(folders)) == 3, "and removed nothing")
    check(press(remove), "\"Remove\" with the folder selected is pressed by its action")
    check(bool(wait_for(lambda: len(list_items(folders)) == 2, 20)), "the pressed \"Remove\" removed the selected folder")

# Developer files: the list comes from a discovery that the "Scan" button, pressed by its action,
# starts.
show("Developer Files")
scan = wait_for(lambda: next(a for a in descendants(frame) if a.getRole() == pyatspi.ROLE_PUSH_BUTTON
                             and a.name == "Scan" and showing(a) and has(a, pyatspi.STATE_ENABLED)))
check(scan is not None and press(scan), "\"Scan\" is pressed by its accessibility action")
files = wait_for(lambda: named(pyatspi.ROLE_LIST, "Build output"))
if check(files is not None, "the discovery pressed by the action lists the build output as a list named \"Build output\""):
    check_rows(files, "build-output", 2)
    move = named(pyatspi.ROLE_PUSH_BUTTON, "Move to Trash")
    check(move is not None and has(move, pyatspi.STATE_ENABLED), "\"Move to Trash\" follows the selection")

# The Recovery Vault: a list without selection, each stored file a list item named by its main
# facts, with its reason as the description and its three buttons, pressed by their actions.
show("Recovery")
vault = wait_for(lambda: named(pyatspi.ROLE_LIST, "Recovery Vault"), 20)
if check(vault is not None, "the Recovery Vault is a list named \"Recovery Vault\""):
    entries = wait_for(lambda: len(list_items(vault)) >= 4 and list_items(vault))
    if check(bool(entries), "the Recovery Vault lists its four files as list items"):
        check(all(entry.name.split(", ")[0] in (".env.local", "config/dev-cert.pem", "notes/login-edge-cases.md",
                                                "scratch/telemetry-sample.json") for entry in entries),
              "every vault row is named first by its file's path")
        check(all(len(entry.name.split(", ")) >= 3 and " · archived " in entry.name for entry in entries),
              "every vault row's name holds the file's size and where it came from")
        check(all(entry.description for entry in entries), "every vault row describes why the file was kept")
        check(not any(has(entry, pyatspi.STATE_SELECTABLE) for entry in entries),
              "no vault row is selectable: the list has no selection")
        buttons = lambda entry: [c.name for c in descendants(entry) if c.getRole() == pyatspi.ROLE_PUSH_BUTTON]
        check(all(buttons(entry) == ["Show in Files", "Restore…", "Delete permanently"] for entry in entries),
              "every vault row holds its buttons \"Show in Files\", \"Restore…\" and \"Delete permanently\"")
        check(not any(c.getRole() == pyatspi.ROLE_LABEL for entry in entries for c in descendants(entry)),
              "a vault row's texts are read in its name and its buttons' by theirs, not again one by one")
        check(not fillers(vault), "nothing in the Recovery Vault list is a bare filler")
        delete = next(c for c in descendants(entries[0]) if c.getRole() == pyatspi.ROLE_PUSH_BUTTON
                      and c.name == "Delete permanently")
        check(press(delete), "\"Delete permanently\" is pressed by its action")
        cancel = wait_for(lambda: named(pyatspi.ROLE_PUSH_BUTTON, "Cancel"), 10)
        check(cancel is not None and looked(lambda: named(pyatspi.ROLE_PUSH_BUTTON, "Delete")) is not None,
              "the pressed \"Delete permanently\" asks for a confirmation")
        check(cancel is not None and press(cancel), "the confirmation's \"Cancel\" is pressed by its action")
        check(bool(wait_for(lambda: named(pyatspi.ROLE_PUSH_BUTTON, "Cancel") is None, 10)),
              "the cancelled confirmation closes")
        check(len(list_items(vault)) == len(entries), "and the vault keeps every file")

show("History")
receipts = wait_for(lambda: named(pyatspi.ROLE_LIST, "Cleanups"))
if check(receipts is not None, "the cleanup history is a list named \"Cleanups\""):
    check_rows(receipts, "history", 4)
    check(bool(wait_for(lambda: named(pyatspi.ROLE_PUSH_BUTTON, "Copy recovery summary"), 10)),
          "the selected receipt's detail is shown")

for title in ("Preferences", "Integrations"):
    show(title)
    check_fields("the %s screen" % title.lower())

print("%d checks failed" % len(failures) if failures else "every check passed")
sys.exit(1 if failures else 0)
