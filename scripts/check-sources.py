#!/usr/bin/env python3
"""Refuses source patterns that break the build in ways the compiler does not report.

- GCC 12 destroys a capturing lambda that is written inside a co_await
  expression twice; its captures are then released twice. Such lambdas must be
  named first. The same holds for a brace-initialised temporary with members
  (`co_await Awaiter{state}`).
- QCoro 0.8's co_return moves from any non-const lvalue it is given, so
  `co_return m_value;` empties the member. Copy it into a local first.
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
FOLDERS = ["BelvaneCore", "BelvaneAudio", "BelvaneApp", "tests", "bench"]
MOVED_RETURN = re.compile(r"\bco_return\s+(\*\s*)?(this->\w+|m_\w+|\*\s*\w+)\s*;")
BRACED = re.compile(r"^\s*[\w:]+(<[^;{}]*>)?\s*\{\s*[^}\s]")
LAMBDA = re.compile(r"\[[^\]\[;]*\]\s*(\([^;{]*?\)\s*)?(mutable\s*)?(noexcept\s*)?(->\s*[\w:<>, ]+\s*)?\{")


def without_comments(text):
    """Blanks out comments and string literals, keeping line numbers."""
    pattern = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"', re.S)
    return pattern.sub(lambda m: re.sub(r"[^\n]", " ", m.group(0)), text)


def statements_with_co_await(text):
    for match in re.finditer(r"\bco_await\b", text):
        end = text.find(";", match.end())
        yield match.start(), text[match.end():end if end >= 0 else len(text)]


def main():
    problems = []
    for folder in FOLDERS:
        for path in sorted((ROOT / folder).rglob("*")):
            if path.suffix not in (".cpp", ".h") or "build" in path.parts:
                continue
            text = without_comments(path.read_text(encoding="utf-8"))
            for offset, statement in statements_with_co_await(text):
                if LAMBDA.search(statement):
                    line = text.count("\n", 0, offset) + 1
                    problems.append(f"{path.relative_to(ROOT)}:{line}: lambda inside a co_await expression; name it first")
                elif BRACED.search(statement):
                    line = text.count("\n", 0, offset) + 1
                    problems.append(f"{path.relative_to(ROOT)}:{line}: brace temporary inside a co_await expression; name it first")
            for match in MOVED_RETURN.finditer(text):
                line = text.count("\n", 0, match.start()) + 1
                problems.append(f"{path.relative_to(ROOT)}:{line}: co_return of a member or dereference moves from it; copy it into a local first")
    for problem in problems:
        print(problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
