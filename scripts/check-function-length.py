#!/usr/bin/env python3
"""Fails when a function of the production code runs longer than the limit.

A function's length is the count of lines from the first of its head (the signature,
a template line included) to the one that closes its body. Only production folders are read: tests/ and bench/ hold case tables
that are long on purpose. The files are laid out by clang-format already, so a body is
found by its braces alone: a `{` at namespace or class level whose statement has a
parameter list and ends with `)`, a qualifier or a constructor's initialisers. Comments,
string and character literals and preprocessor lines are blanked first, so braces in
them do not count.

  scripts/check-function-length.py [--limit N] [--top N] [files...]

Without files it reads every tracked .cpp and .h outside tests/ and bench/. --top N
prints the N longest functions as well.
"""

import argparse
import re
import subprocess
import sys
from pathlib import Path

LIMIT = 80
EXEMPT_FOLDERS = ("tests/", "bench/")
QUALIFIERS = {"const", "override", "final", "noexcept", "mutable", "volatile", "&", "&&"}
TYPE_START = re.compile(r"^(?:template\s*<[^{;]*?>\s*)?(?:class|struct|union|enum)\b")
NAMESPACE_START = re.compile(r"^(?:inline\s+)?namespace\b|^extern\s*\"C\"")


def blank_non_code(source):
    """The source with comments, literals and preprocessor lines turned into spaces;
    line breaks stay, so line numbers do not move."""
    out = []
    i, n = 0, len(source)
    line_start = True
    while i < n:
        c = source[i]
        if line_start and c == "#":
            # A preprocessor line, with its continuations.
            while i < n and source[i] != "\n":
                if source[i] == "\\" and i + 1 < n and source[i + 1] == "\n":
                    out.append(" \n")
                    i += 2
                    continue
                out.append(" ")
                i += 1
            continue
        if c == "\n":
            line_start = True
            out.append(c)
            i += 1
            continue
        if not c.isspace():
            line_start = False
        if source.startswith("//", i):
            while i < n and source[i] != "\n":
                out.append(" ")
                i += 1
            continue
        if source.startswith("/*", i):
            end = source.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append(re.sub(r"[^\n]", " ", source[i:end]))
            i = end
            continue
        raw = re.match(r'(?:u8|[uUL])?R"([^(\s]*)\(', source[i:i + 24])
        if raw and (i == 0 or not (source[i - 1].isalnum() or source[i - 1] == "_")):
            close = ")" + raw.group(1) + '"'
            end = source.find(close, i + raw.end())
            end = n if end < 0 else end + len(close)
            out.append('"' + re.sub(r"[^\n]", " ", source[i + 1:end - 1]) + '"')
            i = end
            continue
        if c == "'" and i > 0 and source[i - 1].isalnum() and i + 1 < n and source[i + 1].isalnum():
            # A digit separator (1'000), not a character literal.
            out.append(" ")
            i += 1
            continue
        if c in "\"'":
            j = i + 1
            while j < n and source[j] != c and source[j] != "\n":
                j += 2 if source[j] == "\\" else 1
            j = min(j + 1, n)
            out.append(c + " " * (j - i - 2) + c if j - i >= 2 else c)
            i = j
            continue
        out.append(c)
        i += 1
    return "".join(out)


def top_level_equals_before_paren(text):
    depth = 0
    for ch in text:
        if ch in "(<[":
            if ch == "(":
                return False
            depth += 1
        elif ch in ")>]":
            depth -= 1
        elif ch == "=" and depth <= 0:
            return True
    return False


def is_function_head(text):
    """Whether the statement `text`, just before a `{` at namespace or class level, is
    the head of a function definition."""
    head = text.strip()
    if "(" not in head or top_level_equals_before_paren(head):
        return False
    if head.endswith(")") or head.endswith("}"):
        return True
    last = re.split(r"\s+", head)[-1]
    if last in QUALIFIERS:
        return True
    # A trailing return type: `auto f(...) -> Type`.
    return re.search(r"\)\s*(?:\w+\s*)*->\s*[\w:<>,\s*&]+$", head) is not None


def function_name(text):
    head = text.strip()
    head = re.sub(r"^(?:template\s*<[^{;]*?>\s*)", "", head)
    depth = 0
    for index, ch in enumerate(head):
        if ch == "(" and depth == 0:
            name = re.search(r"((?:[\w:~]+::)?operator\s*\S+|[\w:~]+)\s*$", head[:index])
            return name.group(1) if name else head[:index].strip()
        if ch == "<":
            depth += 1
        elif ch == ">":
            depth -= 1
    return head


def functions_of(path, source):
    """(name, first line, line count) of every function body at namespace or class level."""
    code = blank_non_code(source)
    found = []
    # Each open brace: its kind ('namespace', 'type', 'function', 'other') and where the
    # statement text stood when it opened.
    stack = []
    statement = []
    head_line = None  # where the statement's first character stands
    line = 1
    for ch in code:
        if ch == "\n":
            line += 1
        nested = any(kind in ("function", "other", "init") for kind, _, _ in stack)
        if nested and ch == "{":
            # Inside a body or an initialiser a brace opens a block, a lambda's body or a
            # nested initialiser, never a function of its own.
            stack.append(("other" if stack[-1][0] != "init" else "init",
                          ("".join(statement), head_line), line))
            statement, head_line = [], None
            continue
        if nested and stack[-1][0] != "init":
            if ch == "}":
                kind, (head, start), _ = stack.pop()
                if kind == "function":
                    found.append((function_name(head), start, line - start + 1))
                statement, head_line = [], None
            continue
        if ch == "{":
            text = "".join(statement)
            head = text.strip()
            if NAMESPACE_START.search(head):
                kind = "namespace"
            elif TYPE_START.search(head) and "(" not in head.split(":")[0]:
                kind = "type"
            elif is_function_head(text):
                kind = "function"
            else:
                # An initialiser: a table, a brace-initialised member, a constructor's
                # initialiser in braces. Its statement goes on after it.
                kind = "init"
            stack.append((kind, (text, head_line if head_line is not None else line), line))
            statement, head_line = [], None
        elif ch == "}":
            if not stack:
                continue
            kind, (head, start), _ = stack.pop()
            if kind == "init":
                statement, head_line = list(head) + ["{}"], start
            else:
                statement, head_line = [], None
        elif ch == ";":
            statement, head_line = [], None
        elif ch == ":" and re.search(r"\b(?:public|private|protected|signals|slots)\s*$",
                                     "".join(statement[-24:])):
            statement, head_line = [], None
        else:
            if head_line is None and not ch.isspace():
                head_line = line
            statement.append(ch)
    return found


def tracked_production_files(top):
    listed = subprocess.run(["git", "ls-files", "*.cpp", "*.h"], cwd=top, check=True,
                            capture_output=True, text=True).stdout.split()
    return [name for name in listed if not name.startswith(EXEMPT_FOLDERS)]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--limit", type=int, default=LIMIT)
    parser.add_argument("--top", type=int, default=0)
    parser.add_argument("files", nargs="*")
    args = parser.parse_args()
    top = Path(__file__).resolve().parent.parent
    files = args.files or tracked_production_files(top)
    every = []
    for name in files:
        source = (top / name).read_text(encoding="utf-8", errors="replace")
        every += [(count, name, start, function) for function, start, count in functions_of(name, source)]
    every.sort(key=lambda f: (-f[0], f[1], f[2]))
    for count, name, start, function in every[:args.top]:
        print(f"{count:4} {name}:{start} {function}")
    too_long = [f for f in every if f[0] > args.limit]
    for count, name, start, function in too_long:
        print(f"function too long: {name}:{start} {function}: {count} lines (limit {args.limit})",
              file=sys.stderr)
    return 1 if too_long else 0


if __name__ == "__main__":
    sys.exit(main())
