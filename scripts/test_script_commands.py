#!/usr/bin/env python3
"""Cases of script_commands.py: which words of a script are the commands it
runs. Run by check-script-packages.sh before it trusts the list."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import script_commands  # noqa: E402

CASES = [
    # (what, script, the commands)
    ("a pipeline and a list", "grep x f | sed s/a/b/ && tr a b || cut -c1", ["cut", "grep", "sed", "tr"]),
    ("a substitution, quoted and nested", 'x="$(git log -1 "$(basename "$p")")"', ["basename", "git"]),
    ("assignments before a command", "A=1 B=2 mkdir -p d", ["mkdir"]),
    ("prefixes and their options", "exec env -u X A=1 timeout --kill-after=10 300 nunit-console a.dll", ["nunit-console"]),
    ("builtins, keywords and paths", 'if [ -f x ]; then echo y; "$tool" z; scripts/a.sh; fi', []),
    ("a function of the script", "f() { rm -f x; }\nf a b", ["rm"]),
    ("a case's patterns", "case $a in\n    linux) uname ;;\n    *) hostname ;;\nesac", ["hostname", "uname"]),
    ("a loop's words and an arithmetic loop", "for w in cat dog; do wc x; done\nfor ((i = 0; i < 3; i++)); do seq 1; done",
     ["seq", "wc"]),
    ("a test's operands", '[[ $a == sort ]] && uniq f', ["uniq"]),
    ("an array run as a command", 'cc=(mcs -debug)\nlist=(default mingw)\n"${cc[@]}" a.cs', ["mcs"]),
    ("comments and quoted #", "# rm everything\nsed 's/ *#.*//' f  # trailing comment\necho ${#a[@]}", ["sed"]),
    ("a redirection's target", "cat f 9>lock >out 2>&1", ["cat"]),
    ("optional: asked for with command -v", "command -v valgrind >/dev/null && valgrind x\n"
     "if command -v xz >/dev/null; then\n    xz f\n    gzip g\nfi\nbzip2 h", ["bzip2"]),
    ("a step of steps.sh runs its command", 'step() { "$@"; }\nstep "build: x" cmake --build b', ["cmake"]),
]


class ScriptCommandsTest(unittest.TestCase):
    def test_cases(self):
        for what, script, expected in CASES:
            with self.subTest(what), tempfile.NamedTemporaryFile("w", suffix=".sh") as file:
                file.write(script + "\n")
                file.flush()
                self.assertEqual(script_commands.script_commands(file.name), expected)


if __name__ == "__main__":
    unittest.main()
