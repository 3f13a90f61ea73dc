#!/usr/bin/env python3
"""Refuses source patterns that break the build in ways the compiler does not report.

- GCC 12 destroys a capturing lambda that is written inside a co_await
  expression twice; its captures are then released twice. Such lambdas must be
  named first. The same holds for a brace-initialised temporary with members
  (`co_await Awaiter{state}`).
- QCoro 0.8's co_return moves from any non-const lvalue it is given, so
  `co_return m_value;` empties the member. Copy it into a local first.
- The folder map in docs/architecture.md says what each folder may include; any
  other project include, a widget header in BelvaneCore or BelvaneAudio, an
  FFmpeg or libpulse header in BelvaneApp, and a `belvane::audio` header
  included from BelvaneApp are refused.
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
FOLDERS = ["BelvaneCore", "BelvaneAudio", "BelvaneApp", "tests", "bench"]
MOVED_RETURN = re.compile(r"\bco_return\s+(\*\s*)?(this->\w+|m_\w+|\*\s*\w+)\s*;")
BRACED = re.compile(r"^\s*[\w:]+(<[^;{}]*>)?\s*\{\s*[^}\s]")
MAP_ROW = re.compile(r"^\|\s*`([^`]+)`\s*\|[^|]*\|([^|]*)\|\s*$")
PROJECT_INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
SYSTEM_INCLUDE = re.compile(r"^\s*#\s*include\s+<([^>]+)>", re.M)
WIDGET_HEADERS = pathlib.Path("/usr/include/x86_64-linux-gnu/qt6/QtWidgets")
LAMBDA = re.compile(r"\[[^\]\[;]*\]\s*(\([^;{]*?\)\s*)?(mutable\s*)?(noexcept\s*)?(->\s*[\w:<>, ]+\s*)?\{")


def without_comments(text):
    """Blanks out comments and string literals, keeping line numbers."""
    pattern = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"', re.S)
    return pattern.sub(lambda m: re.sub(r"[^\n]", " ", m.group(0)), text)


def statements_with_co_await(text):
    for match in re.finditer(r"\bco_await\b", text):
        end = text.find(";", match.end())
        yield match.start(), text[match.end():end if end >= 0 else len(text)]


def folder_map():
    """The map's rows: folder -> the prefixes its files may include."""
    rules = {}
    for line in (ROOT / "docs" / "architecture.md").read_text(encoding="utf-8").splitlines():
        row = MAP_ROW.match(line)
        if row:
            rules[row.group(1)] = re.findall(r"`([^`]+)`", row.group(2))
    return rules


def audio_inner_headers():
    """BelvaneAudio's headers in namespace belvane::audio."""
    return {str(path.relative_to(ROOT)) for path in (ROOT / "BelvaneAudio").rglob("*.h")
            if re.search(r"^namespace belvane::audio\b", path.read_text(encoding="utf-8"), re.M)}


def include_problems(path, text, rules, inner):
    relative = str(path.relative_to(ROOT))
    owner = max((folder for folder in rules if relative.startswith(folder + "/")), key=len, default=None)
    if owner is None:
        return [f"{relative}: no line of the folder map in docs/architecture.md covers this folder"]
    allowed = [owner] + rules[owner]
    problems = []
    for match in PROJECT_INCLUDE.finditer(text):
        target = match.group(1)
        line = text.count("\n", 0, match.start()) + 1
        if not any(target == prefix or target.startswith(prefix + "/") for prefix in allowed):
            problems.append(f"{relative}:{line}: includes {target}, which the folder map does not allow for {owner}")
        elif relative.startswith("BelvaneApp/") and target in inner:
            problems.append(f"{relative}:{line}: includes {target}, the audio library's own machinery (belvane::audio)")
    for match in SYSTEM_INCLUDE.finditer(text):
        target = match.group(1)
        line = text.count("\n", 0, match.start()) + 1
        widget = target.startswith("QtWidgets/") or (WIDGET_HEADERS / target).exists()
        media = target.startswith(("libav", "libsw", "pulse/"))
        if widget and relative.startswith(("BelvaneCore/", "BelvaneAudio/")):
            problems.append(f"{relative}:{line}: includes the widget header {target}")
        if media and relative.startswith("BelvaneApp/"):
            problems.append(f"{relative}:{line}: includes the FFmpeg or libpulse header {target}")
    return problems


def main():
    rules = folder_map()
    inner = audio_inner_headers()
    problems = []
    for folder in FOLDERS:
        for path in sorted((ROOT / folder).rglob("*")):
            if path.suffix not in (".cpp", ".h") or "build" in path.parts:
                continue
            source = path.read_text(encoding="utf-8")
            problems.extend(include_problems(path, source, rules, inner))
            text = without_comments(source)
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
