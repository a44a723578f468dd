"""How the emulator reads a request off the wire: one framing only, every
refusal closes its connection unread (a refused request's body, however it
looks, never runs as a request of its own), and a slow client loses its
connection at the documented deadlines without holding up anybody else.

usage: framing_test.py EMULATOR APP"""

import http.client
import json
import select
import socket
import sys
import time
import unittest

from harness import TIMEOUT, EmulatorCase, main, wait_until

EMULATOR = sys.argv[1]
DEADLINE = 5.0  # docs/emulator.md: the header, and then the body, within 5 seconds
SMUGGLED = "smuggled"


def request(method, path, host, body=b"", fields=()):
    """The bytes of one request with its Content-Length (unless fields frame it otherwise)."""
    head = "%s %s HTTP/1.1\r\nHost: %s\r\n" % (method, path, host)
    head += "".join("%s: %s\r\n" % field for field in fields)
    if not any(name.lower() in ("content-length", "transfer-encoding") for name, _ in fields):
        head += "Content-Length: %d\r\n" % len(body)
    return head.encode("latin-1") + b"\r\n" + body


def chunked(head, chunks):
    """A chunked request: head's request line and fields, then each (size line, data)."""
    body = b"".join(b"%s\r\n%s\r\n" % (size, data) for size, data in chunks)
    return head + b"Transfer-Encoding: chunked\r\n\r\n" + body


def exchange(port, data, timeout=DEADLINE + 3):
    """(what came back, whether the emulator closed the connection) for data sent whole."""
    with socket.create_connection(("127.0.0.1", port), timeout=timeout) as raw:
        try:
            raw.sendall(data)
        except (BrokenPipeError, ConnectionResetError):
            pass  # refused before all of it was sent: the answer is still there to read
        reply = b""
        try:
            while chunk := raw.recv(65536):
                reply += chunk
        except ConnectionResetError:
            return reply, True
        except socket.timeout:
            return reply, False
        return reply, True


def answers(reply):
    """The status of each response in reply, and the fields of the first."""
    statuses = [int(line.split()[1]) for line in reply.split(b"\r\n") if line.startswith(b"HTTP/1.")]
    head = reply.split(b"\r\n\r\n", 1)[0].split(b"\r\n")[1:]
    fields = {}
    for line in head:
        name, _, value = line.decode("latin-1").partition(":")
        fields[name.strip().lower()] = value.strip()
    return statuses, fields


class Framing(EmulatorCase):
    emulator_program = EMULATOR

    def setUp(self):
        super().setUp()
        self.own = self.emulator.address

    def inner(self):
        """A complete, valid request that would change the user id if it ran."""
        body = json.dumps({"userId": SMUGGLED}).encode()
        return request("POST", "/api/v1/service", self.own, body, [("Content-Type", "application/json")])

    def snapshot(self):
        state = self.emulator.state()
        return state["service"], state["clients"], [event["seq"] for event in self.emulator.timeline()]

    def test_each_refusal_closes_its_connection_and_its_body_never_runs(self):
        inner, own, port = self.inner(), self.own, self.emulator.port
        foreign = "rebound.example:%d" % port
        post = b"POST /api/v1/service HTTP/1.1\r\nHost: %s\r\n" % own.encode()
        cases = [
            ("foreign Origin", 403, request("POST", "/api/v1/service", own, inner,
                                            [("Origin", "http://evil.example")])),
            ("foreign Host", 421, request("POST", "/api/v1/service", foreign, inner)),
            ("PUT", 405, request("PUT", "/api/v1/service", own, inner)),
            ("PATCH", 405, request("PATCH", "/api/v1/service", own, inner)),
            ("Content-Length over the limit", 413,
             request("POST", "/api/v1/service", own, inner, [("Content-Length", "100000")])),
            ("a chunk over the limit", 413, chunked(post, [(b"20000", inner)])),
            ("GET with a body", 400, request("GET", "/api/v1/state", own, inner)),
            ("DELETE with a body", 400, request("DELETE", "/kit/v1/clients/999", own, inner)),
            ("GET with a chunked body", 400,
             chunked(b"GET /api/v1/state HTTP/1.1\r\nHost: %s\r\n" % own.encode(), [(b"0", b"")]) + inner),
            # An error reply after a body read whole closes too, so the request after it never runs.
            ("an unknown path, then a request", 404, request("POST", "/no/such/route", own, b"{}") + inner),
            ("a body that is not JSON, then a request", 400,
             request("POST", "/api/v1/actions/logIn", own, b"{not json") + inner),
            ("two Content-Lengths", 400, post + b"Content-Length: 2\r\nContent-Length: %d\r\n\r\n{}%s"
             % (2 + len(inner), inner)),
            ("the same Content-Length twice", 400, post + b"Content-Length: 2\r\nContent-Length: 2\r\n\r\n{}"
             + inner),
            ("a list of Content-Lengths", 400, post + b"Content-Length: 2, 2\r\n\r\n{}" + inner),
            ("Content-Length, then Transfer-Encoding", 400,
             chunked(post + b"Content-Length: 5\r\n", [(b"0", b"")]) + inner),
            ("Transfer-Encoding, then Content-Length", 400,
             post + b"Transfer-Encoding: chunked\r\nContent-Length: 5\r\n\r\n0\r\n\r\n" + inner),
            ("a Transfer-Encoding other than chunked", 400, post + b"Transfer-Encoding: gzip\r\n\r\n" + inner),
            ("two Transfer-Encodings", 400,
             chunked(post + b"Transfer-Encoding: identity\r\n", [(b"0", b"")]) + inner),
            ("chunk size +10", 400, chunked(post, [(b"+10", b"x" * 16), (b"0", b"")]) + inner),
            ("chunk size 0x10", 400, chunked(post, [(b"0x10", b"x" * 16), (b"0", b"")]) + inner),
            ("chunk size -1", 400, chunked(post, [(b"-1", b""), (b"0", b"")]) + inner),
            ("chunk size past 64 bits", 400, chunked(post, [(b"1" + b"0" * 16, b""), (b"0", b"")]) + inner),
            ("a NUL in the Host", 400,
             request("POST", "/api/v1/service", own + "\0evil", json.dumps({"userId": SMUGGLED}).encode())),
            ("a control byte in the Host", 400,
             request("POST", "/api/v1/service", own + "\x01", json.dumps({"userId": SMUGGLED}).encode())),
            ("a header over 16 KiB", 431,
             request("POST", "/api/v1/service", own, inner, [("Content-Length", str(len(inner))),
                                                             ("X-Pad", "p" * 17000)])),
            ("a space in the Host", 421,
             request("POST", "/api/v1/service", own + " evil", json.dumps({"userId": SMUGGLED}).encode())),
        ]
        for name, status, data in cases:
            with self.subTest(name):
                before = self.snapshot()
                reply, closed = exchange(port, data)
                statuses, fields = answers(reply)
                self.assertEqual([status], statuses, reply[:200])
                self.assertEqual("close", fields.get("connection"), reply[:200])
                self.assertTrue(json.loads(reply.split(b"\r\n\r\n", 1)[1])["error"])
                self.assertTrue(closed, "the connection was left open")
                self.assertEqual(before, self.snapshot())
        self.assertNotEqual(SMUGGLED, self.emulator.state()["service"]["userId"])

    def test_a_request_framed_once_still_runs_and_keeps_its_connection(self):
        # The checks above refuse only what they mean to: the inner request on its own
        # runs, as does a chunked one with an extension, and the connection stays open.
        connection = http.client.HTTPConnection("127.0.0.1", self.emulator.port, timeout=TIMEOUT)
        self.addCleanup(connection.close)
        for user, pieces in (("by-length", None), ("by-chunks", 3)):
            with self.subTest(user):
                body = json.dumps({"userId": user}).encode()
                if pieces:
                    body = iter([body[:pieces], body[pieces:]])
                connection.request("POST", "/api/v1/service", body=body, encode_chunked=bool(pieces),
                                   headers={"Content-Type": "application/json"})
                reply = connection.getresponse()
                self.assertEqual(200, reply.status)
                self.assertNotEqual("close", reply.getheader("Connection"))
                self.assertEqual(user, json.loads(reply.read())["service"]["userId"])
        extended = chunked(b"POST /api/v1/service HTTP/1.1\r\nHost: %s\r\nConnection: close\r\n"
                           % self.own.encode(), [(b"e;name=value", b'{"userId":"x"}'), (b"0", b"")])
        reply, closed = exchange(self.emulator.port, extended)
        self.assertEqual([200], answers(reply)[0], reply[:200])
        self.assertTrue(closed, "asked to close, it did not")
        self.assertEqual("x", self.emulator.state()["service"]["userId"])

    def test_connections_over_the_limit_are_refused(self):
        idle = [socket.create_connection(("127.0.0.1", self.emulator.port), timeout=TIMEOUT) for _ in range(256)]
        try:
            reply, closed = exchange(self.emulator.port, self.inner())
            statuses, fields = answers(reply)
            self.assertEqual([503], statuses, reply[:200])
            self.assertEqual("close", fields.get("connection"))
            self.assertTrue(closed)
        finally:
            for connection in idle:
                connection.close()
        # Their places come back as the emulator sees them closed.
        wait_until(lambda: self.emulator.call("GET", "/api/v1/state")[0] == 200, what="a place again")
        self.assertNotEqual(SMUGGLED, self.emulator.state()["service"]["userId"])

    def test_a_dripping_client_is_cut_at_the_deadline_and_holds_up_nobody(self):
        port = self.emulator.port
        head = ("GET /api/v1/state HTTP/1.1\r\nHost: %s\r\nUser-Agent: %s\r\n\r\n"
                % (self.own, "d" * 40)).encode()
        body_head = ("POST /api/v1/service HTTP/1.1\r\nHost: %s\r\nContent-Length: 60\r\n\r\n"
                     % self.own).encode()
        drippers = [Dripper(port, head) for _ in range(200)]
        drippers += [Dripper(port, body_head, whole=len(body_head)) for _ in range(20)]
        # While they drip, other clients are answered as always.
        started = time.monotonic()
        while time.monotonic() - started < 2:
            Dripper.step(drippers)
        for _ in range(12):
            self.assertEqual(200, self.emulator.call("GET", "/api/v1/state")[0])
        while any(d.cut is None for d in drippers) and time.monotonic() - started < DEADLINE + 10:
            Dripper.step(drippers)
        for kind, group in (("header", drippers[:200]), ("body", drippers[200:])):
            with self.subTest(kind):
                cuts = [d.cut for d in group]
                self.assertNotIn(None, cuts, "a dripping client was never cut")
                # Cut at the deadline: not before it, and long before the drip would have ended.
                self.assertGreaterEqual(min(cuts), DEADLINE - 0.5)
                self.assertLess(max(cuts), DEADLINE + 8)
                self.assertEqual(b"", b"".join(d.reply for d in group))
        self.assertEqual(200, self.emulator.call("GET", "/api/v1/state")[0])


class Dripper:
    """A client that sends its data a byte a second (after the first `whole` bytes at once)
    until the emulator closes the connection; `cut` is then how long it lasted."""

    def __init__(self, port, data, whole=0):
        self.socket = socket.create_connection(("127.0.0.1", port), timeout=TIMEOUT)
        self.socket.sendall(data[:whole])
        self.data, self.sent, self.reply, self.cut = data, whole, b"", None
        self.start = time.monotonic()
        self.next = self.start

    def close(self):
        self.cut = time.monotonic() - self.start
        self.socket.close()

    @staticmethod
    def step(drippers):
        """Sends each its byte when due; notices, within the wait to the next, a closed one."""
        now = time.monotonic()
        for dripper in (d for d in drippers if d.cut is None and d.next <= now):
            dripper.next += 1.0
            try:
                dripper.socket.send(dripper.data[dripper.sent:dripper.sent + 1] or b" ")
                dripper.sent += 1
            except OSError:
                dripper.close()
        waiting = [d for d in drippers if d.cut is None]
        if not waiting:
            return
        wait = max(0.0, min(d.next for d in waiting) - time.monotonic())
        readable, _, _ = select.select([d.socket for d in waiting], [], [], wait)
        for dripper in (d for d in waiting if d.socket in readable):
            try:
                data = dripper.socket.recv(65536)
            except OSError:
                data = b""
            dripper.reply += data
            if not data:
                dripper.close()


if __name__ == "__main__":
    main()
