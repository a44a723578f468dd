#!/usr/bin/env python3
"""Writes src/HeaderTables.g.cs from NxAccountSdk.h: the result codes and
notification types as C# enums, and the header's names and texts for them,
read from its static inline functions with the Python package's parser. The
package never keeps a copy of its own; scripts/build.sh and NxAccount.csproj
run this before compiling.

    python3 generate_header_tables.py [HEADER] [OUTPUT]

HEADER defaults to the repository's include/NxAccountSdk.h (or
$NXACCOUNT_HEADER), OUTPUT to src/HeaderTables.g.cs beside this file.
"""
from __future__ import annotations

import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.dont_write_bytecode = True  # nothing written into the Python package's folder
sys.path.insert(0, str(HERE.parent / "python"))
from generate_header_module import header_path, parse_enum, parse_switch  # noqa: E402


def _literal(text: str) -> str:
    escaped = text.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n").replace("\t", "\\t")
    return f'"{escaped}"'


def _xml(text: str) -> str:
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def _enum(name: str, doc: str, members: dict[str, int], texts: dict[int, str]) -> list[str]:
    """Each member documented with the header's text for its value."""
    lines = [f"    /// <summary>{doc}</summary>", f"    public enum {name}", "    {"]
    for member, value in members.items():
        lines += [f"        /// <summary>{_xml(texts[value])}</summary>", f"        {member} = {value},"]
    return lines + ["    }", ""]


def _switch(name: str, doc: str, table: tuple[dict[int, str], str]) -> list[str]:
    texts, other = table
    lines = [f"        /// <summary>{doc}</summary>", f"        public static string {name}(int value)", "        {",
             "            switch (value)", "            {"]
    lines += [f"                case {value}: return {_literal(text)};" for value, text in texts.items()]
    lines += [f"                default: return {_literal(other)};", "            }", "        }", ""]
    return lines


def generate(header: Path) -> str:
    source = header.read_text(encoding="utf-8")
    results = parse_enum(source, "NxAccountResultCode")
    notifies = parse_enum(source, "NxAccountNotifyType")
    lines = [
        f"// Generated from {header.name} by generate_header_tables.py: do not edit.",
        "namespace NxAccount",
        "{",
    ]
    result_texts = parse_switch(source, "NxAccountResultText", results)
    notify_texts = parse_switch(source, "NxAccountNotificationText", notifies)
    lines += _enum("ResultCode", "Result codes of the library's exports (NxAccountResultCode).", results,
                   result_texts[0])
    lines += _enum("NotifyType", "Notification types of the notify callback (NxAccountNotifyType).", notifies,
                   notify_texts[0])
    lines += ["    /// <summary>The header's names and texts of result codes and notification types.</summary>",
              "    public static class NxAccountTexts", "    {"]
    lines += _switch("ResultName", "The name of a result code, e.g. \"SDK_OK\" for 0; \"unknown\" for others.",
                     parse_switch(source, "NxAccountResultName", results))
    lines += _switch("ResultText", "What a result code means for the application (NxAccountResultText).",
                     result_texts)
    lines += _switch("NotifyName", "The name of a notification type, e.g. \"NOTIFY_SIGNED_IN\" for 1.",
                     parse_switch(source, "NxAccountNotifyName", notifies))
    lines += _switch("NotificationText", "What a notification means for the application "
                     "(NxAccountNotificationText).", notify_texts)
    lines[-1:] = ["    }", "}"]
    return "\n".join(lines) + "\n"


def main(argv: list[str]) -> int:
    header = Path(argv[1]) if len(argv) > 1 else header_path()
    output = Path(argv[2]) if len(argv) > 2 else HERE / "src" / "HeaderTables.g.cs"
    output.parent.mkdir(parents=True, exist_ok=True)
    generated = generate(header)
    # Unchanged output keeps its time stamp, so builds that compare them stay incremental.
    if not output.exists() or output.read_text(encoding="utf-8") != generated:
        output.write_text(generated, encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
