#!/usr/bin/python3
"""A collection of decks through the real program and the accessibility bus.

Usage: atspi_collection.py PROGRAM LOCK_HOLDER SCRATCH SCENARIO...
(RECALLIX_CHECK names recallix-check.)
Runs inside a private D-Bus session on an X display (tests/collection_test.sh). For each
scenario it writes a folder of decks, starts the program with accessibility on, reads the
main window's list as a screen reader does and drives the program by accessibility actions:
  review    five usable decks (one of them held by another copy, so read-only), a broken one,
            a subfolder and an import set; the list's rows and counts; File | Review All with a
            collection-wide NewPerDay of 3: every question must come in the order of the
            reference below, its caption naming its deck, and after every grade the files must
            hold exactly what that grade changed; the held deck is said once and never written
  watch     another program edits a deck, adds one and removes one while the window is open:
            each shows in the list within a second
  kill      SIGKILL while the fourth question of a collection review is up: every file is a
            valid deck holding each of the three grades given
  many      200 decks in 20 folders are listed with their counts
  daystart  the collection's new limit used up on a review day; after 04:00 the next review
            takes new questions again (the program in a time zone where 04:00 is 12 s away)
The reference order is written here from the description of the review, independently of
the program: due reviews, most overdue first across decks; then learning steps that are
due; then new questions deck after deck in list order, up to the collection's limit.
"""
import calendar
import os
import re
import shutil
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import atspi_client as ac  # noqa: E402
from atspi_client import Failure, act, check, descendants, find, role  # noqa: E402
import pyatspi  # noqa: E402
from gi.repository import GLib  # noqa: E402

DAY = 86400
MAIN = ac.MAIN_CAPTION
RUNNING = []  # every program started, killed at the end whatever happened
LAST = []  # the reader of each


def fnv(question, answer):
    h = 2166136261
    for byte in question.encode() + b"\0" + answer.encode():
        h ^= byte
        h = (h * 16777619) & 0xFFFFFFFF
    return h


def iso(t):
    return time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(t))


def review_day(t):
    """The review day holding t (UTC here): from 04:00 to 04:00."""
    return time.strftime("%Y-%m-%d", time.gmtime(t - 4 * 3600))


class Deck:
    """A deck the test writes: questions 'Q<n> of NAME', each new or with a state."""

    def __init__(self, path, states, new_seen=None):
        self.path = path
        self.name = os.path.basename(path)[:-4]
        self.states = states  # number -> ("review"|"learning", due) or None for new
        self.new_seen = new_seen

    def question(self, n):
        return f"Q{n} of {self.name}"

    def answer(self, n):
        return f"A{n} of {self.name}"

    def write(self):
        numbers = sorted(self.states)
        lines = ["[RECALLIX]", f"MaximumQuestion={max(numbers)}"]
        for n in numbers:
            lines += [f"{n}={self.question(n)}", f"{n + 1}={self.answer(n)}"]
        review = []
        if self.new_seen:
            review.append(f"NewSeen={self.new_seen}")
        for n in numbers:
            if self.states[n]:
                state, due = self.states[n]
                review.append(f"{n}={state}, due {iso(due)}, stability 3, difficulty 5, "
                              f"reviews 2, lapses 0, step 0, last {iso(due - 3 * DAY)}, "
                              f"digest {fnv(self.question(n), self.answer(n)):08x}")
        if review:
            lines += ["[RECALLIX REVIEW]"] + review
        os.makedirs(os.path.dirname(self.path), exist_ok=True)
        with open(self.path, "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")


def review_section(path):
    """The [RECALLIX REVIEW] keys of the file, as a dict."""
    section, keys = None, {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\r\n")
            m = re.match(r"\[(.*)\]$", line)
            if m:
                section = m.group(1)
            elif section == "RECALLIX REVIEW" and "=" in line:
                key, value = line.split("=", 1)
                keys[key.strip()] = value.strip()
    return keys


def reference_order(decks, now, new_per_day):
    """(deck, number) in the order the collection's review must ask them, each graded Easy
    once (which takes it out of today): the description of the review, step by step."""
    due = sorted((s[1], d, n) for d, deck in enumerate(decks) for n, s in deck.states.items()
                 if s and s[0] == "review" and s[1] < now + DAY)
    learning = sorted((s[1], d, n) for d, deck in enumerate(decks)
                      for n, s in deck.states.items() if s and s[0] == "learning" and s[1] <= now)
    order = [(decks[d], n) for _, d, n in due + learning]
    left = new_per_day
    for deck in decks:
        for n in sorted(deck.states):
            if deck.states[n] is None and left > 0:
                order.append((deck, n))
                left -= 1
    return order


class Program(ac.Reader):
    """The program, started by the client itself once its listeners are registered."""

    def __init__(self, argv, env, log):
        self.pid = None
        self.keyboard = True
        self.context = GLib.MainContext.default()
        self.activations = []
        pyatspi.Registry.registerEventListener(self._on_event, "window:activate",
                                               "object:state-changed:focused")
        self.log = log
        self.process = subprocess.Popen(argv, env=env, stdout=open(log, "w"),
                                        stderr=subprocess.STDOUT, start_new_session=True)
        RUNNING.append(self.process)
        LAST.append(self)
        self.pid = self.process.pid
        self.app = self.wait("the program on the accessibility bus", self._find_app)

    def rows(self, main):
        """The list's rows as a screen reader reads them: the first cell of each row."""
        tables = [a for a in descendants(main) if role(a) in ("tree", "tree table")]
        if len(tables) != 1:
            return None  # not shown yet
        table = tables[0].queryTable()
        cells = [table.getAccessibleAt(r, 0) for r in range(table.nRows)]
        if any(cell is None for cell in cells):
            return None  # the rows are being made again: look once more
        return [cell.name for cell in cells]

    def rows_become(self, main, expected, seconds=ac.WAIT_SECONDS):
        try:
            self.wait(f"the rows {expected}", lambda: self.rows(main) == expected, seconds)
        except Failure as failure:
            raise Failure(f"{failure}; the list shows {self.rows(main)}") from None

    def leave(self, main):
        act(find(main, "menu item", "Exit"), "Press")
        self.process.wait(10)
        check(self.process.returncode == 0, f"the program ended with {self.process.returncode}")


def spoken(name, new, learning, due):
    return f"{name}: {new} new today, {learning} learning, {due} due"


def environment(home, **extra):
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", HOME=home,
               XDG_CONFIG_HOME=os.path.join(home, ".config"), TZ="UTC0")
    env.update(extra)
    return env


def settings(home, folder, new_per_day, merge_copies="ask"):
    config = os.path.join(home, ".config", "recallix")
    os.makedirs(config, exist_ok=True)
    with open(os.path.join(config, "recallix.conf"), "w", encoding="utf-8") as f:
        f.write(f"[Collection]\nFolder={folder}\nNewPerDay={new_per_day}\n"
                f"[Sync]\nMergeConflictCopies={merge_copies}\n")


def summary_of(program, caption=None):
    """Waits for the review's summary (captioned `caption`, when given); returns its text,
    once closed."""
    def find_summary():
        for w in program.windows():
            if role(w) == "dialog" and re.match(r"\d+ questions? reviewed\n", w.description):
                return w
        return None
    dialog = program.wait("the review's summary", find_summary)
    text = dialog.description
    check(caption is None or dialog.name == caption,
          f"the summary is captioned {dialog.name!r}, not {caption!r}")
    act(find(dialog, "push button", "Close"), "Press")
    program.gone(dialog)
    return text


def grade_one(program, deck, number, grade="Easy", counts=None):
    """Answers the question up now, which must be `number` of `deck`; returns once graded.
    `counts`, when given, is what the dialog must say is left (New, Learning, Due)."""
    caption = f"{MAIN} - [{deck.path}]"
    dialog = program.window(caption, "dialog")
    if counts:
        left = "New: {}   Learning: {}   Due: {}".format(*counts)
        check(any(role(a) == "label" and a.name == left for a in descendants(dialog)),
              f"the question does not say {left!r}")
    labels = [a.name for a in descendants(dialog) if role(a) == "label"]
    check(deck.question(number) in labels,
          f"expected {deck.question(number)!r} from {deck.path}, the dialog shows {labels}")
    act(find(dialog, "push button", "Display The Answer"), "Press")
    program.gone(dialog)
    answer = program.window(caption, "dialog")
    program.wait(f"the answer {deck.answer(number)!r}", lambda: any(
        role(a) == "label" and a.name == deck.answer(number) for a in descendants(answer)))
    # A grade's button reads its name, its key and when the question would come back.
    buttons = [a for a in descendants(answer)
               if role(a) == "push button" and re.split(r"[\n ]", a.name)[0] == grade]
    check(len(buttons) == 1, f"no button {grade} in the answer dialog")
    act(buttons[0], "Press")
    program.gone(answer)


def scenario_review(program_path, holder, scratch):
    home = os.path.join(scratch, "review-home")
    folder = os.path.join(scratch, "review")
    now = time.time()
    decks = [
        Deck(f"{folder}/algebra.rcq", {1: ("review", now - 3 * DAY), 3: ("review", now - 3600),
                                       5: None, 7: None}),
        Deck(f"{folder}/locked.rcq", {1: ("review", now - 2 * DAY), 3: None}),
        Deck(f"{folder}/science/physics.rcq", {1: ("learning", now - 1800),
                                               3: ("review", now - 5 * DAY), 5: None}),
        Deck(f"{folder}/verbs-1.rcq", {1: None, 3: ("review", now - 4 * 3600)}),
        Deck(f"{folder}/verbs-2.rcq", {1: None, 3: None}),
    ]
    for deck in decks:
        deck.write()
    with open(f"{folder}/broken.rcq", "w") as f:
        f.write("not a question file\n")
    with open(f"{folder}/notes.txt", "w") as f:
        f.write("not a deck\n")
    shutil.copy(decks[0].path, f"{folder}/.algebra.rcq")
    # A sync tool's copy, merged without a question (the student said so once) as the folder is
    # listed, and never listed itself.
    copy = f"{folder}/algebra.sync-conflict-20260302-101500-ABCDEFG.rcq"
    shutil.copy(decks[0].path, copy)
    settings(home, folder, 3, merge_copies="always")
    locked = decks[1]
    lock = subprocess.Popen([holder, locked.path], stdout=subprocess.PIPE, text=True)
    try:
        check(lock.stdout.readline().strip() == "held", "the lock holder did not get the lock")
        program = Program([program_path], environment(home), os.path.join(scratch, "review.log"))
        main = program.window(MAIN, "frame")
        broken = ("broken: cannot be reviewed: Error In Maximum Question Value - Must Be A "
                  "Positive, Odd Integer - Please Edit Question File")
        program.rows_become(main, [
            spoken("algebra", 2, 0, 2), broken, spoken("locked", 1, 0, 1),
            spoken("science", 1, 1, 1), spoken("physics", 1, 1, 1),
            spoken("verbs", 3, 0, 1), spoken("verbs-1", 1, 0, 1), spoken("verbs-2", 2, 0, 0),
            spoken("Total", 3, 1, 5)])
        check(not os.path.exists(copy), "the conflict copy was not merged as the folder was listed")
        headers = [a.name for a in descendants(main) if role(a) == "table column header"]
        check(headers == ["Deck", "New Today", "Learning", "Due", "Problem"],
              f"the list's columns are {headers}")
        # The keyboard is in the list, on its first row.
        program.wait("the focus on the first row", lambda: any(
            role(a) == "table cell" and "focused" in ac.states(a) and
            a.name == spoken("algebra", 2, 0, 2) for a in descendants(main)))

        order = reference_order(decks, now, 3)
        check(len(order) == 9, f"the reference asks {len(order)} questions")
        before = {deck.path: open(deck.path, encoding="utf-8").read() for deck in decks}

        # A review's line: an FSRS-6 state stays one, a new question's is FSRS-7's.
        def graded(line):
            return line.startswith("review, due ") or line.startswith("review, model FSRS-7, due ")

        act(find(main, "menu item", "Review All"), "Press")
        said_in_use = 0
        for step, (deck, number) in enumerate(order):
            if deck is locked and said_in_use == 0:
                box = program.window(".RCQ File In Use", "alert")
                act(find(box, "push button", "OK"), "Press")
                program.gone(box)
                said_in_use += 1
            # The first question counts what the collection's review holds: new ones capped by
            # the collection's limit.
            grade_one(program, deck, number, counts=(3, 1, 5) if step == 0 else None)
            # The grade is in its own file (saved before the next question comes), and nothing
            # else changed anywhere.
            if deck is not locked:
                program.wait(f"the grade of question {number} in {deck.path}", lambda: graded(
                    review_section(deck.path).get(str(number), "")))
            for other in decks:
                text = open(other.path, encoding="utf-8").read()
                if other is not deck or other is locked:
                    check(text == before[other.path],
                          f"after grade {step + 1} {other.path} changed:\n{text}")
                    continue
                line = review_section(other.path).get(str(number), "")
                check(graded(line), f"question {number} of {other.path} "
                      f"holds {line!r} after its grade")
                before[other.path] = text
        # The summary names the collection's folder: it counts every deck's grades.
        text = summary_of(program, f"{MAIN} - [{folder}]")
        check(text.startswith("9 questions reviewed\n0 answered Again\n3 new questions\n") and
              "\nNext question due: " in text, f"the summary says {text!r}")
        # The new questions: two of algebra counted in its file; the held deck kept nothing.
        check(review_section(decks[0].path).get("NewSeen") == f"{review_day(time.time())} 2",
              f"algebra's NewSeen is {review_section(decks[0].path).get('NewSeen')!r}")
        check(open(locked.path, encoding="utf-8").read() == before[locked.path],
              "the held deck was written")
        # Everything reviewed; the held deck's review was in memory only, and the collection has
        # seen its 3 new questions today.
        program.rows_become(main, [
            spoken("algebra", 0, 0, 0), broken, spoken("locked", 1, 0, 1),
            spoken("science", 1, 0, 0), spoken("physics", 1, 0, 0),
            spoken("verbs", 3, 0, 0), spoken("verbs-1", 1, 0, 0), spoken("verbs-2", 2, 0, 0),
            spoken("Total", 1, 0, 1)])
        program.leave(main)
    finally:
        lock.kill()
        lock.wait()
    print("review: nine questions of five decks in the reference order, each grade in its file")


def scenario_watch(program_path, scratch):
    home = os.path.join(scratch, "watch-home")
    folder = os.path.join(scratch, "watch")
    a = Deck(f"{folder}/a.rcq", {1: None, 3: None})
    b = Deck(f"{folder}/b.rcq", {1: None})
    a.write()
    b.write()
    os.makedirs(home)
    program = Program([program_path, folder], environment(home),
                      os.path.join(scratch, "watch.log"))
    main = program.window(MAIN, "frame")
    program.rows_become(main, [spoken("a", 2, 0, 0), spoken("b", 1, 0, 0), spoken("Total", 3, 0, 0)])
    steps = [
        ("an edit", lambda: Deck(a.path, {1: None, 3: None, 5: None}).write(),
         [spoken("a", 3, 0, 0), spoken("b", 1, 0, 0), spoken("Total", 4, 0, 0)]),
        ("a new deck in a new folder",
         lambda: Deck(f"{folder}/more/c.rcq", {1: ("review", time.time() - DAY)}).write(),
         [spoken("a", 3, 0, 0), spoken("b", 1, 0, 0), spoken("more", 0, 0, 1),
          spoken("c", 0, 0, 1), spoken("Total", 4, 0, 1)]),
        ("a rename", lambda: os.rename(b.path, f"{folder}/d.rcq"),
         [spoken("a", 3, 0, 0), spoken("d", 1, 0, 0), spoken("more", 0, 0, 1),
          spoken("c", 0, 0, 1), spoken("Total", 4, 0, 1)]),
        ("a removal", lambda: os.remove(a.path),
         [spoken("d", 1, 0, 0), spoken("more", 0, 0, 1), spoken("c", 0, 0, 1),
          spoken("Total", 1, 0, 1)]),
    ]
    for what, change, rows in steps:
        change()
        started = time.monotonic()
        # Within a second, with a second more for a loaded machine's scheduler.
        program.rows_become(main, rows, seconds=2)
        print(f"watch: {what} shown after {time.monotonic() - started:.2f} s")
    program.leave(main)


def scenario_kill(program_path, scratch):
    home = os.path.join(scratch, "kill-home")
    folder = os.path.join(scratch, "kill")
    now = time.time()
    decks = [Deck(f"{folder}/d{i}.rcq", {1: ("review", now - (i + 1) * 3600), 3: None})
             for i in range(3)]
    for deck in decks:
        deck.write()
    settings(home, folder, 20)
    program = Program([program_path], environment(home), os.path.join(scratch, "kill.log"))
    main = program.window(MAIN, "frame")
    program.rows_become(main, [spoken(f"d{i}", 1, 0, 1) for i in range(3)] +
                        [spoken("Total", 3, 0, 3)])
    order = reference_order(decks, now, 20)
    act(find(main, "menu item", "Review All"), "Press")
    for deck, number in order[:3]:
        grade_one(program, deck, number, "Good")
    deck, number = order[3]
    # The fourth question is up: the third grade has been saved before it came.
    program.window(f"{MAIN} - [{deck.path}]", "dialog")
    os.killpg(program.pid, signal.SIGKILL)
    program.process.wait(10)
    for deck in decks:
        keys = review_section(deck.path)
        due = re.match(r"review, due (\S+),", keys.get("1", ""))
        check(due and calendar.timegm(time.strptime(due.group(1), "%Y-%m-%dT%H:%M:%SZ")) > now,
              f"{deck.path} lost its grade: {keys}")
        check("3" not in keys and "NewSeen" not in keys,
              f"{deck.path} holds more than the grades given: {keys}")
        check(subprocess.run([CHECKER, deck.path], capture_output=True).returncode == 0,
              f"{deck.path} is no valid deck after the kill")
    leftovers = [n for n in os.listdir(folder) if not n.endswith(".rcq") and
                 not n.endswith(".rcq.log")]
    check(leftovers == [], f"the kill left {leftovers} in the folder")
    print("kill: every deck whole after SIGKILL, with each of the three grades given")


def scenario_many(program_path, scratch):
    home = os.path.join(scratch, "many-home")
    folder = os.path.join(scratch, "many")
    now = time.time()
    expected = []
    for f in range(20):
        expected.append(spoken(f"folder{f:02d}", 10 * 20, 0, 10 * 3))
        for i in range(10):
            states = {2 * n + 1: ("review", now - n * 60) if n < 3 else None for n in range(25)}
            Deck(f"{folder}/folder{f:02d}/deck{i:02d}.rcq", states).write()
            expected.append(spoken(f"deck{i:02d}", 20, 0, 3))
    expected.append(spoken("Total", 20, 0, 600))
    os.makedirs(home)
    program = Program([program_path, folder], environment(home),
                      os.path.join(scratch, "many.log"))
    main = program.window(MAIN, "frame")
    program.rows_become(main, expected)
    program.leave(main)
    print("many: 200 decks in 20 folders listed with their counts")


def scenario_daystart(program_path, scratch):
    home = os.path.join(scratch, "day-home")
    folder = os.path.join(scratch, "day")
    # A zone in which it is 03:59:48 now, so that the program's review day ends 12 s from now
    # by the real clock: its day begins at 04:00 local time.
    started = time.time()
    shift = (4 * 3600 - 12 - int(started) % DAY) % DAY
    if shift > DAY // 2:
        shift -= DAY
    zone = "RCX{}{:02d}:{:02d}:{:02d}".format("-" if shift >= 0 else "+", abs(shift) // 3600,
                                               abs(shift) // 60 % 60, abs(shift) % 60)
    day_before = time.strftime("%Y-%m-%d", time.gmtime(started + shift - 4 * 3600))
    day_after = time.strftime("%Y-%m-%d", time.gmtime(started + shift + 60))
    check(day_before != day_after, "the zone does not put the day's start ahead")
    decks = [Deck(f"{folder}/a.rcq", {1: None, 3: None}, new_seen=f"{day_before} 1"),
             Deck(f"{folder}/b.rcq", {1: None, 3: None}, new_seen=f"{day_before} 1")]
    for deck in decks:
        deck.write()
    settings(home, folder, 2)
    program = Program([program_path], environment(home, TZ=zone),
                      os.path.join(scratch, "day.log"))
    main = program.window(MAIN, "frame")
    # The deck rows count what each deck allows; the total what the collection still allows.
    program.rows_become(main, [spoken("a", 2, 0, 0), spoken("b", 2, 0, 0),
                               spoken("Total", 0, 0, 0)])
    act(find(main, "menu item", "Review All"), "Press")
    text = summary_of(program)
    check(time.time() < started + 12, "the machine was too slow to review before 04:00")
    check(text == "0 questions reviewed\n0 answered Again\n0 new questions\nNothing is due",
          f"before 04:00 the summary says {text!r}")
    # After 04:00 the collection's limit starts again: the first deck's two new questions.
    time.sleep(max(0.0, started + 13 - time.time()))
    program.rows_become(main, [spoken("a", 2, 0, 0), spoken("b", 2, 0, 0),
                               spoken("Total", 2, 0, 0)], seconds=2)
    act(find(main, "menu item", "Review All"), "Press")
    for deck, number in [(decks[0], 1), (decks[0], 3)]:
        grade_one(program, deck, number)
    text = summary_of(program)
    check(text.startswith("2 questions reviewed\n0 answered Again\n2 new questions\n"),
          f"after 04:00 the summary says {text!r}")
    check(review_section(decks[0].path).get("NewSeen") == f"{day_after} 2",
          f"a's NewSeen is {review_section(decks[0].path).get('NewSeen')!r}")
    check(review_section(decks[1].path).get("NewSeen") == f"{day_before} 1", "b was written")
    program.leave(main)
    print("daystart: the collection's limit held before 04:00 and began again after it")


CHECKER = None


def main():
    global CHECKER
    program, holder, scratch = sys.argv[1], sys.argv[2], sys.argv[3]
    CHECKER = os.environ["RECALLIX_CHECK"]
    current = None
    try:
        for scenario in sys.argv[4:]:
            current = scenario
            if scenario == "review":
                scenario_review(program, holder, scratch)
            elif scenario == "watch":
                scenario_watch(program, scratch)
            elif scenario == "kill":
                scenario_kill(program, scratch)
            elif scenario == "many":
                scenario_many(program, scratch)
            elif scenario == "daystart":
                scenario_daystart(program, scratch)
            else:
                raise Failure(f"no scenario {scenario!r}")
    except (Failure, GLib.Error, subprocess.TimeoutExpired) as error:
        print(f"FAIL in {current}: {error}", file=sys.stderr)
        if RUNNING and RUNNING[-1].poll() is None and LAST:
            print("The program's windows:\n" + LAST[-1].dump(), file=sys.stderr)
        for log in os.listdir(scratch):
            if log.endswith(".log"):
                print(f"--- {log}:\n" + open(os.path.join(scratch, log)).read(), file=sys.stderr)
        return 1
    finally:
        for process in RUNNING:
            if process.poll() is None:
                process.kill()
                process.wait()
    return 0


if __name__ == "__main__":
    sys.exit(main())
