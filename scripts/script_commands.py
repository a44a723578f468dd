#!/usr/bin/env python3
"""The external commands that shell scripts run, one "script command" a line.

    script_commands.py SCRIPT...

A command is a word in command position (the start of a line or a pipeline,
after ;, &&, ||, (, $( or <(, after an assignment or a prefix such as exec,
env or timeout) that is not a shell keyword, a builtin, a function of the
script or a path. Commands that the script itself asks for with `command -v`
are optional and left out, and so are the commands inside an
`if command -v NAME` block: the script runs them only where they are.
Commands named by a variable are not seen, nor those of an array unless the
array itself is run ("${name[@]}").
Single-quoted programs (awk, sed) and bash -c strings are not followed.
"""
import os
import re
import shlex
import sys

KEYWORDS = set("if then else elif fi for while until do done case esac in function select time ! { } [[ ]]".split())
BUILTINS = set("""
    . : [ alias bg bind break builtin caller cd command compgen complete continue declare dirs disown
    echo enable eval exec exit export false fc fg getopts hash help history jobs kill let local logout
    mapfile popd printf pushd pwd read readarray readonly return set shift shopt source suspend test
    times trap true type typeset ulimit umask unalias unset wait
""".split())
# Commands that run the command after their own options.
PREFIXES = {"exec", "env", "timeout", "nice", "taskset", "xargs", "command"}
PUNCTUATION = set(";&|()<>\n")
# Functions of scripts/steps.sh that run their arguments after so many words.
RUNNERS = {"step": 1}
SEPARATORS = {"{", "}"}
ASSIGNMENT = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*(\[[^]]*\])?\+?=")
FUNCTION = re.compile(r"^\s*(?:function\s+)?([A-Za-z_][A-Za-z0-9_-]*)\s*\(\)", re.M)
# A file of the script's folder that it sources, whose functions it calls.
SOURCED = re.compile(r'^\s*(?:source|\.)\s+"?(?:\$\(dirname "\$0"\)/|scripts/)([\w.-]+)"?', re.M)
OPTIONAL = re.compile(r"command -v ([A-Za-z0-9_.+-]+)")


def substitutions(text):
    """Yields the bodies of $( ... ) and <( ... ) in text, nested ones too, and
    the text with each replaced by a plain word."""
    out, bodies, i = [], [], 0
    while i < len(text):
        if text.startswith("$((", i) or text.startswith("((", i):
            j = text.find("))", i)  # arithmetic, with no commands inside
            out.append("ARITHMETIC")
            i = j + 2
        elif text[i] in "$<" and text.startswith("(", i + 1):
            depth, j, quote = 1, i + 2, None
            while j < len(text) and depth:
                c = text[j]
                if quote:
                    quote = None if c == quote else quote
                elif c in "'\"":
                    quote = c
                elif c == "(":
                    depth += 1
                elif c == ")":
                    depth -= 1
                j += 1
            body = text[i + 2:j - 1]
            inner, nested = substitutions(body)
            bodies.append(inner)
            bodies.extend(nested)
            out.append("SUBSTITUTION")
            i = j
        else:
            out.append(text[i])
            i += 1
    return "".join(out), bodies


def skip_prefix_options(tokens, i, prefix):
    """The index of the command that a prefix command runs."""
    while i < len(tokens) and tokens[i] not in SEPARATORS and not is_punctuation(tokens[i]):
        word = tokens[i]
        if prefix == "command" and word == "-v":
            # A lookup, not a run: on to the next separator.
            while i < len(tokens) and not is_punctuation(tokens[i]):
                i += 1
            return i
        if word.startswith("-"):
            # Options with a value of their own word.
            if prefix == "env" and word == "-u" or prefix == "timeout" and word in ("-k", "-s"):
                i += 1
            i += 1
        elif prefix == "env" and ASSIGNMENT.match(word):
            i += 1
        elif prefix == "timeout" and re.match(r"^[0-9.]+[smhd]?$", word):
            i += 1
        elif prefix == "taskset" and re.match(r"^[0-9,-]+$", word):
            i += 1
        else:
            break
    return i


def without_comments(text):
    """text without its comments: from a # that begins a word, outside quotes."""
    out, quote, i = [], None, 0
    while i < len(text):
        c = text[i]
        if quote:
            if c == "\\" and quote == '"':
                out.append(text[i:i + 2])
                i += 2
                continue
            quote = None if c == quote else quote
        elif c == "\\":
            out.append(text[i:i + 2])
            i += 2
            continue
        elif c in "'\"":
            quote = c
        elif c == "#" and (i == 0 or text[i - 1] in " \t\n;(|&"):
            while i < len(text) and text[i] != "\n":
                i += 1
            continue
        out.append(c)
        i += 1
    return "".join(out)


def is_punctuation(word):
    return bool(word) and set(word) <= PUNCTUATION


def skip_to(tokens, i, end):
    """The index after the next token end, from i."""
    while i < len(tokens) and tokens[i] != end:
        i += 1
    return i + 1


class Reader:
    """Walks a script's tokens, keeping whether the next word is in command
    position."""

    def __init__(self, text, functions):
        lexer = shlex.shlex(text, posix=True, punctuation_chars="".join(PUNCTUATION))
        lexer.whitespace = " \t\r"
        lexer.commenters = ""
        lexer.wordchars += "$[]{}@%:,=+-/.*?~^!#"
        self.tokens = list(lexer)
        self.functions = functions
        self.found, self.arrays = [], {}
        self.guards = []  # the open ifs, True where one asks `command -v`
        self.at_start = True

    def commands(self):
        i = 0
        while i < len(self.tokens):
            i = self.step(i)
        return self.found

    def step(self, i):
        """Reads the construct at i; returns the index after it."""
        word, tokens = self.tokens[i], self.tokens
        if word == "case":
            return self.case_patterns(skip_to(tokens, i, "in"))
        if word.strip("\n") == ";;":
            return self.case_patterns(i + 1)
        if is_punctuation(word):
            if set(word) <= set("<>&") and set(word) & set("<>"):
                return i + 2  # a redirection and its target
            self.at_start = True  # separators, merged as the lexer reads them
            return i + 1
        if word in SEPARATORS:
            self.at_start = True
            return i + 1
        if ASSIGNMENT.match(word) and word.endswith("=") and tokens[i + 1:i + 2] and tokens[i + 1].strip("\n") == "(":
            return self.array(word, i + 2)
        if not self.at_start:
            return i + 1
        return self.command_position(word, i)

    def case_patterns(self, i):
        """Skips a case's pattern, up to its ')' (or the esac)."""
        while i < len(self.tokens) and self.tokens[i] != "esac" and ")" not in self.tokens[i]:
            i += 1
        self.at_start = True
        return i + 1

    def array(self, assignment, i):
        """An array's words: a command only where the array is run."""
        name = assignment.rstrip("+=").split("[")[0]
        if i < len(self.tokens) and not is_punctuation(self.tokens[i]):
            self.arrays.setdefault(name, self.tokens[i])
        while i < len(self.tokens) and ")" not in self.tokens[i]:
            i += 1
        return i + 1

    def command_position(self, word, i):
        tokens = self.tokens
        if word == "[[":
            return skip_to(tokens, i, "]]")  # a test's operands
        if word in ("for", "select"):
            return skip_to(tokens, i, "do")  # a loop's variable and words, or its arithmetic
        if word == "if":
            self.guards.append(tokens[i + 1:i + 3] == ["command", "-v"])
        elif word == "fi" and self.guards:
            self.guards.pop()
        if word in KEYWORDS or ASSIGNMENT.match(word):
            return i + 1
        run_array = re.match(r"^\$\{([A-Za-z_][A-Za-z0-9_]*)\[@\]\}$", word)
        if run_array and run_array.group(1) in self.arrays:
            word = self.arrays[run_array.group(1)]
        if word in RUNNERS and word in self.functions:
            return i + 1 + RUNNERS[word]
        if word in PREFIXES:
            return skip_prefix_options(tokens, i + 1, word)
        self.at_start = False
        if self.is_command(word) and not any(self.guards):
            self.found.append(word)
        return i + 1

    def is_command(self, word):
        if word in BUILTINS or word in self.functions or "/" in word or word.startswith("$"):
            return False
        return word not in ("SUBSTITUTION", "ARITHMETIC") and not word.isdigit() and not word.startswith("-") \
            and bool(re.match(r"^[A-Za-z0-9_.+-]+$", word))


def script_commands(path):
    with open(path, encoding="utf-8") as file:
        text = file.read()
    text = without_comments(text).replace("\\\n", " ")
    functions = set(FUNCTION.findall(text))
    for sourced in SOURCED.findall(text):
        with open(os.path.join(os.path.dirname(path), sourced), encoding="utf-8") as file:
            functions |= set(FUNCTION.findall(file.read()))
    optional = set(OPTIONAL.findall(text))
    main, bodies = substitutions(text)
    found = []
    for part in [main] + bodies:
        found.extend(Reader(part, functions).commands())
    return sorted(set(found) - optional)


def main(paths):
    for path in paths:
        for command in script_commands(path):
            print(path, command)


if __name__ == "__main__":
    main(sys.argv[1:])
