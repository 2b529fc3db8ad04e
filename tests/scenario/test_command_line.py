"""Both apps' command lines as a player or a developer meets them: --help describes every option, wrong
lines are refused with the reason and a non-zero status, a level outside the campaign names the valid
range, and --quiet still shows fatal errors. Nothing here needs a display: every case ends before a
window would open."""
import argparse
import re
import subprocess
import sys
import unittest

ARGS = None


def run(program, args, timeout=60):
    p = subprocess.run([program] + args, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                       timeout=timeout)
    return p.returncode, p.stdout, p.stderr


class CommandLineTest(unittest.TestCase):
    def test_help_describes_every_option(self):
        for program in (ARGS.sim, ARGS.client):
            code, out, _ = run(program, ["--help"])
            self.assertEqual(code, 0, program)
            options = set(re.findall(r"--[a-z][a-z-]+", out))
            source = open(ARGS.sources[program]).read()
            # Every option the parser accepts is in the help, with a line of its own explaining it.
            accepted = set(re.findall(r'"(--[a-z][a-z-]+)"', source))
            self.assertTrue(accepted, program)
            self.assertEqual(accepted - options, set(), program + ": options missing from --help")
            for option in accepted:
                lines = [l for l in out.splitlines() if l.strip().startswith(option) or (", " + option) in l]
                self.assertTrue(lines, program + ": no line describes " + option)

    def test_wrong_lines_are_refused_with_the_reason(self):
        cases = [
            (ARGS.sim, ["--bogus"], "unknown option --bogus"),
            (ARGS.sim, ["--seed"], "--seed needs a value"),
            (ARGS.sim, ["--dt", "0"], "--dt"),
            (ARGS.sim, ["--levels", "5-2", "--autoplay"], "--levels"),
            (ARGS.sim, ["--content", "/nonexistent/content", "--autoplay"], "no game content in /nonexistent/content"),
            (ARGS.sim, ["--autoplay", "--level", "99", "--fresh"], "the campaign has levels 1 to"),
            (ARGS.sim, ["--autoplay", "--levels", "2-99", "--fresh"], "the campaign has levels 1 to"),
            (ARGS.client, ["--bogus"], "unknown option"),
            (ARGS.client, ["--screenshot", "a.png"], "--frames"),
            (ARGS.client, ["--content", "/nonexistent/content"], "no game content in /nonexistent/content"),
            (ARGS.client, ["--scene", "Gameplay", "--level", "99", "--fresh"], "the campaign has levels 1 to"),
        ]
        for program, args, says in cases:
            with self.subTest(program=program.split("/")[-1], args=args):
                code, out, err = run(program, args)
                self.assertNotEqual(code, 0)
                self.assertIn(says, err)
                self.assertEqual(out.strip(), "", "refusals go to standard error")

    def test_quiet_still_shows_fatal_errors(self):
        code, _, err = run(ARGS.sim, ["--quiet", "--fresh", "--scene", "NoSuchScene"], timeout=120)
        self.assertNotEqual(code, 0)
        self.assertIn("NoSuchScene", err)
        self.assertNotIn("strikepoint-sim: content ", err, "information lines stay off the terminal")


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--sim", required=True)
    parser.add_argument("--client", required=True)
    parser.add_argument("--source-root", required=True)
    ARGS, rest = parser.parse_known_args()
    ARGS.sources = {ARGS.sim: ARGS.source_root + "/apps/sim/options.cpp",
                    ARGS.client: ARGS.source_root + "/apps/game/options.cpp"}
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
