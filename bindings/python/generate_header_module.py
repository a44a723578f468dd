#!/usr/bin/env python3
"""Writes nxaccount/_header.py from NxAccountSdk.h: the result codes and
notification types as IntEnums and the header's names and texts for them,
read from its lists (NXACCOUNT_RESULT_CODES, NXACCOUNT_NOTIFY_TYPES), and
every export's parameters, read from its NXACCOUNT_API declarations. The
package never keeps a copy of its own; build_backend.py runs this when it
builds the package.

    python3 generate_header_module.py [HEADER] [OUTPUT]

HEADER defaults to the repository's include/NxAccountSdk.h (or
$NXACCOUNT_HEADER), OUTPUT to nxaccount/_header.py beside this file.
"""
from __future__ import annotations

import os
import re
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
DEFAULT_HEADER = HERE.parent.parent / "include" / "NxAccountSdk.h"

_STRING = r'"(?:[^"\\]|\\.)*"'
_ESCAPES = {"n": "\n", "t": "\t", '"': '"', "\\": "\\", "'": "'", "?": "?"}


def header_path() -> Path:
    """The header the package is generated from: $NXACCOUNT_HEADER, else the
    repository's include/NxAccountSdk.h."""
    return Path(os.environ.get("NXACCOUNT_HEADER", DEFAULT_HEADER))


def _c_string(literals: str) -> str:
    """The value of adjacent C string literals."""
    parts = re.findall(_STRING, literals)
    text = "".join(part[1:-1] for part in parts)
    return re.sub(r"\\(.)", lambda match: _ESCAPES.get(match.group(1), match.group(1)), text)


def _macro_body(source: str, macro: str) -> str:
    """The replacement text of a `#define macro(X)` that goes on over
    backslash-continued lines, its comments removed."""
    match = re.search(rf"^#define\s+{macro}\(X\)((?:[^\n]*\\\n)*[^\n]*)", source, re.M)
    if match is None:
        raise ValueError(f"list {macro} not found")
    return re.sub(r"/\*.*?\*/", " ", match.group(1).replace("\\\n", "\n"), flags=re.S)


def parse_list(source: str, macro: str) -> list[tuple[str, int, str]]:
    """The rows X(name, value, text) of one of the header's lists, in order."""
    body = _macro_body(source, macro)
    rows = [(name, int(value), _c_string(text))
            for name, value, text in re.findall(rf"X\(\s*(\w+)\s*,\s*(-?\d+)\s*,\s*((?:{_STRING}\s*)+)\)", body)]
    if len(rows) != body.count("X("):
        raise ValueError(f"{macro} has a row that is not X(name, value, \"text\")")
    return rows


def parse_default(source: str, function: str) -> str:
    """What a `static inline const char* function(int)` returns for a value
    that no row names."""
    match = re.search(rf"static\s+inline\s+const\s+char\s*\*\s*{function}\s*\(\s*int\s+\w+\s*\)\s*\{{(.*?)\n\}}",
                      source, re.S)
    if match is None:
        raise ValueError(f"function {function} not found")
    default = re.search(rf"default\s*:\s*return\s+((?:{_STRING}\s*)+);", match.group(1))
    if default is None:
        raise ValueError(f"{function} has no default")
    return _c_string(default.group(1))


def parse_tables(source: str) -> dict[str, tuple[dict[int, str], str]]:
    """The header's names and texts per value, each with its text for other values."""
    results = parse_list(source, "NXACCOUNT_RESULT_CODES")
    notifies = parse_list(source, "NXACCOUNT_NOTIFY_TYPES")
    return {
        "RESULT_NAMES": ({value: name for name, value, _ in results}, parse_default(source, "NxAccountResultName")),
        "RESULT_TEXTS": ({value: text for _, value, text in results}, parse_default(source, "NxAccountResultText")),
        "NOTIFY_NAMES": ({value: name for name, value, _ in notifies}, parse_default(source, "NxAccountNotifyName")),
        "NOTIFY_TEXTS": ({value: text for _, value, text in notifies},
                         parse_default(source, "NxAccountNotificationText")),
    }


def parse_members(source: str, macro: str) -> dict[str, int]:
    """An enum's members: the names and values of a list's rows."""
    return {name: value for name, value, _ in parse_list(source, macro)}


def parse_exports(source: str) -> dict[str, list[tuple[str, str]]]:
    """Every `NXACCOUNT_API int Name(params);` of the header: its name and
    its parameters' C types and names, in the header's order."""
    exports: dict[str, list[tuple[str, str]]] = {}
    for name, params in re.findall(r"^NXACCOUNT_API\s+int\s+(\w+)\s*\(([^)]*)\)\s*;", source, re.M):
        parameters = []
        for param in params.split(","):
            if param.strip() == "void":
                continue
            match = re.fullmatch(r"\s*(\w+(?:\s+\w+)*?)\s*(\**)\s*(\w+)\s*", param)
            if match is None:
                raise ValueError(f"{name}: cannot read the parameter {param.strip()!r}")
            parameters.append((match.group(1) + match.group(2), match.group(3)))
        exports[name] = parameters
    unread = [name for name in re.findall(r"^NXACCOUNT_API\s+int\s+(\w+)\s*\(", source, re.M) if name not in exports]
    if unread:
        raise ValueError(f"cannot read the parameters of {', '.join(unread)}")
    if not exports:
        raise ValueError("no NXACCOUNT_API declarations found")
    return exports


def _enum_source(class_name: str, doc: str, members: dict[str, int]) -> list[str]:
    lines = [f"class {class_name}(enum.IntEnum):", f'    """{doc}"""', ""]
    lines += [f"    {name} = {value}" for name, value in members.items()]
    return lines + ["", ""]


def _table_source(name: str, table: dict[int, str], other: str) -> list[str]:
    lines = [f"{name}: Dict[int, str] = {{"]
    lines += [f"    {code}: {text!r}," for code, text in table.items()]
    return lines + ["}", f"{name}_OTHER = {other!r}", "", ""]


def _exports_source(exports: dict[str, list[tuple[str, str]]]) -> list[str]:
    lines = ["# Each export's parameters as NxAccountSdk.h declares them: (C type, name).",
             "EXPORTS: Dict[str, Tuple[Tuple[str, str], ...]] = {"]
    lines += [f"    {name!r}: ({''.join(f'{param!r}, ' for param in params).rstrip()}),"
              for name, params in exports.items()]
    return lines + ["}", "", ""]


def generate(header: Path) -> str:
    source = header.read_text(encoding="utf-8")
    lines = [
        f'"""Generated from {header.name} by generate_header_module.py: do not edit."""',
        "import enum",
        "from typing import Dict, Tuple",
        "",
        "",
    ]
    lines += _enum_source("Result", "Result codes of the exports (NxAccountResultCode).",
                          parse_members(source, "NXACCOUNT_RESULT_CODES"))
    lines += _enum_source("Notify", "Notification types of the notify callback (NxAccountNotifyType).",
                          parse_members(source, "NXACCOUNT_NOTIFY_TYPES"))
    for name, (table, other) in parse_tables(source).items():
        lines += _table_source(name, table, other)
    lines += _exports_source(parse_exports(source))
    return "\n".join(lines).rstrip() + "\n"


def main(argv: list[str]) -> int:
    header = Path(argv[1]) if len(argv) > 1 else header_path()
    output = Path(argv[2]) if len(argv) > 2 else HERE / "nxaccount" / "_header.py"
    output.write_text(generate(header), encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
