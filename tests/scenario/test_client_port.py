#!/usr/bin/env python3
"""The desktop client's driver port as other programs on the machine see it: only a client with the
run's token is served, other protocols are cut off, screenshots stay in their folder, and a client that
hangs up stops its own long request. Runs the client on SDL's offscreen video driver.

    python3 tests/scenario/test_client_port.py --client build/release/apps/game/strikepoint [unittest args]
"""
import argparse
import os
import pathlib
import re
import select
import socket
import subprocess
import sys
import tempfile
import unittest

from simproc import PortClient, free_port

ROOT = pathlib.Path(__file__).resolve().parents[2]
CLIENT = None  # set from --client
ANSWER_TIMEOUT = 60


class ClientPortTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.data = tempfile.TemporaryDirectory()
        cls.port = free_port()
        env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy")
        cls.stderr = open(pathlib.Path(cls.data.name) / "stderr.txt", "wb")
        cls.proc = subprocess.Popen(
            [CLIENT, "--data-dir", cls.data.name, "--fresh", "--content", str(ROOT / "tests" / "data" / "game"),
             "--scene", "Demo", "--driver-port", str(cls.port), "--quiet", "--width", "320", "--height", "180"],
            stdout=subprocess.PIPE, stderr=cls.stderr, env=env)
        # Without --driver-token the client makes one and prints it on standard output.
        ready, _, _ = select.select([cls.proc.stdout], [], [], ANSWER_TIMEOUT)
        line = cls.proc.stdout.readline().decode() if ready else ""
        match = re.match(r"strikepoint: driver token ([0-9a-f]{32})$", line.strip())
        if not match:
            cls.tearDownClass()
            raise AssertionError("no token line, got %r" % line)
        cls.token = match.group(1)

    @classmethod
    def tearDownClass(cls):
        if cls.proc.poll() is None:
            cls.proc.kill()
        cls.proc.wait()
        cls.proc.stdout.close()
        cls.stderr.close()
        cls.data.cleanup()

    def connect(self, token=None):
        client = PortClient(self.port, token or self.token, ANSWER_TIMEOUT)
        self.addCleanup(client.close)
        return client

    def assert_cut_off(self, client, error):
        answer = client.read_line()
        self.assertIsNotNone(answer)
        self.assertIs(answer["ok"], False)
        self.assertIn(error, answer["error"])
        self.assertIsNone(client.read_line(), "the connection is closed")

    def test_other_protocols_and_wrong_tokens_are_cut_off_before_anything_runs(self):
        attack = '{"cmd": "prefs", "op": "set", "key": "Planted", "type": "int", "value": 7}\n'
        cases = [
            ("POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/plain\r\n\r\n" + attack, "not a driver request"),
            (attack, "send hello with the driver token first"),
            ('{"id": 1, "cmd": "hello"}\n' + attack, "token"),
            ('{"id": 1, "cmd": "hello", "token": "0000"}\n' + attack, "token"),
        ]
        for sent, error in cases:
            with self.subTest(sent=sent[:30]):
                client = self.connect()
                client.send(sent)
                self.assert_cut_off(client, error)
        client = self.connect()
        hello = client.hello()
        self.assertEqual(hello["app"], "strikepoint")
        self.assertIs(client.ok("prefs", op="has", key="Planted")["has"], False, "no request of theirs ran")

    def test_screenshots_are_written_only_inside_their_folder(self):
        client = self.connect()
        client.hello()
        outside = pathlib.Path(self.data.name) / "outside.png"
        for name in ["../outside.png", str(outside), "/dev/full"]:
            answer = client.ask("screenshot", file=name)
            self.assertIs(answer["ok"], False, name)
        self.assertFalse(outside.exists())
        client.ok("screenshot", file="run/shot.png")
        shot = pathlib.Path(self.data.name) / "screenshots" / "run" / "shot.png"
        self.assertEqual(shot.read_bytes()[:8], b"\x89PNG\r\n\x1a\n")

    def test_a_client_that_hangs_up_stops_its_long_step_and_the_next_is_served(self):
        client = self.connect()
        client.hello()
        client.send('{"id": 1, "cmd": "step", "frames": 1000000}\n')
        client.close()
        # A million client frames take many minutes; the next client is answered well within the timeout.
        second = self.connect()
        self.assertEqual(second.hello()["protocol"], 1)
        status = second.ok("status")
        self.assertLess(status["frame"], 1000000)


def main():
    global CLIENT
    parser = argparse.ArgumentParser()
    parser.add_argument("--client", required=True, help="path of the strikepoint executable")
    args, rest = parser.parse_known_args()
    CLIENT = os.path.abspath(args.client)
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
