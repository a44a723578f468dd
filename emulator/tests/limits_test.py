"""What keeps the emulator whole against any client: one limit for every body
however it is framed, bounded texts and timeline, access codes masked on
every surface, one emulator per port, and exactly one Host header.

usage: limits_test.py EMULATOR APP"""

import http.client
import json
import os
import socket
import subprocess
import sys
import tempfile
import unittest

from harness import TIMEOUT, EmulatorCase, main, start_process, wait_until

EMULATOR, APP = sys.argv[1], sys.argv[2]
LIMIT = 64 * 1024
SECRET = "TLSECRET12345678"


def padded(service, size):
    """The service members as JSON of exactly size bytes, padded with spaces."""
    text = json.dumps(service)
    assert len(text) <= size
    return text + " " * (size - len(text))


class Limits(EmulatorCase):
    emulator_program = EMULATOR

    def post(self, path, data, chunked=False, headers=None):
        """(status, JSON reply) of a POST whose body has a Content-Length or comes in chunks."""
        connection = http.client.HTTPConnection("127.0.0.1", self.emulator.port, timeout=TIMEOUT)
        try:
            body = data.encode()
            if chunked:
                pieces = [body[at:at + 16384] for at in range(0, len(body), 16384)]
                connection.request("POST", path, body=iter(pieces), encode_chunked=True,
                                   headers=dict({"Content-Type": "application/json"}, **(headers or {})))
            else:
                connection.request("POST", path, body=body, headers={"Content-Type": "application/json"})
            reply = connection.getresponse()
            text = reply.read()
            return reply.status, json.loads(text) if text else None
        except (BrokenPipeError, ConnectionResetError):
            # The emulator may answer and close before the whole body is sent.
            reply = connection.getresponse()
            return reply.status, json.loads(reply.read())
        finally:
            connection.close()

    def test_one_body_limit_however_the_body_is_framed(self):
        cases = [(chunked, size, status) for chunked in (False, True)
                 for size, status in ((LIMIT - 1, 200), (LIMIT + 1, 413), (1024 * 1024, 413))]
        for chunked, size, status in cases:
            with self.subTest(chunked=chunked, size=size):
                user = "user-%s-%d" % ("chunked" if chunked else "length", size)
                got, reply = self.post("/api/v1/service", padded({"userId": user}, size), chunked)
                self.assertEqual(status, got, reply)
                if status != 200:
                    self.assertTrue(reply["error"])
                stored = self.emulator.state()["service"]["userId"] == user
                self.assertEqual(status == 200, stored)
                self.assertEqual(status == 200, user in json.dumps(self.emulator.timeline()))
        # A route of the kit's side, and a path of none, hold the same limit.
        for path in ("/kit/v1/clients", "/no/such/route"):
            with self.subTest(path=path):
                got, reply = self.post(path, padded({"processId": 1, "sessionId": 1}, 1024 * 1024), True)
                self.assertEqual(413, got, reply)
        self.assertEqual([], self.emulator.state()["clients"])

    def test_stored_texts_and_the_timeline_are_bounded(self):
        before = self.emulator.state()["service"]
        for members in ({"userId": "u" * 5000}, {"supportedCountries": ["CN"] * 5000},
                        {"passwordCheckMessage": json.dumps({"pad": "p" * 5000})}):
            with self.subTest(member=list(members)[0]):
                got, reply = self.post("/api/v1/service", json.dumps(members))
                self.assertEqual(400, got)
                self.assertIn(list(members)[0], reply["error"])
        self.assertEqual(before, self.emulator.state()["service"])

        # Each logOut by session adds two events: the user's and its broadcast.
        for _ in range(1100):
            self.emulator.act("logOut", {"sessionId": 7})
        status, reply = self.emulator.call("GET", "/api/v1/timeline")
        self.assertEqual(200, status)
        events = reply["events"]
        self.assertEqual(2000, len(events))
        self.assertEqual(2200 - 2000, reply["dropped"])
        self.assertEqual(events[-1]["seq"] - 1999, events[0]["seq"])
        # A detail shows the start of a long body, and says how long it was.
        self.post("/api/v1/service", padded({"userId": "padded"}, LIMIT - 1))
        detail = self.emulator.timeline()[-1]["detail"]
        self.assertLessEqual(len(detail), 1100)
        self.assertIn("padded", detail)

    def test_the_access_code_is_masked_on_every_surface(self):
        self.assertEqual(200, self.post("/api/v1/service", json.dumps({"accessCode": SECRET}))[0])
        self.assertEqual(400, self.post("/api/v1/service", json.dumps({"accessCode": 87654321}))[0])
        with tempfile.TemporaryDirectory() as folder:
            trace = os.path.join(folder, "kit.log")
            app = self.start_app(APP, env={"NXTESTKIT_LOG": trace})
            self.emulator.call("POST", "/api/v1/service", {"signedIn": False})
            self.assertEqual(6, app.call("signIn 10086"))
            wait_until(lambda: (self.emulator.client(app.process_id) or {}).get("pendingSignIn"),
                       what="the pending sign-in")
            self.emulator.act("logIn", {"processId": app.process_id})
            kind, code, _ = app.notification()
            self.assertEqual(1, kind)
            self.assertTrue(code.startswith(SECRET), code)
            told = wait_until(lambda: [e for e in self.emulator.timeline() if e["kind"] == "told"],
                              what="the notification on the timeline")
            app.stop()
            with open(trace, encoding="utf-8", errors="replace") as file:
                surfaces = {"kit trace": file.read()}
        surfaces["state"] = json.dumps(self.emulator.state())
        surfaces["timeline"] = json.dumps(self.emulator.timeline())
        surfaces["event stream"] = self.event_stream_until(told[-1]["seq"])
        self.assertIn("TLSE****", surfaces["state"])
        for name, text in surfaces.items():
            with self.subTest(surface=name):
                self.assertTrue(text)
                for shown in (SECRET, SECRET[:8], "87654321"):
                    self.assertNotIn(shown, text)

    def event_stream_until(self, seq):
        """The event stream's text from the start up to the event numbered seq."""
        connection = http.client.HTTPConnection("127.0.0.1", self.emulator.port, timeout=TIMEOUT)
        try:
            connection.request("GET", "/api/v1/events")
            stream = connection.getresponse()
            lines = []
            while "id: %d\n" % seq not in lines:
                lines.append(stream.readline().decode())
            lines.append(stream.readline().decode())
            return "".join(lines)
        finally:
            connection.close()

    def open_stream(self):
        """(connection, its reply) of a request for the event stream."""
        connection = http.client.HTTPConnection("127.0.0.1", self.emulator.port, timeout=TIMEOUT)
        self.addCleanup(connection.close)
        connection.request("GET", "/api/v1/events")
        return connection, connection.getresponse()

    def test_sixteen_event_streams_at_once_and_a_seventeenth_when_one_closes(self):
        streams = [self.open_stream() for _ in range(16)]
        for _, stream in streams:
            self.assertEqual(200, stream.status)
            self.assertEqual("event: state\n", stream.readline().decode())
        _, refused = self.open_stream()
        self.assertEqual(503, refused.status)
        self.assertEqual("close", refused.getheader("Connection"))
        self.assertEqual("too many pages are open", json.loads(refused.read())["error"])
        # A stream that its page closed gives its place back once the emulator sees it gone,
        # at the latest when it next writes to it: a change of state makes it write.
        for closing in streams[0]:
            closing.close()

        def seventeenth():
            self.emulator.call("POST", "/api/v1/service", {"userId": "nudge"})
            connection, stream = self.open_stream()
            if stream.status == 200:
                return True
            stream.close()
            connection.close()
            return False

        wait_until(seventeenth, what="a place for another stream")

    def test_a_second_emulator_on_a_port_in_use_does_not_start(self):
        second = start_process([EMULATOR, "--port", str(self.emulator.port)], stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, text=True)
        try:
            out, err = second.communicate(timeout=TIMEOUT)
        finally:
            if second.poll() is None:
                second.kill()
                second.wait()
        self.assertNotEqual(0, second.returncode)
        self.assertEqual("", out)
        lines = err.splitlines()
        self.assertEqual(1, len(lines), err)
        self.assertIn("127.0.0.1:%d" % self.emulator.port, lines[0])
        # Every request still reaches the one state.
        self.emulator.call("POST", "/api/v1/service", {"userId": "only-one"})
        for _ in range(12):
            self.assertEqual("only-one", self.emulator.state()["service"]["userId"])

    def test_exactly_one_host_header_the_emulators_own(self):
        own, foreign = self.emulator.address, "rebound.example:%d" % self.emulator.port
        cases = [([own], 200), (["localhost:%d" % self.emulator.port], 200), ([own, foreign], 421),
                 ([foreign, own], 421), ([own, own], 421), ([], 421)]
        for hosts, status in cases:
            with self.subTest(hosts=hosts):
                with socket.create_connection(("127.0.0.1", self.emulator.port), timeout=TIMEOUT) as raw:
                    request = "GET /api/v1/state HTTP/1.1\r\n" + "".join("Host: %s\r\n" % h for h in hosts)
                    raw.sendall((request + "Connection: close\r\n\r\n").encode())
                    reply = b""
                    while chunk := raw.recv(65536):
                        reply += chunk
                self.assertTrue(reply.startswith(b"HTTP/1.1 %d " % status), reply[:80])


if __name__ == "__main__":
    main()
