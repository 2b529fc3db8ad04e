"""The simulator as an outside program: one process, JSON requests in, answers out, each answer awaited
for a bounded time of real time so a silent simulator fails the test instead of hanging it. Shared by the
scenario tests; standard library only."""
import argparse
import json
import os
import pathlib
import select
import subprocess
import sys
import tempfile
import unittest


class SimProcess:
    """One simulator started with argv; ask() sends a request and returns its answer."""

    def __init__(self, argv, answer_timeout):
        self.answer_timeout = answer_timeout
        self.tmp = tempfile.TemporaryDirectory()
        self.stderr_path = pathlib.Path(self.tmp.name) / "stderr.txt"
        self.stderr_file = open(self.stderr_path, "wb")
        self.proc = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=self.stderr_file)
        self.buffer = b""
        self.next_id = 1

    def send(self, text):
        self.proc.stdin.write(text.encode() if isinstance(text, str) else text)
        self.proc.stdin.flush()

    def read_line(self):
        fd = self.proc.stdout.fileno()
        while b"\n" not in self.buffer:
            ready, _, _ = select.select([fd], [], [], self.answer_timeout)
            if not ready:
                raise AssertionError("no answer within %d s" % self.answer_timeout)
            chunk = os.read(fd, 65536)
            if not chunk:
                raise AssertionError("the simulator closed its output; stderr:\n" + self.stderr())
            self.buffer += chunk
        line, self.buffer = self.buffer.split(b"\n", 1)
        return json.loads(line)

    def ask(self, cmd, **args):
        request = {"id": self.next_id, "cmd": cmd, **args}
        self.next_id += 1
        self.send(json.dumps(request) + "\n")
        answer = self.read_line()
        assert answer.get("id") == request["id"], (request, answer)
        return answer

    def hello(self):
        """The simulator's standard input needs no token; the client's port does (PortClient)."""
        return self.ok("hello")

    def ok(self, cmd, **args):
        answer = self.ask(cmd, **args)
        if answer.get("ok") is not True:
            raise AssertionError("%s %s failed: %s" % (cmd, args, answer))
        return answer

    def get(self, target, component, field):
        return self.ok("get", target=target, component=component, field=field)["value"]

    def stderr(self, tail=None):
        if not self.stderr_file.closed:
            self.stderr_file.flush()
        text = self.stderr_path.read_text(errors="replace")
        return text[-tail:] if tail else text

    def close(self, quit_first=True):
        """Asks it to quit (or kills it at once), waits, and lets go of everything."""
        if self.proc.poll() is None:
            try:
                if not quit_first:
                    raise OSError("kill at once")
                self.ask("quit")
                self.proc.wait(timeout=self.answer_timeout)
            except (AssertionError, OSError, subprocess.TimeoutExpired):
                self.proc.kill()
                self.proc.wait()
        for stream in (self.proc.stdin, self.proc.stdout, self.stderr_file):
            if not stream.closed:
                stream.close()
        self.tmp.cleanup()


def free_port():
    """A loopback port nobody listens on right now (the kernel's pick), for a program told to bind it."""
    import socket
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class PortClient:
    """A driver client on the desktop client's loopback port. The run's token goes in the first hello
    (hello() sends it); ask/ok/get behave as SimProcess's."""

    def __init__(self, port, token, answer_timeout):
        import socket
        import time
        self.answer_timeout = answer_timeout
        self.token = token
        deadline = time.monotonic() + answer_timeout
        while True:
            try:
                self.sock = socket.create_connection(("127.0.0.1", port), timeout=answer_timeout)
                break
            except OSError:
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.1)
        self.buffer = b""
        self.next_id = 1

    def send(self, text):
        self.sock.sendall(text.encode() if isinstance(text, str) else text)

    def read_line(self):
        """The next answer, or None once the other side closed the connection."""
        while b"\n" not in self.buffer:
            chunk = self.sock.recv(65536)
            if not chunk:
                return None
            self.buffer += chunk
        line, self.buffer = self.buffer.split(b"\n", 1)
        return json.loads(line)

    def ask(self, cmd, **args):
        request = {"id": self.next_id, "cmd": cmd, **args}
        self.next_id += 1
        self.send(json.dumps(request) + "\n")
        answer = self.read_line()
        assert answer is not None and answer.get("id") == request["id"], (request, answer)
        return answer

    def ok(self, cmd, **args):
        answer = self.ask(cmd, **args)
        if answer.get("ok") is not True:
            raise AssertionError("%s %s failed: %s" % (cmd, args, answer))
        return answer

    def hello(self):
        return self.ok("hello", token=self.token)

    def get(self, target, component, field):
        return self.ok("get", target=target, component=component, field=field)["value"]

    def close(self):
        self.sock.close()


def run_tests(namespace):
    """A scenario file's entry point: --sim goes into the file's SIM, the other arguments to unittest."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--sim", required=True, help="path of the strikepoint-sim executable")
    args, rest = parser.parse_known_args()
    namespace["SIM"] = os.path.abspath(args.sim)
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)
