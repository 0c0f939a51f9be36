#!/usr/bin/env python3
"""Fault injection on the real program, in rounds, with figures at the end.

Each round starts from a home folder of its own (data, configuration, cache
and runtime folders inside it) and a generated library, does something a
person or the system does, interrupts it the hard way, and then checks what
is on disk and that the library opens again:

  typing    steady typing (a key every 150 ms) in a new thought, SIGKILL at a
            random moment: what was typed more than two seconds before the
            kill (the save's longest wait, half a second, with room for a key
            to reach a busy program) must be on disk
  loaded    the same on libraries of 20,000 and 100,000 blocks (rounds
            alternate) with eight CPU hogs (--hogs) beside the program, a key every
            105-120 ms and SIGKILL 10-18 s in: what was typed more than 1.5 s
            before the kill must be on disk; a round that loses some prints
            the program's save log around the kill
  restore   a restore from a backup written while an attachment was missing,
            SIGKILL at a random moment of its writing
  import    a Notion import of 600 pages (150 pictures), SIGKILL at a random
            moment of its commit; the next start must leave no file of an
            import that didn't finish
  backup    the daily backup, SIGKILL while it is written
  damaged   random rows of the library made invalid JSON or mistyped, or
            bytes of the file overwritten: the rest must open, read-only,
            with the file untouched
  diskfull  the disk-full rounds of the fault tests (a small tmpfs)
  fulltyping typing steadily while the disk (a 4 MB tmpfs) fills up and frees
            again: the program must keep running and save every key typed
            once there is room (the fault test
            ProgramFaults.TypingThroughAFullDiskSavesEveryKeyOnceThereIsRoom,
            one run a round)
  paste     hostile pastes through the X clipboard into the real program
            (5 MB of Markdown, a 40,000-row and a 4,096 x 61 table, HTML
            nested 100,000 deep, a 1,000 x 50 table of the program's own
            blocks), then SIGTERM: the window must answer it
  pages     a hostile page server on 127.0.0.1 behind the library's link
            chips: nothing may be fetched from it

Restore, import and backup run the program's own entry inside the fault
test binary (tests/Velmora/faults, its "FaultChild" modes), so that the
moment of the kill can be chosen from what the program says; typing and
pastes drive the real program on an Xvfb display with xdotool and xclip.

  scripts/fault_rounds.py [--build build] [--rounds 5] [--seed 1] [--hogs 8] [--logs folder] [kinds...]

Prints one line per round and a table of figures; exits 1 when any round
found a fault.
"""

import argparse
import hashlib
import http.server
import json
import os
import random
import shutil
import signal
import socketserver
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time

KINDS = ["typing", "loaded", "restore", "import", "backup", "damaged", "diskfull", "fulltyping", "paste", "pages"]


class Home:
    """A home folder of the round's own, with the library in data/Orvane."""

    def __init__(self, root, name):
        self.path = os.path.join(root, name)
        shutil.rmtree(self.path, ignore_errors=True)
        for sub in ("data", "config", "cache", "run"):
            os.makedirs(os.path.join(self.path, sub))
        os.chmod(os.path.join(self.path, "run"), 0o700)

    @property
    def library(self):
        return os.path.join(self.path, "data", "Orvane")

    @property
    def database(self):
        return os.path.join(self.library, "collection.sqlite")

    def environment(self, display=None, logging="velmora.editor.info=true"):
        env = dict(os.environ)
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        env.update(HOME=self.path, XDG_DATA_HOME=os.path.join(self.path, "data"),
                   XDG_CONFIG_HOME=os.path.join(self.path, "config"),
                   XDG_CACHE_HOME=os.path.join(self.path, "cache"), XDG_RUNTIME_DIR=os.path.join(self.path, "run"))
        if display:
            env.update(DISPLAY=display, QT_QPA_PLATFORM="xcb", QT_LOGGING_RULES=logging)
        else:
            env.update(QT_QPA_PLATFORM="offscreen")
        return env


class Child:
    """The program's entry in the fault test binary, saying what it does."""

    def __init__(self, build, home, mode, argument=None):
        env = home.environment()
        env["VELMORA_FAULT_CHILD"] = mode
        if argument:
            env["VELMORA_FAULT_ARG"] = argument
        self.lines = []
        self.process = subprocess.Popen(
            [os.path.join(build, "tests", "test_Velmora_faults"), "--gtest_filter=FaultChild.Runs"], env=env,
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, bufsize=1)
        self.errors = []
        threading.Thread(target=self._read, args=(self.process.stdout, self.lines), daemon=True).start()
        threading.Thread(target=self._read, args=(self.process.stderr, self.errors), daemon=True).start()

    @staticmethod
    def _read(stream, into):
        for line in stream:
            into.append(line.rstrip("\n"))

    def wait_for(self, start, patience=180):
        deadline = time.monotonic() + patience
        while time.monotonic() < deadline:
            for line in list(self.lines):
                if line.startswith(start):
                    return line
            if self.process.poll() is not None:
                time.sleep(0.2)
                return next((line for line in self.lines if line.startswith(start)), None)
            time.sleep(0.02)
        return None

    def kill(self):
        self.process.send_signal(signal.SIGKILL)
        self.process.wait(60)

    def end(self):
        self.process.send_signal(signal.SIGTERM)
        try:
            return self.process.wait(60)
        except subprocess.TimeoutExpired:
            self.process.kill()
            return None


# Read-write: a journal a kill left is rolled back first, as the program's
# next start would.
def integrity(database):
    if not os.path.exists(database):
        return "missing"
    connection = sqlite3.connect(database)
    try:
        return connection.execute("PRAGMA integrity_check").fetchone()[0]
    except sqlite3.DatabaseError as error:
        return str(error)
    finally:
        connection.close()


def rows(database, section):
    connection = sqlite3.connect(database)
    try:
        return connection.execute("SELECT id, value FROM archive_records WHERE section=?", (section,)).fetchall()
    finally:
        connection.close()


def opens(build, home):
    """What the program says when it opens the library: (readOnly, thoughts, error)."""
    child = Child(build, home, "report")
    opened = child.wait_for("opened")
    child.wait_for("ready", 60)
    error = next((line for line in child.lines if line.startswith("error: ")), None)
    child.end()
    if not opened:
        return None
    fields = dict(part.split("=") for part in opened.split()[1:])
    return int(fields["readOnly"]), int(fields["thoughts"]), error


def private_leaks(home):
    """Folders of the library, its database and its attachment files that
    others could read (anything else lies inside a folder only its owner
    opens)."""
    leaks = []
    for folder, folders, files in os.walk(home.library):
        for name in folders + [f for f in files if f == "collection.sqlite" or "Attachments" in folder]:
            path = os.path.join(folder, name)
            if os.stat(path).st_mode & 0o077:
                leaks.append(os.path.relpath(path, home.library))
    if os.stat(home.library).st_mode & 0o077:
        leaks.append(".")
    return leaks


class Rounds:
    def __init__(self, arguments):
        self.build = os.path.abspath(arguments.build)
        self.rounds = arguments.rounds
        self.logs = arguments.logs
        self.hogs = arguments.hogs
        self.random = random.Random(arguments.seed)
        self.root = tempfile.mkdtemp(prefix="velmora-fault-rounds-")
        self.figures = {}
        self.faults = []
        self.display = None
        self.xvfb = None
        self.base = self.generated("base", 2000)

    def fault(self, kind, text):
        self.faults.append("%s: %s" % (kind, text))
        print("  FAULT " + text, flush=True)

    def generated(self, name, blocks):
        """A home holding a generated library of `blocks` blocks, made once."""
        if not hasattr(self, "_generated"):
            self._generated = {}
        if name not in self._generated:
            home = Home(self.root, name)
            subprocess.run([os.path.join(self.build, "bench", "support", "velmora_generate_library"), home.library,
                            str(blocks)], check=True, stdout=subprocess.DEVNULL)
            self._generated[name] = home
        return self._generated[name]

    def home(self, name, library=True, base=None):
        home = Home(self.root, name)
        if library:
            shutil.copytree((base or self.base).library, home.library)
        return home

    def figure(self, kind, key, value):
        self.figures.setdefault(kind, {}).setdefault(key, []).append(value)

    # ---- the X display ----

    def start_display(self):
        if self.display:
            return
        for _ in range(20):
            number = self.random.randint(100, 999)
            if os.path.exists("/tmp/.X11-unix/X%d" % number):
                continue
            self.xvfb = subprocess.Popen(["Xvfb", ":%d" % number, "-screen", "0", "1400x1000x24", "-nolisten", "tcp"],
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(1.0)
            if self.xvfb.poll() is None:
                self.display = ":%d" % number
                return
        raise RuntimeError("no display")

    def xdotool(self, *arguments, wait=True):
        env = dict(os.environ, DISPLAY=self.display)
        if wait:
            return subprocess.run(["xdotool", *arguments], env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                  timeout=120).returncode == 0
        return subprocess.Popen(["xdotool", *arguments], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def program(self, home, logging="velmora.editor.info=true"):
        """The real program on the display; returns the process and its log lines."""
        log = []
        process = subprocess.Popen([os.path.join(self.build, "Velmora", "velmora")],
                                   env=home.environment(self.display, logging), stdout=subprocess.DEVNULL,
                                   stderr=subprocess.PIPE, text=True, bufsize=1)
        threading.Thread(target=Child._read, args=(process.stderr, log), daemon=True).start()
        self.xdotool("search", "--sync", "--onlyvisible", "--name", "^Velmora$")
        return process, log

    @staticmethod
    def wait_for_log(log, text, patience=120):
        deadline = time.monotonic() + patience
        while time.monotonic() < deadline:
            if any(text in line for line in list(log)):
                return True
            time.sleep(0.05)
        return False

    def close(self):
        if self.xvfb:
            self.xvfb.terminate()
            self.xvfb.wait(10)
        shutil.rmtree(self.root, ignore_errors=True)

    # ---- the rounds ----

    def typing(self, index):
        home = self.home("typing-%d" % index)
        self.type_and_kill("typing", index, home, every=(0.15, 0.15), kill_after=(1.5, 7.0), bound=2.0)

    def loaded(self, index):
        """Typing on a large library with eight CPU hogs beside the program."""
        blocks = 20000 if index % 2 == 0 else 100000
        home = self.home("loaded-%d" % index, base=self.generated("base-%d" % blocks, blocks))
        hogs = [subprocess.Popen(["sh", "-c", "while :; do :; done"]) for _ in range(self.hogs)]
        try:
            self.type_and_kill("loaded", index, home, every=(0.105, 0.120), kill_after=(10.0, 18.0), bound=1.5,
                               label="%dk blocks, " % (blocks // 1000))
        finally:
            for hog in hogs:
                hog.kill()
                hog.wait()

    def type_and_kill(self, kind, index, home, every, kill_after, bound, label=""):
        """Types steadily into a new thought, a key every `every` seconds (a
        range), kills the program `kill_after` seconds in, and checks that what
        was typed more than `bound` seconds before the kill is on disk."""
        self.start_display()
        process, log = self.program(home, "velmora.editor.info=true;velmora.save=true;velmora.startup.info=true")
        # A large library on a loaded machine takes a while to show.
        if not self.wait_for_log(log, "root view painted", 300):
            process.kill()
            return self.fault(kind, "round %d: the window never showed the library" % index)
        self.xdotool("key", "ctrl+n")
        if not self.wait_for_log(log, "editor took the keyboard for editing"):
            process.kill()
            return self.fault(kind, "round %d: no editor took the keyboard" % index)
        prefix = "steady%d " % index
        words = prefix + "words keep coming without any pause " * 6
        # One key at a time, each sent when its time comes, through one
        # xdotool reading its commands as they come (a process per key would
        # lag behind on a loaded machine): the moment every key left is known.
        sent = []
        stop = threading.Event()
        pace = random.Random(index)
        typer = subprocess.Popen(["xdotool", "-"], env=dict(os.environ, DISPLAY=self.display), stdin=subprocess.PIPE,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, text=True, bufsize=1)

        def type_steadily():
            due = time.monotonic()
            for character in words:
                if stop.wait(max(0.0, due - time.monotonic())):
                    return
                typer.stdin.write(("key space" if character == " " else "type " + character) + "\n")
                typer.stdin.flush()
                sent.append(time.monotonic())
                due += pace.uniform(*every)

        typist = threading.Thread(target=type_steadily)
        typist.start()
        self.random_sleep(*kill_after)
        process.send_signal(signal.SIGKILL)
        killed = time.monotonic()
        process.wait(60)
        stop.set()
        typist.join()
        typer.stdin.close()
        typer.wait(60)
        verdict = integrity(home.database)
        stored = max((json.loads(value).get("text", "") for _, value in rows(home.database, "blocks")
                      if json.loads(value).get("text", "").startswith(prefix)), key=len, default="")
        owed = sum(1 for moment in sent if moment < killed - bound)
        typed = sum(1 for moment in sent if moment < killed)
        lost = max(0, owed - len(stored))
        self.figure(kind, "typed before the kill", typed)
        self.figure(kind, "on disk", len(stored))
        self.figure(kind, "lost beyond the bound", lost)
        self.figure(kind, "crashes", int(process.returncode != -signal.SIGKILL))
        if self.logs:
            with open(os.path.join(self.logs, "%s-%d.log" % (kind, index)), "w") as kept:
                kept.write("".join(line + "\n" for line in log))
                kept.write("keys sent at %s\nkilled at %.3f\n" % (" ".join("%.3f" % moment for moment in sent), killed))
        saves = self.save_summary(log, sent[0] if sent else killed, killed)
        self.figure(kind, "longest wait for a commit (s)", saves["longest"])
        self.figure(kind, "saves dropped by a moving capture", saves["dropped"])
        print("%s %d: %s%d keys typed before the kill, %d characters on disk, %d owed; %d saves started, %d written, "
              "the longest wait for a commit %.2f s, the longest gap between two changes %.2f s" %
              (kind, index, label, typed, len(stored), owed, saves["started"], saves["written"], saves["longest"],
               saves["gap"]), flush=True)
        if process.returncode != -signal.SIGKILL:
            self.fault(kind, "round %d: the program ended by itself (%s) before the kill" % (index, process.returncode))
        if verdict != "ok":
            self.fault(kind, "round %d: integrity %s" % (index, verdict))
        if len(stored) < owed or not words.startswith(stored):
            self.fault(kind, "round %d: %d characters on disk, %d owed" % (index, len(stored), owed))
            self.print_save_log(log, killed, sent[owed - 1] if owed else killed)
        self.check_reopens(kind, index, home, writable=True)

    @staticmethod
    def save_log(log):
        """The program's "velmora.save" lines as (seconds, words)."""
        lines = []
        for line in list(log):
            if line.startswith("velmora.save: "):
                words = line[len("velmora.save: "):].split()
                lines.append((float(words[words.index("at") + 1].rstrip(",")), words))
        return lines

    def save_summary(self, log, first_key, killed):
        """Saves while typing: how many started and were written, the longest
        time the disk went without a commit (from the first key to the kill),
        and the longest gap between two changes the program took."""
        lines = [(moment, words) for moment, words in self.save_log(log) if first_key <= moment <= killed]
        commits = [first_key] + [moment for moment, words in lines if "committed" in words] + [killed]
        changes = [moment for moment, words in lines if words[0] == "change"]
        started = sum(1 for _, words in lines if "started" in words)
        written = sum(1 for _, words in lines if "writing" in words)
        # A capture the revision moved under that wrote nothing.
        captured = {words[2] for _, words in lines if "captured" in words}
        handed = {words[2] for _, words in lines if "writing" in words}
        return {"started": started, "written": written, "dropped": len(captured - handed),
                "longest": round(max(b - a for a, b in zip(commits, commits[1:])), 2),
                "gap": max((b - a for a, b in zip(changes, changes[1:])), default=0.0)}

    @staticmethod
    def print_save_log(log, killed, last_owed):
        """The program's saves and changes of the last 20 s before the kill,
        in seconds before it ("velmora.save" lines: "change <revision> at
        <t>", "save of <revision> started|captured|writing|committed at <t>")."""
        print("    the last owed key left %.2f s before the kill; the program's saves then:" % (killed - last_owed))
        for moment, words in Rounds.save_log(log):
            if moment >= killed - 20 and words[0] != "change":
                print("    %7.3f  %s" % (moment - killed, " ".join(words)), flush=True)

    def random_sleep(self, least, most):
        time.sleep(self.random.uniform(least, most))

    def check_reopens(self, kind, index, home, writable):
        opened = opens(self.build, home)
        if not opened:
            return self.fault(kind, "round %d: the library didn't open" % index)
        if writable and opened[0]:
            self.fault(kind, "round %d: opened read-only (%s)" % (index, opened[2]))
        leaks = private_leaks(home)
        if leaks:
            self.fault(kind, "round %d: readable by others: %s" % (index, ", ".join(leaks[:5])))
        return opened

    def backup_file(self):
        """A backup written by the program while one attachment was missing."""
        if getattr(self, "_backup", None):
            return self._backup
        home = self.home("backup-source")
        folder = os.path.join(self.root, "backups")
        attachments = os.path.join(home.library, "Attachments")
        # One picture the library refers to is gone before the backup.
        if os.path.isdir(attachments):
            first = sorted(os.listdir(attachments))
            if first:
                shutil.rmtree(os.path.join(attachments, first[0]))
        child = Child(self.build, home, "backup", folder)
        child.wait_for("backed up")
        child.end()
        names = [name for name in os.listdir(folder) if name.startswith("Velmora-") and name.endswith(".json")]
        self._backup = os.path.join(folder, names[0])
        return self._backup

    def restore(self, index):
        backup = self.backup_file()
        home = self.home("restore-%d" % index)
        before = len(rows(home.database, "thoughts"))
        child = Child(self.build, home, "restore", backup)
        if not child.wait_for("restoring"):
            child.end()
            return self.fault("restore", "round %d: the restore didn't start: %s" % (index, child.lines[-3:]))
        self.random_sleep(0.0, 0.25)
        finished = any(line.startswith("restored") for line in child.lines)
        error = next((line for line in child.lines if line.startswith("restore error")), None)
        child.kill()
        if error:
            self.fault("restore", "round %d: %s" % (index, error))
        verdict = integrity(home.database)
        self.figure("restore", "finished before the kill", int(finished))
        print("restore %d: %s, integrity %s" % (index, "finished" if finished else "killed", verdict), flush=True)
        if verdict != "ok":
            self.fault("restore", "round %d: integrity %s" % (index, verdict))
        opened = self.check_reopens("restore", index, home, writable=True)
        if opened and opened[1] != before:
            self.fault("restore", "round %d: %d thoughts, neither library" % (index, opened[1]))
        leftovers = [name for name in os.listdir(home.library) if name.startswith(".library-")]
        if leftovers:
            self.fault("restore", "round %d: leftovers %s" % (index, leftovers))

    def commit_seconds(self):
        """How long one commit takes here, measured once, uninterrupted."""
        if getattr(self, "_commit", None) is None:
            home = self.home("import-measure")
            child = Child(self.build, home, "import", os.path.join(self.root, "export-600.zip"))
            child.wait_for("committing", 600)
            started = time.monotonic()
            child.wait_for("imported=", 600)
            self._commit = time.monotonic() - started
            child.end()
            self.figure("import", "one commit (s)", round(self._commit, 2))
        return self._commit

    def import_(self, index):
        window = self.commit_seconds()
        home = self.home("import-%d" % index)
        export = os.path.join(self.root, "export-600.zip")
        child = Child(self.build, home, "import", export)
        if not child.wait_for("committing", 600):
            child.end()
            return self.fault("import", "round %d: no commit: %s" % (index, child.lines[-3:]))
        self.random_sleep(0.0, 2 * window)
        finished = any(line.startswith("imported=") for line in child.lines)
        child.kill()
        attachments = os.path.join(home.library, "Attachments")
        imports = os.path.join(home.library, "Notion Imports")
        files_then = len(os.listdir(attachments)) if os.path.isdir(attachments) else 0
        # The next start tidies what an import that never finished left.
        child = Child(self.build, home, "report")
        opened = child.wait_for("opened")
        child.wait_for("ready", 60)
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline and os.path.isdir(imports) and any(
                name.startswith(".importing-") for name in os.listdir(imports)):
            time.sleep(0.1)
        child.end()
        thoughts = int(opened.split("thoughts=")[1]) if opened else -1
        committed = thoughts > 200
        files_now = len(os.listdir(attachments)) if os.path.isdir(attachments) else 0
        batches = [name for name in os.listdir(imports) if not name.startswith(".")] if os.path.isdir(imports) else []
        notes = [name for name in os.listdir(imports) if name.startswith(".importing-")] if os.path.isdir(imports) else []
        pictures_kept = files_now - len([n for n in os.listdir(os.path.join(self.base.library, "Attachments"))]) \
            if os.path.isdir(os.path.join(self.base.library, "Attachments")) else files_now
        self.figure("import", "committed", int(committed))
        self.figure("import", "files left by an unfinished import", 0 if committed else max(0, pictures_kept))
        print("import %d: %s, attachment folders %d after the kill, %d after the start, batches %d" %
              (index, "committed" if committed else ("finished" if finished else "not committed"), files_then,
               files_now, len(batches)), flush=True)
        if notes:
            self.fault("import", "round %d: notes left %s" % (index, notes))
        if not committed and (batches or pictures_kept > 0):
            self.fault("import", "round %d: %d batches and %d attachments left of an import that never finished" %
                       (index, len(batches), pictures_kept))
        if committed and len(batches) != 1:
            self.fault("import", "round %d: committed without its batch" % index)
        if integrity(home.database) != "ok":
            self.fault("import", "round %d: integrity" % index)

    def backup(self, index):
        home = self.home("backup-%d" % index)
        folder = os.path.join(home.path, "Backups")
        child = Child(self.build, home, "backup", folder)
        if not child.wait_for("backing up"):
            child.end()
            return self.fault("backup", "round %d: no backup started" % index)
        self.random_sleep(0.0, 0.5)
        finished = any(line.startswith("backed up") for line in child.lines)
        child.kill()
        names = os.listdir(folder) if os.path.isdir(folder) else []
        documents = [name for name in names if name.endswith(".json")]
        stray = [name for name in names if not name.endswith(".json") and name != "Attachments"]
        self.figure("backup", "stray files in the backup folder", len(stray))
        for name in documents:
            try:
                with open(os.path.join(folder, name), "rb") as document:
                    json.load(document)
            except ValueError:
                self.fault("backup", "round %d: %s is a part of a backup" % (index, name))
        self.figure("backup", "finished before the kill", int(finished))
        print("backup %d: %s, %d documents" % (index, "finished" if finished else "killed", len(documents)), flush=True)
        self.check_reopens("backup", index, home, writable=True)

    def damaged(self, index):
        home = self.home("damaged-%d" % index)
        connection = sqlite3.connect(home.database)
        ids = connection.execute("SELECT section, id FROM archive_records WHERE section IN "
                                 "('thoughts','blocks','workspaces','connections')").fetchall()
        how = self.random.choice(["json", "mistyped", "bytes"])
        chosen = self.random.sample(ids, self.random.randint(1, 4))
        for section, identifier in chosen:
            value = b'{"broken' if how == "json" else b'{"id": 12, "title": [1]}'
            if how != "bytes":
                connection.execute("UPDATE archive_records SET value=? WHERE section=? AND id=?",
                                   (value, section, identifier))
        connection.commit()
        connection.close()
        if how == "bytes":
            size = os.path.getsize(home.database)
            with open(home.database, "r+b") as file:
                for _ in range(self.random.randint(1, 6)):
                    file.seek(self.random.randrange(4096, size - 64))
                    file.write(bytes(self.random.randrange(256) for _ in range(self.random.randint(4, 48))))
        with open(home.database, "rb") as file:
            before = hashlib.sha256(file.read()).hexdigest()
        opened = opens(self.build, home)
        with open(home.database, "rb") as file:
            after = hashlib.sha256(file.read()).hexdigest()
        if not opened:
            return self.fault("damaged", "round %d (%s): didn't open" % (index, how))
        read_only, thoughts, error = opened
        self.figure("damaged", "thoughts shown of 200", thoughts)
        print("damaged %d (%s): read-only %d, %d thoughts shown, %s" % (index, how, read_only, thoughts,
                                                                          (error or "")[:110]), flush=True)
        if before != after:
            self.fault("damaged", "round %d: the damaged file was changed" % index)
        if how != "bytes" and (not read_only or thoughts == 0):
            self.fault("damaged", "round %d: %d thoughts, read-only %d" % (index, thoughts, read_only))

    def diskfull(self, index):
        if index > 0:
            return
        result = subprocess.run(
            [os.path.join(self.build, "tests", "test_Velmora_faults"),
             "--gtest_filter=*FullDisk*:*NearlyFull*:*SavingOnAFullDisk*"],
            env=dict(os.environ, QT_QPA_PLATFORM="offscreen"), stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
            text=True, timeout=1800)
        passed = result.stdout.count("[       OK ]")
        self.figure("diskfull", "fault-test rounds passed", passed)
        print("diskfull: %d rounds passed, exit %d" % (passed, result.returncode), flush=True)
        if result.returncode != 0:
            self.fault("diskfull", "the disk-full fault tests failed")

    def fulltyping(self, index):
        result = subprocess.run(
            [os.path.join(self.build, "tests", "test_Velmora_faults"),
             "--gtest_filter=ProgramFaults.TypingThroughAFullDiskSavesEveryKeyOnceThereIsRoom"],
            env=dict(os.environ, QT_QPA_PLATFORM="offscreen"), stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
            text=True, timeout=900)
        skipped = "[  SKIPPED ]" in result.stdout
        passed = "[       OK ]" in result.stdout and not skipped
        crashed = "the program crashed" in result.stdout
        self.figure("fulltyping", "rounds passed", int(passed))
        self.figure("fulltyping", "program crashes", int(crashed))
        print("fulltyping %d: %s" % (index, "skipped (no namespace for a tmpfs)" if skipped else
                                     "passed" if passed else "FAILED"), flush=True)
        if not passed and not skipped:
            tail = "\n".join(result.stdout.splitlines()[-15:])
            self.fault("fulltyping", "round %d failed:\n%s" % (index, tail))

    def paste_payloads(self):
        rows_40k = "".join("row %d\tsecond\tthird\n" % i for i in range(40000)).encode()
        wide = "".join("\t".join("r%dc%d" % (r, c) for c in range(61)) + "\n" for r in range(4096)).encode()
        markdown = "".join("## Heading %d\n\nSome *text* with `code` and [a link](https://example.org/%d).\n\n" %
                           (i, i) for i in range(60000)).encode()[:5 * 1024 * 1024]
        nested = ("<div>" * 100000 + "deep" + "</div>" * 100000).encode()
        table = {"id": "T", "kind": "table", "text": "", "marks": [], "checked": False, "indent": 0,
                 "cells": [["c"] * 50 for _ in range(1000)]}
        return [("5 MB of Markdown", "text/plain", markdown), ("a 40,000-row table", "text/plain", rows_40k),
                ("a 4,096 x 61 table", "text/plain", wide), ("HTML nested 100,000 deep", "text/html", nested),
                ("a 1,000 x 50 table of own blocks", "com.orvane.blocks", json.dumps([table]).encode())]

    def paste(self, index):
        payloads = self.paste_payloads()
        if index >= len(payloads):
            return
        what, kind, data = payloads[index]
        home = self.home("paste-%d" % index)
        self.start_display()
        process, log = self.program(home)
        self.xdotool("key", "ctrl+n")
        if not self.wait_for_log(log, "editor took the keyboard for editing"):
            process.kill()
            return self.fault("paste", "%s: no editor took the keyboard" % what)
        payload = os.path.join(home.path, "payload")
        with open(payload, "wb") as file:
            file.write(data)
        env = dict(os.environ, DISPLAY=self.display)
        clip = subprocess.Popen(["xclip", "-selection", "clipboard", "-t", kind, "-i", payload], env=env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(0.5)
        self.xdotool("key", "ctrl+v")
        time.sleep(3.0)
        asked = time.monotonic()
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(60)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
            self.fault("paste", "%s: SIGTERM not honoured" % what)
        ended = time.monotonic() - asked
        clip.kill()
        unanswered = any("didn\u2019t answer" in line for line in log)
        longest = max((len(json.loads(value).get("text", "")) for _, value in rows(home.database, "blocks")),
                      default=0) if os.path.exists(home.database) else 0
        self.figure("paste", "SIGTERM honoured after (s)", round(ended, 2))
        print("paste %s: the window %s SIGTERM, ended %.2f s after it, longest paragraph %d" %
              (what, "didn't answer" if unanswered else "answered", ended, longest), flush=True)
        if unanswered:
            self.fault("paste", "%s: the window was still busy three seconds after the paste" % what)
        if longest > 10000:
            self.fault("paste", "%s: a paragraph of %d characters was stored" % (what, longest))
        self.check_reopens("paste", index, home, writable=True)

    def pages(self, index):
        if index > 0:
            return
        requests = []

        class Hostile(http.server.BaseHTTPRequestHandler):
            def log_message(self, *arguments):
                pass

            def do_GET(self):
                requests.append(self.path)
                if self.path.startswith("/moved"):
                    self.send_response(302)
                    self.send_header("Location", "http://localhost:%d/internal-admin?action=delete-everything" %
                                     self.server.server_address[1])
                    self.end_headers()
                    return
                self.send_response(200)
                self.send_header("Content-Type", "text/html")
                self.send_header("Transfer-Encoding", "chunked")
                self.end_headers()
                try:
                    for _ in range(100000):
                        chunk = b"<title>\xe2\x80\xaeevil</title>" + b"x" * 16384
                        self.wfile.write(b"%x\r\n%s\r\n" % (len(chunk), chunk))
                except (BrokenPipeError, ConnectionResetError):
                    pass

        server = socketserver.ThreadingTCPServer(("127.0.0.1", 0), Hostile)
        server.daemon_threads = True
        port = server.server_address[1]
        threading.Thread(target=server.serve_forever, daemon=True).start()
        home = self.home("pages")
        connection = sqlite3.connect(home.database)
        chips = []
        for identifier, value in connection.execute(
                "SELECT id, value FROM archive_records WHERE section='blocks'").fetchall():
            if b"https://example.net/" in value:
                host = "127.0.0.1" if len(chips) % 2 == 0 else "localhost"
                path = "moved" if len(chips) % 3 == 0 else "endless"
                value = value.replace(b"https://example.net/", b"http://%s:%d/%s/" % (host.encode(), port, path.encode()))
                connection.execute("UPDATE archive_records SET value=? WHERE section='blocks' AND id=?",
                                   (value, identifier))
                chips.append(identifier)
        # The first thought holding a chip is the one shown.
        for identifier, value in connection.execute(
                "SELECT id, value FROM archive_records WHERE section='thoughts'").fetchall():
            if any(chip in json.loads(value).get("blocks", []) for chip in chips[:50]):
                session = json.dumps({"focused": {"thought": {"_0": identifier}}, "onCanvas": False})
                connection.execute("UPDATE archive_records SET value=? WHERE section='meta' AND id='session'",
                                   (session.encode(),))
                break
        connection.commit()
        connection.close()
        self.start_display()
        process, log = self.program(home)
        time.sleep(10.0)
        process.send_signal(signal.SIGTERM)
        process.wait(60)
        server.shutdown()
        self.figure("pages", "requests to 127.0.0.1", len(requests))
        print("pages: %d chips point at this machine, %d requests reached the server" % (len(chips), len(requests)),
              flush=True)
        if requests:
            self.fault("pages", "%d requests reached the page server: %s" % (len(requests), requests[:5]))

    def run(self, kinds):
        try:
            for kind in kinds:
                step = getattr(self, "import_" if kind == "import" else kind)
                for index in range(self.rounds):
                    step(index)
        finally:
            self.close()
        print("\nfigures (%s, load %s)" % (time.strftime("%Y-%m-%d %H:%M"), os.getloadavg()[0]))
        for kind, figures in self.figures.items():
            for key, values in figures.items():
                numbers = [v for v in values if isinstance(v, (int, float))]
                summary = "n=%d" % len(values)
                if numbers:
                    summary += ", min %s, max %s, sum %s" % (min(numbers), max(numbers), round(sum(numbers), 2))
                print("  %-9s %-36s %s" % (kind, key, summary))
        print("%d faults" % len(self.faults))
        for fault in self.faults:
            print("  " + fault)
        return 1 if self.faults else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default="build")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--hogs", type=int, default=8, help="CPU hogs beside the program in the loaded rounds")
    parser.add_argument("--logs", help="a folder to keep the program's log of each typing round in")
    parser.add_argument("kinds", nargs="*", default=KINDS)
    arguments = parser.parse_args()
    unknown = [kind for kind in arguments.kinds if kind not in KINDS]
    if unknown:
        parser.error("unknown rounds: " + ", ".join(unknown))
    sys.exit(Rounds(arguments).run(arguments.kinds))


if __name__ == "__main__":
    main()
