"""What the emulator's tests share: a running nxaccount-emulator, applications
(nxemulator-app) pointed at it, and its REST API over http.client.

Every process a test starts is stopped however the test ends: its stop is
registered as a cleanup as soon as it runs (never in a tearDown, which a
failed setUp skips), and main() fails the run when one is left over."""

import http.client
import json
import os
import queue
import signal
import subprocess
import sys
import threading
import time
import unittest

TIMEOUT = 15.0

# Every process started here. The run's mark, in the environment that every
# process of the run inherits (a browser's too), finds those the tests did
# not start themselves.
STARTED = []
RUN_MARK = "NX_EMULATOR_TEST_RUN"
os.environ.setdefault(RUN_MARK, "%d-%d" % (os.getpid(), time.time_ns()))


def start_process(args, **options):
    """A process that main() checks is gone at the end of the run."""
    process = subprocess.Popen(args, **options)
    STARTED.append(process)
    return process


def marked_processes(mark=None):
    """(pid, command line) of every other running process of the run with this mark."""
    wanted = ("%s=%s" % (RUN_MARK, mark or os.environ[RUN_MARK])).encode()
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) in (os.getpid(), os.getppid()):
            continue
        try:
            with open("/proc/%s/environ" % entry, "rb") as environ:
                if wanted not in environ.read().split(b"\0"):
                    continue
            with open("/proc/%s/cmdline" % entry, "rb") as cmdline:
                text = cmdline.read().replace(b"\0", b" ").decode(errors="replace").strip()
            with open("/proc/%s/stat" % entry) as stat:
                if stat.read().rsplit(")", 1)[1].split()[0] == "Z":
                    continue  # ended; its parent has not reaped it yet
        except OSError:
            continue
        found.append((int(entry), text))
    return found


def left_running():
    """Stops and names whatever the run left running."""
    left = []
    for process in STARTED:
        if process.poll() is None:
            left.append("%d %s" % (process.pid, " ".join(map(str, process.args))))
            process.kill()
            process.wait()
    for pid, text in marked_processes():
        left.append("%d %s" % (pid, text))
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    return left


def main():
    """Runs the module's tests, then fails the run when any process is left."""
    result = unittest.main(argv=[sys.argv[0]], verbosity=2, exit=False).result
    left = left_running()
    for line in left:
        print("left running after the tests: " + line, file=sys.stderr)
    sys.exit(0 if result.wasSuccessful() and not left else 1)


def leave_session_zero():
    """Where this process is in session 0 (the first process of a container often is), the
    library takes a login of any session as its own, so tests of that check would see every
    login reach every application. They then run in a session of their own, which the
    applications they start share."""
    if os.getsid(0) != 0:
        return
    try:
        os.setsid()
    except PermissionError:  # a process group leader cannot: a child can
        child = os.fork()
        if child == 0:
            os.setsid()
            return
        _, status = os.waitpid(child, 0)
        os._exit(os.waitstatus_to_exitcode(status))


def wait_until(condition, timeout=TIMEOUT, what="the condition"):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    raise AssertionError("timed out waiting for " + what)


class Emulator:
    """nxaccount-emulator on a port of its choosing, stopped with the test."""

    def __init__(self, program, *args):
        self.process = start_process([program, *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                     text=True)
        line = self.process.stdout.readline()
        if "http://127.0.0.1:" not in line:
            self.process.kill()
            raise AssertionError("the emulator did not start: " + line + self.process.stderr.read())
        self.port = int(line.split("http://127.0.0.1:")[1].split("/")[0])
        self.address = "127.0.0.1:%d" % self.port

    def call(self, method, path, body=None, headers=None):
        """(status, JSON reply) of one request; body: a text, or a value sent as JSON."""
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=TIMEOUT)
        try:
            data = body if isinstance(body, (str, bytes)) or body is None else json.dumps(body)
            sent = {"Content-Type": "application/json"}
            sent.update(headers or {})
            connection.request(method, path, body=data, headers=sent)
            reply = connection.getresponse()
            text = reply.read()
            return reply.status, json.loads(text) if text else None
        finally:
            connection.close()

    def state(self):
        status, state = self.call("GET", "/api/v1/state")
        assert status == 200, status
        return state

    def act(self, action, target, expected=200):
        status, reply = self.call("POST", "/api/v1/actions/" + action, target)
        assert status == expected, (action, target, status, reply)
        return reply

    def client(self, process_id):
        for client in self.state()["clients"]:
            if client["processId"] == process_id and client["connected"]:
                return client
        return None

    def timeline(self):
        status, reply = self.call("GET", "/api/v1/timeline")
        assert status == 200, status
        return reply["events"]

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=TIMEOUT)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.process.stdout.close()
        self.process.stderr.close()


class App:
    """One application process: commands in, the lines it writes out."""

    def __init__(self, emulator, program, *args, prefix=(), env=None):
        env = dict(os.environ, NXTESTKIT_EMULATOR=emulator.address, **(env or {}))
        self.process = start_process([*prefix, program, *args], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, text=True, env=env)
        self.lines = queue.Queue()
        self.seen = []
        self.backlog = []
        threading.Thread(target=self._read, daemon=True).start()
        try:
            ready = self.expect(lambda words: words[0] in ("ready", "result"), timeout=60)
            assert ready[0] == "ready", ready
        except BaseException:
            self.stop()
            raise
        self.process_id, self.session_id = int(ready[1]), int(ready[2])

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(line.rstrip("\r\n"))

    def send(self, command):
        self.process.stdin.write(command + "\n")
        self.process.stdin.flush()

    def _next(self, timeout):
        line = self.lines.get(timeout=timeout)
        words = line.split("\t") if line.startswith("notify\t") else line.split(" ")
        self.seen.append(words)
        return words

    def expect(self, accept, timeout=TIMEOUT):
        """The first line, seen before or arriving within the time, that accept takes; lines
        it does not take are kept for later."""
        for index, words in enumerate(self.backlog):
            if accept(words):
                return self.backlog.pop(index)
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError("expected line not seen; seen: %r" % self.seen)
            try:
                words = self._next(left)
            except queue.Empty:
                continue
            if accept(words):
                return words
            self.backlog.append(words)

    def call(self, command):
        """The result code of one command."""
        self.send(command)
        name = command.split(" ")[0]
        return int(self.expect(lambda words: words[0] == "result" and words[1] == name)[2])

    def notification(self, timeout=TIMEOUT):
        """(type, data, data2) of the next notification."""
        words = self.expect(lambda words: words[0] == "notify", timeout)
        return int(words[1]), words[2], words[3]

    def quiet_for(self, seconds):
        """The notifications that arrive within the time (none, for a test that expects none)."""
        got = [int(words[1]) for words in self.backlog if words[0] == "notify"]
        self.backlog = [words for words in self.backlog if words[0] != "notify"]
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            try:
                words = self._next(max(0.01, deadline - time.monotonic()))
            except queue.Empty:
                continue
            if words[0] == "notify":
                got.append(int(words[1]))
            else:
                self.backlog.append(words)
        return got

    def stop(self):
        if self.process.poll() is None:
            try:
                self.send("quit")
                self.process.wait(timeout=30)
            except (BrokenPipeError, subprocess.TimeoutExpired):
                self.process.kill()
                self.process.wait()
        for stream in (self.process.stdin, self.process.stdout):
            try:
                stream.close()
            except OSError:
                pass


class EmulatorCase(unittest.TestCase):
    """A test with an emulator of its own; the applications it starts are
    stopped after it, then the emulator."""

    emulator_program = None  # set by the test module

    def setUp(self):
        self.emulator = Emulator(self.emulator_program)
        self.addCleanup(self.emulator.stop)

    def start_app(self, program, *args, **options):
        app = App(self.emulator, program, *args, **options)
        self.addCleanup(app.stop)
        return app
