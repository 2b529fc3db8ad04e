#!/usr/bin/env python3
"""content-check over the fixture folders: every broken file reports exactly its own file:line errors,
and a clean folder passes with a one-line summary."""
import os
import subprocess
import sys
import unittest

CHECK = sys.argv[1] if len(sys.argv) > 1 else "content-check"
DATA = sys.argv[2] if len(sys.argv) > 2 else "tests/data/content-check"

# (file under broken/, line, words the message must hold). Every error line of the run must be listed.
BROKEN = [
    ("animators/door.json", 1, 'parameter "Open"'),
    ("audio/clips.json", 3, '"wave" must be'),
    ("sprites/hud.json", 3, "bad colour"),
    ("sprites/hud.json", 5, "unknown shape key 'fill'"),
    ("sprites/more.json", 2, "sprite 'good' is already defined at"),
    ("fonts/fake.ttf", 0, "not a TrueType or OpenType font"),
    ("build.json", 2, "scene 'Boot' is listed twice"),
    ("scenes/bad_json.json", 3, "trailing comma"),
    ("scenes/bad_value.json", 4, "Text.fontSize"),
    ("scenes/missing_asset.json", 3, "missing asset 'audio:nope'"),
    ("scenes/missing_asset.json", 5, "missing asset 'sprite:nope'"),
    ("scenes/missing_template.json", 3, "unknown template 'props/ghost'"),
    ("scenes/unknown_field.json", 5, "unknown field 'fontSizee' on Text"),
    ("scenes/unknown_type.json", 4, "unknown component type 'Nope'"),
    ("scenes/unresolved_ref.json", 4, "unresolved ref 'Nowhere'"),
    ("templates/props/crate.json", 2, "unknown field 'colour' on Text"),
    ("levels/level01.json", 3, "missing asset 'font:nope'"),
]


def run(folder):
    root = os.path.join(DATA, folder)
    p = subprocess.run([CHECK, root], capture_output=True, text=True, timeout=120)
    return root, p.returncode, p.stdout.splitlines()


class ContentCheck(unittest.TestCase):
    def test_each_broken_file_reports_its_own_file_and_line(self):
        root, code, lines = run("broken")
        self.assertEqual(code, 1, "\n".join(lines))
        errors = [l for l in lines if not l.startswith("content-check:") and ": warning: " not in l]
        for rel, line, words in BROKEN:
            prefix = "%s:%d: " % (os.path.join(root, rel), line)
            hits = [e for e in errors if e.startswith(prefix) and words in e]
            self.assertEqual(len(hits), 1, "expected one '%s...%s' in:\n%s" % (prefix, words, "\n".join(errors)))
            errors.remove(hits[0])
        self.assertEqual(errors, [], "errors nobody expected")
        self.assertIn("10 files checked, %d errors" % len(BROKEN), lines[-1])

    def test_clean_folder_passes_with_a_summary(self):
        root, code, lines = run("clean")
        self.assertEqual(code, 0, "\n".join(lines))
        self.assertEqual(lines, ["content-check: %s: 2 files checked, 0 errors, 0 warnings" % root])

    def test_missing_folder_is_an_error_not_a_crash(self):
        root, code, lines = run("no-such-folder")
        self.assertEqual(code, 1)
        self.assertTrue(lines[0].startswith(root + ":0: no such content folder"), lines)

    def test_listed_scene_without_a_file_warns_but_passes(self):
        import tempfile
        with tempfile.TemporaryDirectory() as d:
            with open(os.path.join(d, "build.json"), "w") as f:
                f.write('{ "scenes": ["Boot"] }\n')
            p = subprocess.run([CHECK, d], capture_output=True, text=True, timeout=120)
            self.assertEqual(p.returncode, 0, p.stdout)
            self.assertIn(d + "/build.json:1: warning: scene 'Boot' has no file", p.stdout)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]], verbosity=2)
