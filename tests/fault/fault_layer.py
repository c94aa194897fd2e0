#!/usr/bin/env python3
"""The fault layer: a FUSE filesystem that passes every operation through to
the folder beneath it, counts those that change or read a file, and makes
the one the test names fail.

    fault_layer.py BENEATH MOUNTPOINT CONTROL_SOCKET [--per-name-identities]

Counted: create, open for writing, read, write, flush (of a handle open for
writing), fsync, rename, link, unlink and truncate. Wine's own looks around
(getattr, readdir, an open for reading) pass uncounted: they come and go with
Wine's version, the switch's promise does not.

The test steers it through the Unix socket, one JSON line a request and one
a reply, without remounting:
    {"plan": {"faults": [{"at": N, "fault": F, "errno": "EIO", "delay": 1.0}, ...]}}
        starts a new count; the N-th counted operation then
          fail     fails once with errno;
          unplug   fails with errno, and so does every operation after it,
                   counted or not (the disk unplugged, the share gone);
          lost     is carried out, then reported failed with errno (a
                   redirector that loses the answer);
          gone     is carried out, then reported failed, and every operation
                   after it fails (the share gone before the answer came);
          stale    a rename carried out, then reported failed, its old name
                   still answering attribute looks (getattr) as the file did
                   until the next plan, while an open of it finds nothing (a
                   redirector that lost the answer and still has the file's
                   attributes in its cache);
          slow     waits delay seconds first (a slow share);
        no faults: it only counts. Several: a fault on the way out of another.
    {"report": true}
        the operations counted since the plan, each [kind, path], and those
        the faults struck, each [N, kind, path].
Mounted single-threaded: the operations reach it in the program's order, so
a count means the same thing from one run to the next.

With --per-name-identities, each name has an identity of its own (an inode
number made from its path), as FUSE gives without use_ino and as redirectors
that make up an index per path do: two hard links of one file are then two
files to whoever compares identities, one name always the same.
"""
import errno
import hashlib
import json
import os
import socketserver
import sys
import threading
import time

from fusepy import FUSE, FuseOSError, Operations

COUNTED = {"create", "read", "write", "fsync", "rename", "link", "unlink", "truncate"}


class FaultLayer(Operations):
    use_ns = True

    def __init__(self, beneath, per_name_identities=False):
        self.beneath = os.path.realpath(beneath)
        self.per_name_identities = per_name_identities
        self.mutex = threading.Lock()
        self.writable = set()  # handles open for writing, whose flush counts
        self.plan({})

    # The test's side.
    def plan(self, plan):
        with self.mutex:
            self.faults = {fault["at"]: fault for fault in plan.get("faults", [])}
            self.count = 0
            self.log = []
            self.struck = []
            self.unplugged = None  # the error every operation gets once the disk is gone
            self.stale = {}  # old names of stale renames: the attributes they still answer

    def report(self):
        with self.mutex:
            return {"count": self.count, "log": self.log, "struck": self.struck}

    # Every operation comes through here.
    def __call__(self, op, *args):
        # A handle's release goes through even from a disk that is gone: the
        # kernel drops it whatever the answer, and the layer's own file stays
        # open otherwise.
        if op in ("init", "destroy", "release"):
            return super().__call__(op, *args)
        with self.mutex:
            if self.unplugged:
                raise FuseOSError(self.unplugged)
            kind = self._counted(op, args)
            fault, error = None, None
            if kind:
                self.count += 1
                self.log.append([kind, self._described(op, args)])
                if self.count in self.faults:
                    plan = self.faults[self.count]
                    fault, error = plan["fault"], getattr(errno, plan.get("errno", "EIO"))
                    self.struck.append([self.count] + self.log[-1])
                    if fault == "unplug":
                        self.unplugged = error
        if fault in ("fail", "unplug"):
            raise FuseOSError(error)
        if fault == "slow":
            time.sleep(float(plan.get("delay", 1.0)))
        if fault == "stale" and op == "rename":
            before = self.getattr(args[0])
        result = super().__call__(op, *args)
        if fault == "stale" and op == "rename":
            with self.mutex:
                self.stale[args[0]] = before
        if fault in ("lost", "gone", "stale"):
            if op in ("create", "open"):
                self._forget(result)
            if fault == "gone":
                with self.mutex:
                    self.unplugged = error
            raise FuseOSError(error)
        return result

    def _counted(self, op, args):
        if op == "open":
            return "open-w" if args[1] & (os.O_WRONLY | os.O_RDWR | os.O_TRUNC) else None
        if op == "flush":
            return "flush" if args[1] in self.writable else None
        return op if op in COUNTED else None

    @staticmethod
    def _described(op, args):
        if op in ("rename", "link"):
            # link is called (new name, existing file)
            old, new = (args[0], args[1]) if op == "rename" else (args[1], args[0])
            return old + " -> " + new
        # A file deleted while still open (hard_remove) comes without a path.
        return args[0] if args[0] is not None else "(deleted while open)"

    def _forget(self, handle):
        self.writable.discard(handle)
        os.close(handle)

    # The pass-through.
    def _full(self, path):
        return self.beneath + path

    def getattr(self, path, fh=None):
        if not isinstance(fh, int) and path in self.stale and not os.path.lexists(self._full(path)):
            return self.stale[path]
        st = os.fstat(fh) if isinstance(fh, int) else os.lstat(self._full(path))
        attributes = {key: getattr(st, key) for key in (
            "st_mode", "st_ino", "st_nlink", "st_uid", "st_gid", "st_size")} | {
            "st_atime": st.st_atime_ns, "st_mtime": st.st_mtime_ns, "st_ctime": st.st_ctime_ns}
        # A file deleted while open has no path left: its own number then.
        if self.per_name_identities and path is not None:
            attributes["st_ino"] = identity_of_name(path)
        return attributes

    def readdir(self, path, fh):
        return [".", ".."] + os.listdir(self._full(path))

    def access(self, path, mode):
        if not os.access(self._full(path), mode):
            raise FuseOSError(errno.EACCES)

    def statfs(self, path):
        st = os.statvfs(self._full(path))
        return {key: getattr(st, key) for key in (
            "f_bavail", "f_bfree", "f_blocks", "f_bsize", "f_favail", "f_ffree",
            "f_files", "f_flag", "f_frsize", "f_namemax")}

    def chmod(self, path, mode):
        os.chmod(self._full(path), mode)

    def chown(self, path, uid, gid):
        os.chown(self._full(path), uid, gid)

    def utimens(self, path, times=None):
        if times is None:
            os.utime(self._full(path))
        else:
            os.utime(self._full(path), ns=times)

    def mkdir(self, path, mode):
        os.mkdir(self._full(path), mode)

    def rmdir(self, path):
        os.rmdir(self._full(path))

    def readlink(self, path):
        return os.readlink(self._full(path))

    def symlink(self, target, source):
        os.symlink(source, self._full(target))

    def mknod(self, path, mode, dev):
        os.mknod(self._full(path), mode, dev)

    def open(self, path, flags):
        handle = os.open(self._full(path), flags)
        if flags & (os.O_WRONLY | os.O_RDWR):
            self.writable.add(handle)
        return handle

    def create(self, path, mode, fi=None):
        handle = os.open(self._full(path), os.O_WRONLY | os.O_CREAT | os.O_EXCL, mode)
        self.writable.add(handle)
        return handle

    def read(self, path, size, offset, fh):
        return os.pread(fh, size, offset)

    def write(self, path, data, offset, fh):
        return os.pwrite(fh, data, offset)

    def truncate(self, path, length, fh=None):
        if fh is not None:
            os.ftruncate(fh, length)
        else:
            os.truncate(self._full(path), length)

    def flush(self, path, fh):
        # What close would report: the data already went down with each write.
        os.fstat(fh)

    def fsync(self, path, datasync, fh):
        (os.fdatasync if datasync else os.fsync)(fh)

    def release(self, path, fh):
        self.writable.discard(fh)
        os.close(fh)

    def rename(self, old, new):
        os.rename(self._full(old), self._full(new))

    def link(self, target, source):
        os.link(self._full(source), self._full(target))

    def unlink(self, path):
        os.unlink(self._full(path))


def identity_of_name(path):
    """An inode number of the name's own, never 0, the same at every look."""
    digest = hashlib.blake2b(path.encode("utf-8", "surrogateescape"), digest_size=8).digest()
    return (int.from_bytes(digest, "little") >> 2) or 1


def serve_control(layer, socket_path):
    class Handler(socketserver.StreamRequestHandler):
        def handle(self):
            for line in self.rfile:
                request = json.loads(line)
                if "plan" in request:
                    layer.plan(request["plan"])
                    reply = {"ok": True}
                else:
                    reply = layer.report()
                self.wfile.write(json.dumps(reply).encode() + b"\n")
                self.wfile.flush()

    if os.path.exists(socket_path):
        os.unlink(socket_path)
    server = socketserver.UnixStreamServer(socket_path, Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()


def main():
    per_name = "--per-name-identities" in sys.argv
    arguments = [argument for argument in sys.argv[1:] if argument != "--per-name-identities"]
    if len(arguments) != 3:
        sys.exit("usage: fault_layer.py BENEATH MOUNTPOINT CONTROL_SOCKET [--per-name-identities]")
    beneath, mountpoint, socket_path = arguments
    layer = FaultLayer(beneath, per_name_identities=per_name)
    serve_control(layer, socket_path)
    # No cached names or attributes: each run sees the folder as the test
    # laid it beneath. hard_remove: a file deleted while open goes at once,
    # not under a .fuse_hidden name. use_ino: the inode numbers are the
    # layer's, so that a hard link is one file (unless it gives each name its
    # own). Writes in pieces of 128 KiB, not 4: fewer operations to sweep.
    FUSE(layer, mountpoint, foreground=True, nothreads=True, entry_timeout=0,
         attr_timeout=0, negative_timeout=0, hard_remove=True, use_ino=True,
         big_writes=True, max_write=131072, fsname="kestrune-fault")


if __name__ == "__main__":
    main()
