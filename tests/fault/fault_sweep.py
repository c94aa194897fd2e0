#!/usr/bin/env python3
"""The fault sweep: every filesystem failure of a switch, tried on the real
kestrune.exe under Wine, with the failures coming from the filesystem itself.

The game folder lies on the fault layer (fault_layer.py, a FUSE filesystem)
given to Wine as a drive letter. For each scenario, one run without a fault
counts the operations that change or read a file; then one run per
operation (of a run of the same operation on one file, the first and the
last) and per kind of fault; where a failure ends the run in a
failure, each operation of its way out is failed in turn as well. After
each, the folder is read beneath the layer and held to the switch's promise:
  - the player's own files are there, byte for byte, in place or kept as
    <name>.bak, <name>.bak2, ...;
  - exit 0 only with the new pair in place, and beside it nothing but the
    backups the output names, each of the player's replaced files under one
    of them, no two of the backups with the same bytes;
  - exit 6 only with its warning and the client alone replaced;
  - any other exit with its text on stderr, and the folder as it was;
  - what a run could not remove (the disk gone, a delete refused) is gone
    after the next run without faults, or named by it as a backup.
Two scenarios' layers give each name an identity of its own (as FUSE does
without use_ino): there the links (over unknown files) and the renames are
swept, and the sweep fails unless it met, for both files, a link made and
reported failed. A
rename carried out and reported failed while its old name still answers
attribute looks (stale) is swept on every rename of a switch, the put-back
too, under both kinds of identity, and the sweep fails unless it met each.

    fault_sweep.py --exe kestrune.exe --payloads ET_A ET_B ETDED_A ETDED_B
                   [--scenario NAME]... [--fault KIND]... [--work DIR]
Needs WINEPREFIX (a booted prefix), and root or fusermount for the mount;
without either it says so and ends with 77, which CTest counts as skipped.
Ends with 1 when any run broke the promise.
"""
import argparse
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import threading
import time

SKIPPED = 77
HERE = os.path.dirname(os.path.abspath(__file__))
# Debian's own Python, where apt puts python3-fusepy.
LAYER_PYTHON = "/usr/bin/python3"
# One drive letter, and one layer, a scenario: they run side by side.
LETTERS = ["x:", "w:", "v:", "u:", "t:"]
GAME = "game"
RUN_BOUND = 120  # seconds: the program's own waits are 10 s for the lock and about 5 s a step
MOUNT_BOUND = 30
SLOW_SECONDS = 1.0
HALF_SWITCH_WARNING = "Attention : ET.exe et ETDED.exe ne sont plus de la même version."
TEMPORARY = re.compile(r"\.kestrune-.*\.tmp$")
# The folder's lock: there only while a switch holds it.
LOCK = "kestrune-switch.lock"

# What each kind of operation is tried with: a failure once (with the errors a
# disk or a share gives it), the disk unplugged, the answer lost, a slow share.
# An answer lost matters only where the operation changes something: a read,
# a flush or an fsync carried out and reported failed is, to the program, one
# that failed. Gone: carried out, then the share gone before its answer came.
# Stale: a rename carried out and reported failed, its old name still
# answering attribute looks, as a share's client cache does.
FAULTS_BY_OPERATION = {
    "create": ["fail EIO", "fail EACCES", "fail ENOSPC", "unplug", "lost", "gone"],
    "open-w": ["fail EIO", "fail EACCES", "unplug", "lost", "gone"],
    "read": ["fail EIO", "unplug"],
    "write": ["fail EIO", "fail ENOSPC", "unplug", "lost", "gone"],
    "flush": ["fail EIO", "unplug"],
    "fsync": ["fail EIO", "fail ENOSPC", "unplug"],
    "truncate": ["fail EIO", "fail ENOSPC", "unplug", "lost", "gone"],
    "rename": ["fail EIO", "fail EACCES", "unplug", "lost", "gone", "slow", "stale"],
    "link": ["fail EIO", "fail EACCES", "fail ENOSPC", "unplug", "lost", "gone", "slow"],
    "unlink": ["fail EIO", "fail EACCES", "unplug", "lost", "gone"],
}
# After a first failure, on the program's way out of it: each operation
# failed once, or carried out and reported failed. (A failed flush is not
# reported by Windows' CloseHandle; a disk gone at that point is the first
# failure's own "unplug".)
FAULTS_ON_THE_WAY_OUT = {kind: ["fail EIO", "lost"] for kind in (
    "create", "open-w", "write", "truncate", "rename", "link", "unlink")}
FAULTS_ON_THE_WAY_OUT.update(read=["fail EIO"], fsync=["fail EIO"],
                             rename=["fail EIO", "lost", "stale"])
# Where a scenario sweeps the renames for the stale fault alone: the failure
# once that leads to the put-back, and the stale fault, first and on the way out.
STALE_RENAMES = {"rename": ["fail EIO", "stale"]}


def pattern(seed, size):
    return bytes((seed * 7 + i * 13 + (i >> 8)) & 0xFF for i in range(size))


class Scenario:
    """A switch to sweep: the folder's files before it, and the version made.
    per_name_identities: the layer gives each name an identity of its own.
    faults: the kinds of operation failed, each with the faults it is tried
    with first (FAULTS_BY_OPERATION's when None), and way_out the same for
    the way out of a failure (FAULTS_ON_THE_WAY_OUT's when None). must_meet:
    what the sweep must have met, each (kind, fault, the file's name): a
    run that struck that kind of operation on that file with that fault.
    stale_renames: the renames the stale fault must have met, each named by
    stale_label."""

    def __init__(self, name, version, files, payloads, per_name_identities=False, faults=None,
                 way_out=None, must_meet=(), stale_renames=()):
        self.letter = None
        self.name = name
        self.version = version
        self.files = files
        self.per_name_identities = per_name_identities
        self.faults = faults if faults is not None else FAULTS_BY_OPERATION
        self.way_out = way_out if way_out is not None else FAULTS_ON_THE_WAY_OUT
        self.must_meet = must_meet
        self.stale_renames = stale_renames
        self.target = {"ET.exe": payloads["ET_" + version], "ETDED.exe": payloads["ETDED_" + version]}
        known = {payloads[key]: key for key in payloads}
        # The player's own files: what the program does not carry.
        self.player = {name: data for name, data in files.items() if data not in known}
        self.names = {data: "%s's %s" % (key[-1], "client" if key.startswith("ET_") else "server")
                      for data, key in known.items()}
        for name, data in self.player.items():
            self.names[data] = "the player's " + name

    def arguments(self):
        return ["/S", "/" + self.version, "%s\\%s" % (self.letter.upper(), GAME)]

    def describe(self, data):
        return self.names.get(data, "unknown bytes (%d)" % len(data))


def scenarios(payloads):
    unknown = {"ET.exe": pattern(1, 300000), "ETDED.exe": pattern(2, 200000),
               "ET.exe.bak": pattern(3, 1000)}
    version_a = {"ET.exe": payloads["ET_A"], "ETDED.exe": payloads["ETDED_A"]}
    # Each file's rename and the client's put-back.
    every_rename = ["ET.exe's rename", "ETDED.exe's rename", "ET.exe's put-back"]
    return [
        # Files of neither version: both kept, the client's beside an older backup.
        Scenario("unknown", "B", unknown, payloads, stale_renames=every_rename),
        # The same where each name has an identity of its own: a link made
        # and reported failed is told by the bytes under its name.
        Scenario("per-name", "B", unknown, payloads, per_name_identities=True,
                 faults={"link": FAULTS_BY_OPERATION["link"]} | STALE_RENAMES,
                 way_out={"rename": ["stale"]}, stale_renames=every_rename,
                 must_meet=[("link", "lost", "ET.exe"), ("link", "lost", "ETDED.exe")]),
        # The folder's lock is made and deleted in every switch: met here
        # failing, and carried out with its answer lost, at both ends.
        Scenario("A", "B", version_a, payloads, stale_renames=every_rename,
                 must_meet=[(kind, fault, LOCK) for kind in ("create", "unlink")
                            for fault in ("fail", "lost")]),
        Scenario("per-name-A", "B", version_a, payloads, per_name_identities=True,
                 faults=STALE_RENAMES, way_out={"rename": ["stale"]}, stale_renames=every_rename),
        # B's client with A's server, made A: the client alone is written.
        Scenario("mixed", "A", {"ET.exe": payloads["ET_B"], "ETDED.exe": payloads["ETDED_A"]}, payloads),
    ]


class Layer:
    """The fault layer mounted over work/beneath, as a drive of the prefix."""

    def __init__(self, work, prefix, letter, per_name_identities=False):
        self.beneath = os.path.join(work, "beneath")
        self.mount = os.path.join(work, "mount")
        self.socket = os.path.join(work, "control.sock")
        self.link = os.path.join(prefix, "dosdevices", letter)
        self.process = None
        self.unmount()
        shutil.rmtree(self.beneath, ignore_errors=True)
        for folder in (self.beneath, self.mount):
            os.makedirs(folder, exist_ok=True)
        self.log = open(os.path.join(work, "layer.log"), "w")
        self.process = subprocess.Popen(
            [LAYER_PYTHON, os.path.join(HERE, "fault_layer.py"), self.beneath, self.mount, self.socket]
            + (["--per-name-identities"] if per_name_identities else []),
            stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT)
        deadline = time.monotonic() + MOUNT_BOUND
        while not (os.path.ismount(self.mount) and os.path.exists(self.socket)):
            if self.process.poll() is not None or time.monotonic() > deadline:
                raise SystemExit("fault sweep: the fault layer did not mount (see %s)" % self.log.name)
            time.sleep(0.05)
        # Two names of one file, looked at through the layer: one identity,
        # or, as asked, one each.
        probe = os.path.join(self.beneath, "probe")
        open(probe, "wb").close()
        os.link(probe, probe + "2")
        seen = {os.stat(os.path.join(self.mount, name)).st_ino for name in ("probe", "probe2")}
        os.unlink(probe)
        os.unlink(probe + "2")
        if (len(seen) == 2) != per_name_identities:
            raise SystemExit("fault sweep: the fault layer gives two names of one file %d identities"
                             % len(seen))
        if os.path.lexists(self.link):
            os.unlink(self.link)
        os.symlink(self.mount, self.link)

    def ask(self, request):
        with socket.socket(socket.AF_UNIX) as connection:
            connection.settimeout(RUN_BOUND)
            connection.connect(self.socket)
            stream = connection.makefile("rw")
            stream.write(json.dumps(request) + "\n")
            stream.flush()
            return json.loads(stream.readline())

    def unmount(self):
        # Read from the mount table: a layer that died leaves a mount point
        # that answers "not connected", which os.path.ismount takes for none.
        with open("/proc/self/mounts") as table:
            mounted = any(line.split()[1].replace("\\040", " ") == self.mount for line in table)
        if mounted:
            command = ["umount", "-l"] if os.geteuid() == 0 else ["fusermount", "-u", "-z"]
            subprocess.run(command + [self.mount], check=False)
        if self.process:
            try:
                self.process.wait(timeout=MOUNT_BOUND)
            except subprocess.TimeoutExpired:
                self.process.kill()

    def close(self):
        if os.path.lexists(self.link):
            os.unlink(self.link)
        self.unmount()


def folder_state(folder):
    state = {}
    for name in os.listdir(folder):
        with open(os.path.join(folder, name), "rb") as file:
            state[name] = file.read()
    return state


def kept_names(text):
    """The backups the output names ("Ancien fichier conservé : a, b")."""
    names = []
    for line in text.splitlines():
        found = re.search(r"conservés? : (.*)$", line)
        if found:
            # The half-switch text ends its sentence after the name.
            names += [name.strip().rstrip(".") for name in found.group(1).split(",")]
    return names


def is_kept_as(name, original):
    return name == original or re.fullmatch(re.escape(original) + r"\.bak\d*", name) is not None


class Sweep:
    def __init__(self, exe, layer):
        self.exe = exe
        self.layer = layer
        self.folder = os.path.join(layer.beneath, GAME)
        self.rows = 0  # faults tried, with the next run when something was left
        self.broken = []
        self.not_shown = []
        self.met = set()  # (kind, fault, file name) of each operation a fault struck
        self.stale = {}  # the runs a stale rename was met in, by stale_label

    def lay_out(self, scenario):
        shutil.rmtree(self.folder, ignore_errors=True)
        os.makedirs(self.folder)
        for name, data in scenario.files.items():
            with open(os.path.join(self.folder, name), "wb") as file:
                file.write(data)

    def run(self, scenario, plan):
        """One run of the program under this plan: exit code, output, errors,
        the layer's report. A run that failed with no output at all and never
        read the folder ended before the program's first line (Wine does that
        now and then on a loaded machine; the program always reads the folder,
        or says why not): it is started once more, and said so."""
        for attempt in (1, 2):
            self.layer.ask({"plan": {"faults": plan}})
            try:
                done = subprocess.run(["wine", self.exe] + scenario.arguments(),
                                      stdin=subprocess.DEVNULL, capture_output=True,
                                      timeout=RUN_BOUND)
                code, out, err = done.returncode, done.stdout, done.stderr
            except subprocess.TimeoutExpired as expired:
                # Killed by subprocess: wine's process is the program's own.
                code, out, err = None, expired.stdout or b"", expired.stderr or b""
            report = self.layer.ask({"report": True})
            if attempt == 2 or code in (0, None) or out.strip() or err.strip() or report["log"]:
                break
            print("  %s: exit %s before the program's first line (no output, the folder untouched):"
                  " started once more" % (scenario.name, code), flush=True)
        return code, out.decode("utf-8", "replace"), err.decode("utf-8", "replace"), report

    def check(self, scenario, code, out, err, unreachable=False, named_before=(), undecidable=()):
        """What the folder and the run's end say against the promise; empty
        when it held. unreachable: files beside the pair that the output does
        not name are let be (the next run is checked for them). undecidable:
        the files whose rename the disk went away on, answer and all: no
        program can tell whether it was done, and the half switch's warning
        is the safe side then, so after exit 6 they may hold either."""
        state = folder_state(self.folder)
        problems = []
        if code is None:
            return ["the run did not end within %d s" % RUN_BOUND]
        for name, data in scenario.player.items():
            if not any(is_kept_as(held, name) and state[held] == data for held in state):
                problems.append("%s is lost" % scenario.describe(data))
        named = kept_names(out + err) + list(named_before)
        for name in kept_names(out + err):
            if state.get(name) not in scenario.player.values():
                problems.append("the output names %s, which does not hold a player's file" % name)
        if code == 0:
            expected = dict(scenario.files) | scenario.target
        elif code == 6:
            if HALF_SWITCH_WARNING not in err:
                problems.append("exit 6 without the warning on stderr")
            expected = dict(scenario.files)
            expected["ET.exe"] = scenario.target["ET.exe"]
        else:
            if not err.strip():
                problems.append("exit %d with nothing on stderr" % code)
            if code == 70:
                problems.append("exit 70 (an internal failure)")
            expected = dict(scenario.files)
        for name, data in expected.items():
            if code == 6 and name in undecidable and \
                    state.get(name) in (scenario.files.get(name), scenario.target[name]):
                continue
            if state.get(name) != data:
                problems.append("exit %d but %s holds %s" % (
                    code, name, scenario.describe(state[name]) if name in state else "nothing"))
        for name in sorted(set(state) - set(scenario.files) - set(scenario.target)):
            if name in named or unreachable:
                continue
            if name == LOCK:
                what = "(the folder's lock) left behind"
            elif TEMPORARY.search(name):
                what = "left behind"
            else:
                what = "beside the pair, not named in the output"
            problems.append("%s %s" % (name, what))
        if code == 0:
            problems += kept_once(scenario, state, named)
        return list(dict.fromkeys(problems))

    def sweep(self, scenario, fault_filter):
        """The scenario's run without a fault, which counts its operations,
        then a run per operation and fault. The first run of each scenario
        starts at the same moment as the other scenarios' first runs, in one
        prefix; now and then one of those Wine processes does not end though
        its switch is done (seen only there, on a loaded machine). That run
        alone, should it not end within the bound, is started once more on
        the folder laid out anew, and said so: a program that hangs hangs
        again."""
        for attempt in (1, 2):
            self.lay_out(scenario)
            code, out, err, report = self.run(scenario, [])
            if code is not None or attempt == 2:
                break
            print("  %s, no fault: the run did not end within %d s: laid out anew and started once more"
                  % (scenario.name, RUN_BOUND), flush=True)
        self.rows += 1
        problems = self.check(scenario, code, out, err)
        log = report["log"]
        if problems or code != 0:
            self.broken.append((scenario.name, "no fault", "; ".join(problems) or "exit %s" % code))
            return
        for index in representatives(log):
            for fault in scenario.faults.get(log[index][0], []):
                if fault_filter and fault.split()[0] not in fault_filter:
                    continue
                first = (index + 1, fault)
                code, report = self.one(scenario, [first])
                if fault != "fail EIO" or code in (0, None):
                    continue
                # The way out of that failure (the look at the target, the
                # put-back, the clean-up), each of its operations failed in turn.
                tail = report["log"][index + 1:]
                for later in representatives(tail):
                    for second in scenario.way_out.get(tail[later][0], []):
                        if layer_cannot_show(tail[later], second):
                            self.not_shown.append((scenario.name, "op %d %s, then op %d %s, %s" % (
                                index + 1, fault, index + 2 + later, shown(tail[later][1]), second)))
                            continue
                        self.one(scenario, [first, (index + 2 + later, second)])

    def one(self, scenario, faults):
        """A run under these faults, each (operation number, fault), checked;
        its exit code and the layer's report."""
        plan = []
        for at, fault in faults:
            words = fault.split()
            plan.append({"at": at, "fault": words[0], "errno": words[1] if len(words) > 1 else "EIO",
                         "delay": SLOW_SECONDS})
        self.lay_out(scenario)
        code, out, err, report = self.run(scenario, plan)
        self.rows += 1
        struck = {entry[0]: entry for entry in report["struck"]}
        for at, fault in faults:
            if at in struck:
                self.met.add((struck[at][1], fault.split()[0], shown(struck[at][2]).split(" -> ")[0]))
            if at in struck and fault == "stale":
                label = stale_label(struck[at], on_the_way_out=at != faults[0][0])
                self.stale[label] = self.stale.get(label, 0) + 1
        undecidable = {shown(entry[2]).split(" -> ")[1] for at, fault in faults if at in struck
                       for entry in [struck[at]] if entry[1] == "rename" and fault in ("unplug", "gone")}
        # What a run could not remove (the disk gone, a delete refused) is
        # judged after the next one, with every fault over: gone by then, or
        # named as a backup.
        problems = self.check(scenario, code, out, err, unreachable=True, undecidable=undecidable)
        left = self.check(scenario, code, out, err, undecidable=undecidable) != problems
        if (left or any(step["fault"] in ("unplug", "gone") and step["at"] in struck for step in plan)) \
                and code is not None:
            again = self.run(scenario, [])
            recovered = self.check(scenario, again[0], again[1], again[2], named_before=kept_names(out + err))
            if again[0] != 0:
                recovered.append("exit %s" % again[0])
            problems += ["after the next run: " + problem for problem in recovered]
        steps = []
        for at, fault in faults:
            where = "%s %s" % (struck[at][1], shown(struck[at][2])) if at in struck else "(not reached)"
            steps.append("op %s %s, %s" % (at, where, fault))
        described = "; then ".join(steps)
        if problems:
            self.broken.append((scenario.name, described, "; ".join(problems)))
        if os.environ.get("KESTRUNE_FAULT_SWEEP_VERBOSE"):
            print("  %s, %s: exit %s, %s" % (scenario.name, described, code, "; ".join(problems) or "held"),
                  flush=True)
        return code, report


BACKUP = re.compile(r"\.bak\d*$")


def kept_once(scenario, state, named):
    """After a success: each of the player's files the switch replaced is
    under one of the backups the output names, and no two backups beside
    the pair (older ones too) hold the same bytes."""
    problems = []
    backups = {name: data for name, data in state.items() if name not in scenario.target and BACKUP.search(name)}
    for name, data in scenario.player.items():
        if name in scenario.target and data != scenario.target[name] and \
                not any(backups.get(kept) == data for kept in named):
            problems.append("%s is under no backup the output names" % scenario.describe(data))
    holding = {}
    for name in sorted(backups):
        holding.setdefault(backups[name], []).append(name)
    for data, names in holding.items():
        if len(names) > 1:
            problems.append("%s hold the same bytes (%s)" % (" and ".join(names), scenario.describe(data)))
    return problems


def layer_cannot_show(operation, fault):
    """A backup put back by a rename whose answer is lost: the switch then
    reads the moved file through the handle it renamed it with, and the size
    of an open file is asked of this layer by the name the kernel last knew,
    which the lost answer left at the backup's old name: the layer fails what
    a disk or a share answers by the handle. Such a run would say more of the
    layer than of the program; it is listed, not run."""
    if fault != "lost" or operation[0] != "rename":
        return False
    return bool(BACKUP.search(operation[1].split(" -> ")[0]))


def stale_label(struck, on_the_way_out):
    """A rename the stale fault struck, named by the file it was onto: its
    rename, or, on the way out of a failure, its put-back."""
    onto = shown(struck[2]).split(" -> ")[1]
    return "%s's %s" % (onto, "put-back" if on_the_way_out else "rename")


def shown(path):
    """A path of the layer as the report shows it: the folder and the run's
    process number left out."""
    return re.sub(r"\.kestrune-\d+-", ".kestrune-*-", path.replace("/" + GAME + "/", ""))


def representatives(log):
    """The operations to fail: each, but of a run of the same operation on
    the same file only the first and the last."""
    chosen = []
    start = 0
    for i in range(1, len(log) + 1):
        if i == len(log) or log[i][0] != log[start][0] or shown(log[i][1]) != shown(log[start][1]):
            chosen += sorted({start, i - 1})
            start = i
    return chosen


def start_wineserver():
    """A server that stays up between runs (the main cost of a run is Wine's
    start), with the prefix's services started here, their output away from
    the pipes of the first run, which would otherwise stay open after it."""
    for command in (["wineserver", "-p"], ["wine", "cmd", "/c", "exit"]):
        subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=False, timeout=RUN_BOUND)


def cannot_mount():
    if not os.path.exists("/dev/fuse"):
        return "no /dev/fuse"
    if os.geteuid() != 0 and not shutil.which("fusermount"):
        return "mounting the fault layer needs root or fusermount (Debian's fuse)"
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--exe", required=True, help="kestrune.exe (the x86_64 test build)")
    parser.add_argument("--payloads", nargs=4, required=True, metavar=("ET_A", "ET_B", "ETDED_A", "ETDED_B"))
    parser.add_argument("--work", default=None, help="scratch folder (default: beside the exe)")
    parser.add_argument("--scenario", action="append",
                        choices=["unknown", "per-name", "A", "per-name-A", "mixed"])
    parser.add_argument("--fault", action="append",
                        choices=["fail", "unplug", "lost", "gone", "slow", "stale"])
    args = parser.parse_args()

    reason = cannot_mount()
    if reason:
        print("fault sweep skipped: " + reason)
        return SKIPPED
    prefix = os.environ.get("WINEPREFIX")
    if not prefix or not os.path.isdir(os.path.join(prefix, "dosdevices")):
        print("fault sweep: WINEPREFIX must name a booted Wine prefix", file=sys.stderr)
        return 1
    payloads = {}
    for key, path in zip(("ET_A", "ET_B", "ETDED_A", "ETDED_B"), args.payloads):
        with open(path, "rb") as file:
            payloads[key] = file.read()
    work = os.path.abspath(args.work or os.path.join(os.path.dirname(os.path.abspath(args.exe)), "fault-sweep"))
    os.makedirs(work, exist_ok=True)

    # Wine's own messages stay out of the program's stderr, which is checked.
    os.environ["WINEDEBUG"] = "-all"
    # Ended by CTest's timeout: the layers still go.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    start_wineserver()
    started = time.monotonic()
    chosen = [scenario for scenario in scenarios(payloads)
              if not args.scenario or scenario.name in args.scenario]
    # The scenarios side by side, each on a layer and a drive of its own:
    # most of a run is Wine starting, which does not hold the others up.
    sweeps, threads, failures = [], [], []
    try:
        for scenario, letter in zip(chosen, LETTERS):
            scenario.letter = letter
            layer = Layer(os.path.join(work, scenario.name), prefix, letter, scenario.per_name_identities)
            sweeps.append(Sweep(os.path.abspath(args.exe), layer))

        def sweep_one(sweep, scenario):
            try:
                sweep.sweep(scenario, args.fault)
            except Exception as failure:  # reported below, as the sweep's own failure
                failures.append("%s: %r" % (scenario.name, failure))

        for sweep, scenario in zip(sweeps, chosen):
            threads.append(threading.Thread(target=sweep_one, args=(sweep, scenario), daemon=True))
            threads[-1].start()
        for thread in threads:
            thread.join()
    finally:
        for sweep in sweeps:
            sweep.layer.close()
    unmet = ["%s, %s of %s, %s" % (scenario.name, kind, name, fault)
             for sweep, scenario in zip(sweeps, chosen) for kind, fault, name in scenario.must_meet
             if (kind, fault, name) not in sweep.met and (not args.fault or fault in args.fault)]
    unmet += ["%s, the stale fault on %s" % (scenario.name, label)
              for sweep, scenario in zip(sweeps, chosen) for label in scenario.stale_renames
              if label not in sweep.stale and (not args.fault or "stale" in args.fault)]
    rows = sum(sweep.rows for sweep in sweeps)
    broken = [line for sweep in sweeps for line in sweep.broken]
    stale = sum(sum(sweep.stale.values()) for sweep in sweeps)
    print("fault sweep: %d runs, %d held the promise, %d of them with a rename carried out and reported"
          " failed while its old name still answered looks (%d s)" % (
              rows, rows - len(broken), stale, time.monotonic() - started))
    for sweep, scenario in zip(sweeps, chosen):
        if sweep.stale:
            print("  stale renames met, %s: %s" % (scenario.name, ", ".join(
                "%s %d" % (label, count) for label, count in sorted(sweep.stale.items()))))
    for scenario, described, what in broken:
        print("  %s, %s: %s" % (scenario, described, what))
    for scenario, described in (line for sweep in sweeps for line in sweep.not_shown):
        print("  not run, the layer cannot show it (a backup's put-back with its answer lost):"
              " %s, %s" % (scenario, described))
    for described in unmet:
        print("  never met: " + described)
    for failure in failures:
        print("  the sweep itself failed in " + failure)
    return 1 if broken or failures or unmet else 0


if __name__ == "__main__":
    sys.exit(main())
