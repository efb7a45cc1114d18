#!/usr/bin/python3
"""Drives the running program through the accessibility bus, as a screen reader sees it.

Usage: atspi_client.py SCENARIO HANDSHAKE QUESTION_FILE
  HANDSHAKE is a folder: once the client's listeners are registered it makes the file "ready"
  there, and the one who starts the program (tests/atspi_run.sh) then writes the program's pid
  to the file "pid"
  full  reads every window of one whole pass (main window, open dialog, message box, question,
        priority options, answer) as Orca would: the window's name, every control's role and
        name, the checked radio button and the focused control; on the way it opens the file
        through the open dialog, picks "Priority Questions From Range Below" with the range 1
        to 3 and the frequency 40, shows the answer and leaves the file
  pass  only opens the file, answers one question and leaves the file; it asks nothing of the
        keyboard focus, for a desktop without a keyboard (a headless Wayland compositor)
  signal-NAME  opens the file, changes the options as "full" does from the question dialog and
        then sends the program the signal NAME (TERM, HUP, INT), which must end it within a
        second, the options saved
  session-PID  the same, but instead of a signal it has the session manager of process PID
        (tests/session_manager.cpp) first make a checkpoint (SIGUSR2), after which the file
        must hold the options and the program still run, and then end the session (SIGUSR1)
The first two end the program by File | Exit. Every step is an accessibility action or a text set
through the editable-text interface: no key or mouse event is sent. Each wait ends on the
events the program sends and is bounded; a failure prints what the windows held.
"""
import os
import re
import signal
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import GLib  # noqa: E402
import pyatspi  # noqa: E402

WAIT_SECONDS = 20
MAIN_CAPTION = "Recallix [tm] 2.0"


class Failure(Exception):
    pass


def role(acc):
    return acc.getRoleName()


def states(acc):
    state = acc.getState()
    return {name for name, value in (("focused", pyatspi.STATE_FOCUSED),
                                     ("focusable", pyatspi.STATE_FOCUSABLE),
                                     ("checked", pyatspi.STATE_CHECKED),
                                     ("showing", pyatspi.STATE_SHOWING),
                                     ("active", pyatspi.STATE_ACTIVE),
                                     ("default", pyatspi.STATE_IS_DEFAULT)) if state.contains(value)}


def descendants(acc):
    for child in acc:
        if child is None:
            continue
        yield child
        yield from descendants(child)


def describe(acc, depth=0):
    lines = []
    try:
        lines.append("  " * depth + f"{role(acc)} {acc.name!r} description={acc.description!r} "
                     f"{sorted(states(acc))}")
        for child in acc:
            if child is not None:
                lines.extend(describe(child, depth + 1))
    except GLib.Error as error:
        lines.append("  " * depth + f"(gone: {error.message})")
    return lines


def read_if_there(path):
    """The file's text, or None while it is not there (it is made whole, by a rename)."""
    try:
        with open(path, encoding="utf-8") as f:
            return f.read()
    except FileNotFoundError:
        return None


class Reader:
    def __init__(self, handshake, keyboard):
        self.pid = None  # the program's, once it is started
        self.keyboard = keyboard  # whether the desktop has a keyboard to give the focus to
        self.context = GLib.MainContext.default()
        # The windows activated, in the order they came: (the window, its name and description
        # as the event found them).
        self.activations = []
        pyatspi.Registry.registerEventListener(self._on_event, "window:activate",
                                               "object:state-changed:focused")
        # The registry knows the listeners now (the registration waits for its answer): the
        # program may start, and its bridge finds them when it asks at its start.
        open(os.path.join(handshake, "ready"), "w").close()
        pid_file = os.path.join(handshake, "pid")
        self.pid = int(self.wait("the program to be started", lambda: read_if_there(pid_file)))
        self.app = self.wait("the program on the accessibility bus", self._find_app)

    def _on_event(self, event):
        if event.type != "window:activate":
            return  # focus events only wake the waiting loop
        try:
            self.activations.append((event.source, event.source.name, event.source.description))
        except GLib.Error:
            pass  # the window went away before it could be read

    def activated(self, name, description):
        """Whether a window of this name was activated carrying this description, as the event
        told it or, where the bus delivered the event before the reader's copy of the window
        caught up with its properties, as the window tells it now."""
        for window, seen_name, seen_description in self.activations:
            if (seen_name, seen_description) == (name, description):
                return True
            try:
                if (window.name, window.description) == (name, description):
                    return True
            except GLib.Error:
                pass  # that window has gone
        return False

    def _find_app(self):
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.get_process_id() == self.pid:
                return app
        return None

    def wait(self, what, predicate, seconds=WAIT_SECONDS):
        """Runs the event loop until predicate() gives a true value, which it returns."""
        deadline = time.monotonic() + seconds
        while True:
            try:
                result = predicate()
            except GLib.Error:
                result = None  # an object went away while it was read: look again
            if result:
                return result
            if self.pid is not None and not os.path.exists(f"/proc/{self.pid}"):
                raise Failure(f"the program ended while waiting for {what}")
            if time.monotonic() > deadline:
                raise Failure(f"timed out after {seconds} s waiting for {what}")
            # Wakes on the next event from the bus; the tick bounds the wait for changes
            # that come without one.
            fired = []
            source = GLib.timeout_add(100, lambda: fired.append(1) and False)
            self.context.iteration(True)
            if not fired:
                GLib.source_remove(source)

    def windows(self):
        return [w for w in self.app if w is not None and role(w) in ("frame", "dialog", "alert")
                and "showing" in states(w)]

    def window(self, name, window_role):
        """Waits for the window of this name and role. Where there is a keyboard, a dialog must
        be the active window, the one that takes it (the main window is activated by the
        desktop, if at all)."""
        def find():
            for w in self.windows():
                if w.name == name and role(w) == window_role and (
                        window_role == "frame" or not self.keyboard or "active" in states(w)):
                    return w
            return None
        return self.wait(f"the {window_role} {name!r}", find)

    def gone(self, window):
        def closed():
            try:
                return "showing" not in states(window)
            except GLib.Error:
                return True
        self.wait(f"{window.name!r} to close", closed)

    def dump(self):
        lines = [line for w in self.app if w is not None for line in describe(w)]
        lines.append("Activations seen: " + ", ".join(
            f"{name!r} ({description!r})" for _, name, description in self.activations))
        return "\n".join(lines)


def find(window, wanted_role, name):
    for acc in descendants(window):
        if role(acc) == wanted_role and acc.name == name:
            return acc
    raise Failure(f"{window.name!r} has no {wanted_role} {name!r}")


def act(acc, action):
    actions = acc.queryAction()
    names = [actions.getName(i) for i in range(actions.nActions)]
    if action not in names:
        raise Failure(f"{role(acc)} {acc.name!r} offers {names}, not {action!r}")
    actions.doAction(names.index(action))


def text_of(acc):
    text = acc.queryText()
    return text.getText(0, text.characterCount)


def check(condition, message):
    if not condition:
        raise Failure(message)


def check_controls(window, expected, focused):
    """Every control of the window has its role and a name; the expected ones are there; the
    one control holding the focus is `focused` (a role and a name)."""
    found = []
    for acc in descendants(window):
        r = role(acc)
        if r in ("push button", "radio button", "check box", "text", "label", "menu item"):
            check(acc.name, f"{window.name!r}: a {r} has no name")
        if r in ("push button", "radio button", "text", "label", "image"):
            found.append((r, acc.name))
        # Text shown to the user is a label, never an anonymous filler or a check box.
        check(r not in ("filler", "check box") or not acc.name or acc.name == "Workspace",
              f"{window.name!r}: {acc.name!r} is a {r}")
    for item in expected:
        check(item in found, f"{window.name!r}: no {item[0]} {item[1]!r} among {found}")
    holders = [(role(a), a.name) for a in descendants(window)
               if {"focused", "focusable"} <= states(a)]
    check(holders == [focused], f"{window.name!r}: the focus is on {holders}, not {focused}")


def check_announced(reader, dialog, caption, text):
    """The dialog tells its text when it opens: its activation carries it as description.
    Without a keyboard no window is activated; the description must be there all the same."""
    if reader.keyboard:
        reader.wait(f"{caption!r} to be announced with {text!r}",
                    lambda: reader.activated(caption, text))
    else:
        check(dialog.description == text, f"{caption!r} is described as {dialog.description!r}")


def read_entries(path):
    entries = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            m = re.match(r"\s*(\d+)=(.*?)\r?$", line)
            if m:
                entries[int(m.group(1))] = m.group(2)
    return entries


def open_file(reader, path, full):
    main = reader.window(MAIN_CAPTION, "frame")
    if full:
        # Before any file, the main window tells how to begin, in labels a reader reads.
        find(main, "label", "No question file is open.")
        check(any(role(a) == "label" and a.name.startswith("To begin, choose File | Open...")
                  for a in descendants(main)), "the main window does not tell how to begin")
        for name in ("Open...", "Exit", "About Recallix..."):
            find(main, "menu item", name)
        find(main, "menu item", "File")
        find(main, "menu item", "Help")
    act(find(main, "menu item", "Open..."), "Press")
    dialog = reader.window("Open File", "dialog")
    name = find(dialog, "text", "File name:")
    if full:
        check_controls(dialog, [("push button", "Open"), ("push button", "Cancel"),
                                ("label", "File name:")], ("text", "File name:"))
    # The dialog starts in the file's folder, where the program was started.
    name.queryEditableText().setTextContents(os.path.basename(path))
    reader.wait("the name to be in the field", lambda: text_of(name) == os.path.basename(path))
    act(find(dialog, "push button", "Open"), "Press")
    reader.gone(dialog)

    # A file without settings is told that they will be written.
    box = reader.window(".RCQ File Initialization", "alert")
    message = "Default Priority Settings Will Be Written To Current .RCQ File"
    if full:
        check_controls(box, [("label", message), ("push button", "OK")], ("push button", "OK"))
        check(box.description == message, f"the message box is described as {box.description!r}")
    act(find(box, "push button", "OK"), "Press")
    reader.gone(box)


def question(reader, caption, entries, full):
    """Waits for the question dialog; returns it and the number of the question it shows."""
    dialog = reader.window(caption, "dialog")
    labels = [a.name for a in descendants(dialog) if role(a) == "label"]
    asked = [n for n, text in entries.items() if n % 2 == 1 and text in labels]
    check(len(asked) == 1, f"the question dialog shows none of the questions: {labels}")
    text = entries[asked[0]]
    check_announced(reader, dialog, caption, text)
    if full:
        check_controls(dialog, [("label", text), ("push button", "Display The Answer"),
                                ("push button", "Priority List Options..."),
                                ("image", "Recallix icon")], ("push button", "Display The Answer"))
    return dialog, asked[0]


def options(reader, question_dialog):
    act(find(question_dialog, "push button", "Priority List Options..."), "Press")
    dialog = reader.window("Priority List Options", "dialog")
    radios = ["Ask All Questions Equally Often", "Priority Questions From List",
              "Priority Questions From Range Below"]
    edits = {"Range From Question": "1", "Range To Question": "3", "Frequency % Of The Time": "50"}
    check_controls(dialog, [("radio button", r) for r in radios] +
                   [("text", e) for e in edits] +
                   [("push button", b) for b in ("OK", "Cancel",
                                                 "Clear All Questions From Priority List",
                                                 "Re-enable All Questions In This File")] +
                   [("label", label) for label in ("From Question", "To Question",
                                                   "Ask A Priority Question", "% Of The Time")],
                   ("radio button", radios[0]))
    checked = [a.name for a in descendants(dialog)
               if role(a) == "radio button" and "checked" in states(a)]
    check(checked == [radios[0]], f"the radio buttons report {checked} checked")
    for name, value in edits.items():
        shown = text_of(find(dialog, "text", name))
        check(shown == value, f"{name!r} holds {shown!r}, not {value!r}")

    act(find(dialog, "radio button", radios[2]), "Toggle")
    reader.wait("the range mode to be the checked one", lambda: [
        a.name for a in descendants(dialog)
        if role(a) == "radio button" and "checked" in states(a)] == [radios[2]])
    frequency = find(dialog, "text", "Frequency % Of The Time")
    frequency.queryEditableText().setTextContents("40")
    reader.wait("the frequency to read 40", lambda: text_of(frequency) == "40")
    act(find(dialog, "push button", "OK"), "Press")
    reader.gone(dialog)
    # Back in the question, the keyboard is on its default button again.
    reader.wait("the focus back on \"Display The Answer\"", lambda: "focused" in states(
        find(question_dialog, "push button", "Display The Answer")))


def answer(reader, question_dialog, caption, entries, asked, full):
    act(find(question_dialog, "push button", "Display The Answer"), "Press")
    reader.gone(question_dialog)
    dialog = reader.window(caption, "dialog")
    text = entries[asked + 1]
    reader.wait(f"the answer {text!r}", lambda: any(
        role(a) == "label" and a.name == text for a in descendants(dialog)))
    check_announced(reader, dialog, caption, text)
    if full:
        check_controls(dialog, [("label", text)] + [("push button", b) for b in (
            "Next Question", "Show The Question Again", "Add Question To Priority List",
            "Disable This Question", "Exit This Question File")],
            ("push button", "Next Question"))
    act(find(dialog, "push button", "Exit This Question File"), "Press")
    reader.gone(dialog)


def file_text(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def review(reader, path, entries, kill=False):
    """File | Review through the bus: the file chosen, a question, its answer below it with the
    grades in a row, Good, then Undo from the next question, the file checked after each; the
    question asked again, Easy, Leave The Review, and the summary closed. Returns the question
    graded. With `kill`, the program is killed (SIGKILL) once the first grade is in the file,
    and the review log beside it must hold that grade's line whole."""
    original = file_text(path)
    main = reader.window(MAIN_CAPTION, "frame")
    # No deck in view yet: Review asks for the file.
    act(find(main, "menu item", "Review"), "Press")
    dialog = reader.window("Open File", "dialog")
    name = find(dialog, "text", "File name:")
    name.queryEditableText().setTextContents(os.path.basename(path))
    reader.wait("the name to be in the field", lambda: text_of(name) == os.path.basename(path))
    act(find(dialog, "push button", "Open"), "Press")
    reader.gone(dialog)
    caption = f"{MAIN_CAPTION} - [{path}]"

    def ask(counts):
        dialog = reader.window(caption, "dialog")
        labels = [a.name for a in descendants(dialog) if role(a) == "label"]
        asked = [n for n, text in entries.items() if n % 2 == 1 and text in labels]
        check(len(asked) == 1, f"the review's question dialog shows none of the questions: {labels}")
        check(counts in labels, f"the question dialog does not count {counts!r}: {labels}")
        return dialog, asked[0]

    def show_answer(dialog, asked, intervals):
        act(find(dialog, "push button", "Display The Answer"), "Press")
        reader.gone(dialog)
        answer = reader.window(caption, "dialog")
        reader.wait("the answer", lambda: any(
            role(a) == "label" and a.name == entries[asked + 1] for a in descendants(answer)))
        grades = [f"{g}\n{i + 1} \u00b7 {t}" for i, (g, t) in
                  enumerate(zip(("Again", "Hard", "Good", "Easy"), intervals))]
        # The question stands above its answer; each grade's name holds its key and interval.
        check_controls(answer, [("label", entries[asked]), ("label", entries[asked + 1])] +
                       [("push button", g) for g in grades] +
                       [("push button", "Disable This Question"),
                        ("push button", "Leave The Review")], ("push button", grades[2]))
        return answer, grades

    # A new question's grades under FSRS-7; Good makes it a review in 4.8 days.
    fresh = ["1 min", "14.3 hours", "4.8 days", "1.8 months"]
    dialog, asked = ask("New: 3   Learning: 0   Due: 0")
    answer, grades = show_answer(dialog, asked, fresh)
    act(find(answer, "push button", grades[2]), "Press")
    reader.gone(answer)
    dialog, second = ask("New: 2   Learning: 0   Due: 0")
    graded = file_text(path)
    check(re.search(rf"\n{asked}=review, model FSRS-7, due .*, fast .*, reviews 1, lapses 0, "
                    r"step 0, ", graded)
          and re.search(r"\nNewSeen=\d{4}-\d\d-\d\d 1\n", graded),
          f"the file does not hold the grade:\n{graded}")
    if kill:
        os.kill(reader.pid, signal.SIGKILL)
        reader.wait("the program to end by SIGKILL", lambda: ended(reader.pid))
        log = file_text(path + ".log")
        check(re.fullmatch(rf"\S+Z graded q={asked} digest=[0-9a-f]{{8}} grade=3 took=\d+ms "
                           r"elapsed=0d state=new>review .* model=FSRS-6>FSRS-7 fast=0>\S+ end\n", log),
              f"after SIGKILL the review log holds:\n{log}")
        return asked
    act(find(dialog, "push button", "Undo"), "Press")
    reader.gone(dialog)
    # Taken back, in the file too: nothing of the grade is left, and the question comes again.
    dialog, again = ask("New: 3   Learning: 0   Due: 0")
    check(again == asked, f"question {again} asked after the undo, not {asked}")
    now = file_text(path)
    check(now == original + "[RECALLIX REVIEW]\n", f"after the undo the file holds:\n{now}")
    answer, grades = show_answer(dialog, asked, fresh)
    act(find(answer, "push button", grades[3]), "Press")
    reader.gone(answer)
    dialog, _ = ask("New: 2   Learning: 0   Due: 0")
    act(find(dialog, "push button", "Leave The Review"), "Press")
    reader.gone(dialog)
    summary = reader.window(caption, "dialog")
    text = "1 question reviewed\n0 answered Again\n1 new question\nNext question due: "
    reader.wait("the summary", lambda: any(role(a) == "label" and a.name.startswith(text)
                                            for a in descendants(summary)))
    check_controls(summary, [("push button", "Close"), ("push button", "Undo")],
                   ("push button", "Close"))
    act(find(summary, "push button", "Close"), "Press")
    reader.gone(summary)
    act(find(main, "menu item", "Exit"), "Press")
    return asked


def statistics(reader, path):
    """File | Statistics through the bus: the file chosen, its window, and the table of the
    reviews per day read as a screen reader reads it: a header, 365 days, today first with the
    one grade the file's log holds."""
    main = reader.window(MAIN_CAPTION, "frame")
    act(find(main, "menu item", "Statistics..."), "Press")
    dialog = reader.window("Open File", "dialog")
    name = find(dialog, "text", "File name:")
    name.queryEditableText().setTextContents(os.path.basename(path))
    reader.wait("the name to be in the field", lambda: text_of(name) == os.path.basename(path))
    act(find(dialog, "push button", "Open"), "Press")
    reader.gone(dialog)
    window = reader.window(f"Statistics - {os.path.basename(path)}", "dialog")
    table = find(window, "table", "Reviews Per Day - Last Year").queryTable()
    check(table.nRows == 365 and table.nColumns == 6,
          f"the table has {table.nRows} rows and {table.nColumns} columns")
    header = [table.getColumnHeader(c).name for c in range(table.nColumns)]
    check(header == ["Date", "Reviews", "Learning", "Young", "Mature", "Relearning"],
          f"the table's header reads {header}")
    today = [table.getAccessibleAt(0, c).name for c in range(table.nColumns)]
    check(re.fullmatch(r"\d{4}-\d\d-\d\d", today[0]) and today[1:] == ["1", "1", "0", "0", "0"],
          f"today's row reads {today}")
    act(find(window, "push button", "Close"), "Press")
    reader.gone(window)
    act(find(main, "menu item", "Exit"), "Press")


def ended(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "Z"
    except (FileNotFoundError, ProcessLookupError):
        # Reaped between the open and the read: ended all the same.
        return True


def end_from_outside(reader, path, entries, pid, number, what, checkpoint=False):
    """The options changed in the middle of a question, then signal `number` to process `pid`:
    the program must end within a second, as "Exit This Question File" and File | Exit would
    end it. With `checkpoint`, SIGUSR2 to `pid` first must save the options and end nothing."""
    open_file(reader, path, False)
    caption = f"{MAIN_CAPTION} - [{path}]"
    dialog, asked = question(reader, caption, entries, False)
    options(reader, dialog)
    if checkpoint:
        os.kill(pid, signal.SIGUSR2)

        def saved():
            with open(path, encoding="utf-8") as f:
                return "Frequency= 40\n" in f.read()
        reader.wait("the options saved at the checkpoint", saved)
        check(not ended(reader.pid), "the program ended at a checkpoint")
        check("showing" in states(dialog), "the question closed at a checkpoint")
    os.kill(pid, number)
    deadline = time.monotonic() + 1
    while not ended(reader.pid):
        if time.monotonic() > deadline:
            raise Failure(f"the program did not end within a second of {what}")
        time.sleep(0.01)
    return asked


def main():
    scenario, handshake, path = sys.argv[1], sys.argv[2], sys.argv[3]
    full = scenario == "full"
    reader = None
    try:
        reader = Reader(handshake, keyboard=scenario != "pass")
        entries = read_entries(path)
        if scenario.startswith("signal-"):
            name = "SIG" + scenario[len("signal-"):]
            asked = end_from_outside(reader, path, entries, reader.pid, getattr(signal, name),
                                     name)
            print(f"{scenario}: question {asked} asked, the program ended by the signal")
            return 0
        if scenario.startswith("session-"):
            asked = end_from_outside(reader, path, entries, int(scenario[len("session-"):]),
                                     signal.SIGUSR1, "the end of the session", checkpoint=True)
            print(f"{scenario}: question {asked} asked, the program ended with the session")
            return 0
        if scenario == "review":
            asked = review(reader, path, entries)
            print(f"review: question {asked} graded, taken back and graded again through the bus")
            return 0
        if scenario == "statistics":
            statistics(reader, path)
            print("statistics: the reviews per day read through the bus as a table")
            return 0
        if scenario == "review-kill":
            asked = review(reader, path, entries, kill=True)
            print(f"review-kill: question {asked} graded, the program killed, the grade logged")
            return 0
        open_file(reader, path, full)
        caption = f"{MAIN_CAPTION} - [{path}]"
        dialog, asked = question(reader, caption, entries, full)
        if full:
            options(reader, dialog)
        answer(reader, dialog, caption, entries, asked, full)
        main_window = reader.window(MAIN_CAPTION, "frame")
        if full:
            # After the drill: the file, its folder and counts, and the drill's summary.
            find(main_window, "label", "Question file: " + os.path.basename(path))
            find(main_window, "label", "Folder: " + os.path.dirname(path))
            summary = ("3 questions: 3 enabled, 0 on the priority list, 0 disabled\n"
                       "Review: no question reviewed yet\n"
                       "New: 3 questions never reviewed, the review takes 3 today\n"
                       "Last drill: 1 question asked, 0 put on the priority list, 0 disabled")
            reader.wait("the drill's summary in the main window", lambda: any(
                role(a) == "label" and a.name == summary for a in descendants(main_window)))
        act(find(main_window, "menu item", "Exit"), "Press")
    except (Failure, GLib.Error) as error:
        windows = reader.dump() if reader and reader.app else "(not on the bus)"
        print(f"FAIL: {error}\nThe program's windows:\n{windows}", file=sys.stderr)
        return 1
    print(f"{scenario}: question {asked} asked and answered through the accessibility bus")
    return 0


if __name__ == "__main__":
    sys.exit(main())
