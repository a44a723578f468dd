#!/usr/bin/env python3
"""Writes nxaccount/_header.py from NxAccountSdk.h: the result codes and
notification types as IntEnums, and the header's names and texts for them,
read from its static inline functions. The package never keeps a copy of
its own; build_backend.py runs this when it builds the package.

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
_TOKEN = re.compile(rf"case\s+(\w+)\s*:|default\s*:|return\s+((?:{_STRING}\s*)+);")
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


def parse_enum(source: str, name: str) -> dict[str, int]:
    match = re.search(rf"enum\s+{name}\s*\{{(.*?)\}};", source, re.S)
    if match is None:
        raise ValueError(f"enum {name} not found")
    body = re.sub(r"/\*.*?\*/|//[^\n]*", "", match.group(1), flags=re.S)
    return {entry: int(value) for entry, value in re.findall(r"(\w+)\s*=\s*(-?\d+)", body)}


def parse_switch(source: str, function: str, values: dict[str, int]) -> tuple[dict[int, str], str]:
    """The texts that a `static inline const char* function(int)` returns:
    per value, and for every other value (its default)."""
    match = re.search(rf"static\s+inline\s+const\s+char\s*\*\s*{function}\s*\(\s*int\s+\w+\s*\)\s*\{{(.*?)\n\}}",
                      source, re.S)
    if match is None:
        raise ValueError(f"function {function} not found")
    texts: dict[int, str] = {}
    labels: list[str | None] = []
    other = None
    for token in _TOKEN.finditer(match.group(1)):
        case, returned = token.group(1), token.group(2)
        if returned is None:
            labels.append(case)  # None for default
            continue
        for label in labels:
            if label is None:
                other = _c_string(returned)
            else:
                texts[values[label]] = _c_string(returned)
        labels = []
    if other is None:
        raise ValueError(f"{function} has no default")
    return texts, other


def _enum_source(class_name: str, doc: str, members: dict[str, int]) -> list[str]:
    lines = [f"class {class_name}(enum.IntEnum):", f'    """{doc}"""', ""]
    lines += [f"    {name} = {value}" for name, value in members.items()]
    return lines + ["", ""]


def _table_source(name: str, table: dict[int, str], other: str) -> list[str]:
    lines = [f"{name}: Dict[int, str] = {{"]
    lines += [f"    {code}: {text!r}," for code, text in table.items()]
    return lines + ["}", f"{name}_OTHER = {other!r}", "", ""]


def generate(header: Path) -> str:
    source = header.read_text(encoding="utf-8")
    results = parse_enum(source, "NxAccountResultCode")
    notifies = parse_enum(source, "NxAccountNotifyType")
    tables = {
        "RESULT_NAMES": parse_switch(source, "NxAccountResultName", results),
        "RESULT_TEXTS": parse_switch(source, "NxAccountResultText", results),
        "NOTIFY_NAMES": parse_switch(source, "NxAccountNotifyName", notifies),
        "NOTIFY_TEXTS": parse_switch(source, "NxAccountNotificationText", notifies),
    }
    lines = [
        f'"""Generated from {header.name} by generate_header_module.py: do not edit."""',
        "import enum",
        "from typing import Dict",
        "",
        "",
    ]
    lines += _enum_source("Result", "Result codes of the exports (NxAccountResultCode).", results)
    lines += _enum_source("Notify", "Notification types of the notify callback (NxAccountNotifyType).", notifies)
    for name, (table, other) in tables.items():
        lines += _table_source(name, table, other)
    return "\n".join(lines).rstrip() + "\n"


def main(argv: list[str]) -> int:
    header = Path(argv[1]) if len(argv) > 1 else header_path()
    output = Path(argv[2]) if len(argv) > 2 else HERE / "nxaccount" / "_header.py"
    output.write_text(generate(header), encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
