#!/usr/bin/env python3
"""Refuses an outside program that the tests, benchmarks or scripts start and
that no package of scripts/install-deps.sh provides.

It finds the programs where they are started:
- C++ under tests/ and bench/: runChildProcess, runChildProcessUntil,
  findExecutable, QProcess's start, posix_spawn(p) and exec*, with the program
  named by a literal, a variable set from one, a range-for over literals, or a
  parameter of a function whose callers name it; shell text in raw strings
  R"SH(...)SH" is read as a script;
- shell: scripts/*.sh, .ci/run and the Makefile's recipes, every command
  (also inside $(...)), through env, timeout, xvfb-run, dbus-run-session,
  exec and command -v;
- Python under scripts/ and tests/: subprocess calls, shutil.which and the
  checks' tool() look-up with a literal;
- CMake under tests/ and bench/: the program of a COMMAND.

Each program is looked up on PATH as the tests find it, and `dpkg -S` names
the package of the file found there (following the alternatives' links). That
package must be in install-deps's list, be one that a listed package depends
on, or belong to every Debian system (Priority: required). A program that is
not on PATH, or whose first copy on PATH no package installed, is refused too.
A program that cannot be told from the source (a variable whose value is not
visible) is refused, so that every start stays checked.

  check-programs.py            checks, listing what it found
  check-programs.py --list     the same, one program a line
"""
import os
import pathlib
import re
import shutil
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
INSTALL_DEPS = ROOT / "scripts" / "install-deps.sh"

SHELL_BUILTINS = set(
    """alias bg bind break builtin caller cd command compgen complete continue declare dirs disown echo enable
    eval exec exit export false fc fg getopts hash help history jobs kill let local logout mapfile popd printf
    pushd pwd read readarray readonly return set shift shopt source suspend test times trap true type typeset
    ulimit umask unalias unset wait . : [ [[""".split()
)
SHELL_RESERVED = {"!", "if", "then", "else", "elif", "fi", "do", "done", "while", "until", "{", "}", "time", "esac"}
SHELL_HEADERS = {"for", "case", "select", "function", "in"}
ASSIGNMENT = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*(\[[^]]*\])?\+?=")
ARRAY_EXPANSION = re.compile(r'^"?\$\{\w+\[[@*]\]\}"?$')
# Options of the wrappers that take a value of their own.
WRAPPER_VALUE_OPTIONS = {
    "env": {"-u", "--unset", "-C", "--chdir", "-S", "--split-string"},
    "timeout": {"-s", "--signal", "-k", "--kill-after"},
    "xvfb-run": {"-n", "--server-num", "-s", "--server-args", "-f", "--auth-file", "-e", "--error-file",
                 "-p", "--xauth-protocol", "-w", "--wait"},
    "dbus-run-session": set(),
    "sudo": {"-u", "-g", "-C", "-D", "-h", "-p", "-r", "-t", "-U"},
    "exec": {"-a"},
    "nohup": set(),
}


class Found:
    def __init__(self):
        self.programs = {}  # name -> first place it is started
        self.errors = []

    def program(self, name, where):
        self.programs.setdefault(name, where)

    def error(self, where, text):
        self.errors.append(f"{where}: {text}")


# ---------------------------------------------------------------- shell


class Word:
    def __init__(self):
        self.value = ""
        self.raw = ""
        self.literal = True

    def empty(self):
        return not self.raw


def matching(text, i, opening, closing):
    """The index just past the bracket that closes the one at text[i]."""
    depth = 0
    quote = None
    while i < len(text):
        c = text[i]
        if quote:
            if c == "\\" and quote == '"':
                i += 1
            elif c == quote:
                quote = None
        elif c in "'\"":
            quote = c
        elif c == "\\":
            i += 1
        elif c == opening:
            depth += 1
        elif c == closing:
            depth -= 1
            if depth == 0:
                return i + 1
        i += 1
    return len(text)


class ShellReader:
    """Splits shell text into commands; the text of command substitutions is read as commands too."""

    def __init__(self, text, first_line):
        self.text = text
        self.line = first_line
        self.tokens = []  # ("word", Word, line) or ("op", text, line)
        self.substitutions = []
        self.heredocs = []

    def substitute(self, inner):
        self.substitutions.append(ShellReader(inner, self.line))

    def read(self):
        text = self.text
        word = Word()
        redirect = None  # None, "target" or "heredoc"
        i = 0

        def finish():
            nonlocal word, redirect
            if word.empty():
                return
            if redirect == "heredoc":
                self.heredocs.append(word.value)
            elif redirect is None:
                self.tokens.append(("word", word, self.line))
            redirect = None
            word = Word()

        while i < len(text):
            c = text[i]
            nxt = text[i + 1] if i + 1 < len(text) else ""
            if c == "\\" and nxt == "\n":
                self.line += 1
                i += 2
            elif c == "\\":
                word.value += nxt
                word.raw += c + nxt
                i += 2
            elif c in " \t":
                finish()
                i += 1
            elif c == "\n":
                finish()
                self.tokens.append(("op", "\n", self.line))
                self.line += 1
                i += 1
                i = self.skip_heredocs(i)
            elif c == "#" and word.empty():
                while i < len(text) and text[i] != "\n":
                    i += 1
            elif c == "'":
                end = text.find("'", i + 1)
                end = len(text) if end < 0 else end
                word.value += text[i + 1:end]
                word.raw += text[i:end + 1]
                self.line += text.count("\n", i, end)
                i = end + 1
            elif c == '"':
                i = self.double_quoted(i, word)
            elif c == "$" or c == "`":
                i = self.expansion(i, word)
            elif c == "(" and word.raw.endswith("="):
                # An array assignment: its elements are no commands.
                end = matching(text, i, "(", ")")
                word.raw += text[i:end]
                word.literal = False
                self.line += text.count("\n", i, end)
                i = end
            elif c in "<>" or (c == "&" and nxt == ">"):
                if word.raw.isdigit():
                    word = Word()
                finish()
                op = c
                i += 1
                while i < len(text) and text[i] in "<>&|-":
                    op += text[i]
                    i += 1
                redirect = "heredoc" if op.startswith("<<") and not op.startswith("<<<") else "target"
                if op.endswith("&") and i < len(text) and (text[i].isdigit() or text[i] == "-"):
                    i += 1
                    redirect = None
            elif c in ";&|()":
                finish()
                op = c
                if text[i:i + 2] in (";;", "&&", "||", "|&"):
                    op = text[i:i + 2]
                self.tokens.append(("op", op, self.line))
                i += len(op)
            else:
                word.value += c
                word.raw += c
                i += 1
        finish()
        return self

    def skip_heredocs(self, i):
        while self.heredocs:
            delimiter = self.heredocs.pop(0)
            while i < len(self.text):
                end = self.text.find("\n", i)
                end = len(self.text) if end < 0 else end
                line = self.text[i:end]
                i = end + 1
                self.line += 1
                if line.strip() == delimiter:
                    break
        return i

    def double_quoted(self, i, word):
        text = self.text
        word.raw += '"'
        i += 1
        while i < len(text) and text[i] != '"':
            c = text[i]
            if c == "\\":
                word.value += text[i + 1:i + 2]
                word.raw += text[i:i + 2]
                i += 2
            elif c in "$`":
                i = self.expansion(i, word)
            else:
                self.line += c == "\n"
                word.value += c
                word.raw += c
                i += 1
        word.raw += '"'
        return i + 1

    def expansion(self, i, word):
        text = self.text
        word.literal = False
        if text[i] == "`":
            end = text.find("`", i + 1)
            end = len(text) if end < 0 else end
            self.substitute(text[i + 1:end])
            word.raw += text[i:end + 1]
            return end + 1
        if text.startswith("$((", i):
            end = matching(text, i + 1, "(", ")")
        elif text.startswith("$(", i):
            end = matching(text, i + 1, "(", ")")
            self.substitute(text[i + 2:end - 1])
        elif text.startswith("${", i):
            end = matching(text, i + 1, "{", "}")
        else:
            end = i + 1
            while end < len(text) and (text[end].isalnum() or text[end] == "_"):
                end += 1
            if end == i + 1 and end < len(text):
                end += 1  # $?, $#, $1, $@
        word.raw += text[i:end]
        self.line += text.count("\n", i, end)
        return end

    def commands(self):
        """Every simple command as (line, [Word]), this text's and its substitutions'."""
        result = []
        current = []
        cases = 0
        pattern = False
        tokens = self.tokens
        k = 0
        while k < len(tokens):
            kind, value, line = tokens[k]
            k += 1
            if pattern:
                if kind == "op" and value == ")":
                    pattern = False
                elif kind == "word" and value.value == "esac":
                    cases -= 1
                    pattern = False
                continue
            if kind == "word":
                current.append((line, value))
                continue
            if value == "(" and len(current) == 1 and k < len(tokens) and tokens[k][1] == ")":
                result.append((current[0][0], [current[0][1]], "function"))
                current = []
                k += 1
                continue
            if current:
                words = [w for _, w in current]
                if words[0].value == "case":
                    cases += 1
                    pattern = True
                else:
                    result.append((current[0][0], words, "command"))
                current = []
            if value == ";;" and cases:
                pattern = True
        if current:
            result.append((current[0][0], [w for _, w in current], "command"))
        for sub in self.substitutions:
            result.extend(sub.read().commands())
        return result


def wrapped_program(name, words):
    """The index of the program a wrapper starts among its words, or None."""
    values = WRAPPER_VALUE_OPTIONS[name]
    i = 0
    duration = name == "timeout"
    while i < len(words):
        w = words[i]
        if w.literal and w.value == "--":
            i += 1
            break
        if w.literal and w.value.startswith("-") and len(w.value) > 1:
            i += 2 if w.value in values else 1
            continue
        if name == "env" and ASSIGNMENT.match(w.raw):
            i += 1
            continue
        if duration:
            duration = False
            i += 1
            continue
        break
    return i if i < len(words) else None


def shell_programs(words, where, functions, found):
    i = 0
    while i < len(words) and words[i].literal and words[i].value in SHELL_RESERVED:
        i += 1
    if i < len(words) and words[i].literal and words[i].value in SHELL_HEADERS:
        return
    while i < len(words) and (ASSIGNMENT.match(words[i].raw) or ARRAY_EXPANSION.match(words[i].raw)):
        i += 1
    while i < len(words):
        w = words[i]
        if not w.literal:
            return  # a program named by a variable is the project's own
        name = w.value
        rest = words[i + 1:]
        if name == "command":
            if rest and rest[0].literal and rest[0].value in ("-v", "-V"):
                for looked_up in rest[1:]:
                    if looked_up.literal:
                        record(looked_up.value, where, found)
                return
            i += 1
            continue
        if name in functions or (name in SHELL_BUILTINS and name != "exec"):
            return
        if name != "exec":
            record(name, where, found)
        if name not in WRAPPER_VALUE_OPTIONS:
            return
        inner = wrapped_program(name, rest)
        if inner is None:
            return
        i += 1 + inner


def record(name, where, found):
    if "/" in name and not name.startswith("/"):
        return  # the project's own scripts and programs
    found.program(name, where)


def shell_functions(text):
    return {words[0].value for _, words, kind in ShellReader(text, 1).read().commands() if kind == "function"}


def check_shell_text(text, origin, first_line, found, known=frozenset()):
    commands = ShellReader(text, first_line).read().commands()
    functions = {words[0].value for _, words, kind in commands if kind == "function"} | known
    for line, words, kind in commands:
        if kind == "command":
            shell_programs(words, f"{origin}:{line}", functions, found)


# ---------------------------------------------------------------- C++

CPP_STARTERS = {
    "runChildProcess": 0, "runChildProcessUntil": 0, "findExecutable": 0, "posix_spawn": 1, "posix_spawnp": 1,
    "execvp": 0, "execlp": 0, "execv": 0, "execl": 0, "execve": 0, "startDetached": 0, "execute": 0,
}
STRING = r'"(?:\\.|[^"\\\n])*"'
LITERAL = re.compile(r'^(?:QStringLiteral|QLatin1String|QString::fromLatin1|QString::fromUtf8|QString|std::string)?'
                     r'\s*\(?\s*"((?:\\.|[^"\\])*)"\s*\)?$')
CONVERSION = re.compile(r"^(?:QStringLiteral|QLatin1String|QString::fromLocal8Bit|QString::fromLatin1|QString::fromUtf8|QString::fromStdString|"
                        r"QFile::decodeName|QFile::encodeName|std::string)\s*\((.*)\)$", re.S)
ACCESSOR = re.compile(r"^(.*?)\s*\.\s*(?:c_str|data|constData|toStdString|toLocal8Bit|toUtf8)\s*\(\s*\)$", re.S)
# Our own programs: the build's, this test program, or (belvaneProgram()) the
# build a benchmark is told to compare with.
OWN_PROGRAM = re.compile(r"^(BELVANE_\w+|(QCoreApplication::|qApp->)?applicationFilePath\(\)|argv\[0\]|belvaneProgram\(\))$")
FUNCTION_HEAD = re.compile(r"^[ \t]*[A-Za-z_][^;{}()\n]*?\b(\w+)\s*\(([^;{}]*?)\)\s*(?:const\s*)?(?:noexcept\s*)?"
                           r"(?:override\s*)?\{", re.M)
KEYWORDS = {"if", "for", "while", "switch", "catch", "return"}
RAW_SHELL = re.compile(r'R"SH\((.*?)\)SH"', re.S)


def without_cpp_comments(text):
    pattern = re.compile(r"//[^\n]*|/\*.*?\*/|" + STRING + r"|R\"(\w*)\(.*?\)\1\"", re.S)

    def blank(m):
        if m.group(0).startswith("/"):
            return re.sub(r"[^\n]", " ", m.group(0))
        return m.group(0)

    return pattern.sub(blank, text)


def split_arguments(text, start):
    """The top-level arguments of the call whose '(' is at text[start], and the index past its ')'."""
    depth = 0
    args = []
    current = ""
    i = start
    while i < len(text):
        c = text[i]
        if c == '"':
            m = re.compile(STRING).match(text, i)
            current += m.group(0) if m else c
            i += len(m.group(0)) if m else 1
            continue
        if c in "([{":
            depth += 1
            if depth == 1:
                i += 1
                continue
        elif c in ")]}":
            depth -= 1
            if depth == 0:
                args.append(current.strip())
                return args, i + 1
        elif c == "," and depth == 1:
            args.append(current.strip())
            current = ""
            i += 1
            continue
        current += c
        i += 1
    return args, i


class CppFile:
    def __init__(self, path, text):
        self.path = path
        self.text = without_cpp_comments(text)
        self.heads = [(m.start(), m.group(1), m.group(2)) for m in FUNCTION_HEAD.finditer(self.text)
                      if m.group(1) not in KEYWORDS]

    def line_of(self, pos):
        return self.text.count("\n", 0, pos) + 1

    def where(self, pos):
        return f"{self.path.relative_to(ROOT)}:{self.line_of(pos)}"

    def enclosing(self, pos):
        head = None
        for start, name, params in self.heads:
            if start < pos:
                head = (name, params)
        return head

    def resolve(self, expression, pos, depth=0):
        """("programs", [names]), ("own", None), ("parameter", index) or ("unknown", expression)."""
        e = expression.strip()
        m = LITERAL.match(e)
        if m:
            return "programs", [m.group(1)]
        if OWN_PROGRAM.match(e):
            return "own", None
        for pattern in (ACCESSOR, CONVERSION):
            m = pattern.match(e)
            if m:
                return self.resolve(m.group(1), pos, depth + 1)
        if not re.fullmatch(r"\w+", e) or depth > 8:
            return "unknown", e
        before = self.text[:pos]
        loops = list(re.finditer(r"for\s*\([^:;()]*\b" + e + r"\s*:\s*\{([^}]*)\}\s*\)", before))
        assignments = list(re.finditer(r"\b" + e + r"\s*(?:=|\(|\{)\s*([^;]*?)\s*[)}]?\s*;", before))
        latest = max(loops + assignments, key=lambda m: m.start(), default=None)
        if latest is not None and latest in loops:
            return "programs", re.findall(r'"((?:\\.|[^"\\])*)"', latest.group(1))
        if latest is not None:
            return self.resolve(latest.group(1), latest.start(), depth + 1)
        head = self.enclosing(pos)
        if head:
            params = [p.strip() for p in head[1].split(",")]
            for index, param in enumerate(params):
                if re.search(r"\b" + e + r"\s*(=.*)?$", param):
                    return "parameter", (head[0], index)
        return "unknown", e

    def qprocess_names(self):
        return set(re.findall(r"\bQProcess\s+(\w+)\s*[;({]", self.text))

    def calls(self, starters):
        names = dict(starters)
        for variable in self.qprocess_names():
            names[variable + ".start"] = 0
        pattern = re.compile(r"(?<![\w.])(" + "|".join(re.escape(n) for n in sorted(names, key=len, reverse=True))
                             + r")\s*\(")
        for m in pattern.finditer(self.text):
            name = m.group(1)
            args, end = split_arguments(self.text, m.end() - 1)
            # A function's own head is followed by its body, a call is not.
            if re.match(r"\s*(const\s*)?(noexcept\s*)?(->[^;{]*)?\{", self.text[end:]):
                continue
            # A declaration names the parameters' types.
            if args and re.fullmatch(r"(const\s+)?[\w:<>]+(\s*[&*]+\s*|\s+)\w+", args[0]):
                continue
            index = names[name]
            if index < len(args):
                yield m.start(), name.split(".")[-1], args[index], args[index + 1:]


def cpp_wrapped(program, rest, cpp, pos):
    """The program a wrapper such as xvfb-run is told to start, when its arguments are literals."""
    if program not in WRAPPER_VALUE_OPTIONS or not rest:
        return None
    first = rest[0].strip()
    if not first.startswith("{"):
        return None
    elements, _ = split_arguments(first, 0)
    words = []
    for element in elements:
        word = Word()
        kind, value = cpp.resolve(element, pos)
        word.raw = element
        if kind == "programs" and len(value) == 1:
            word.value = word.raw = value[0]
        else:
            word.literal = False
        words.append(word)
    inner = wrapped_program(program, words)
    if inner is None or not words[inner].literal:
        return None
    return words[inner].value


def reaches(defining, cpp):
    """Whether a function defined in one file can be called from another: the same file, or one that
    includes the header of that name."""
    if defining == cpp.path:
        return True
    header = defining.with_suffix(".h").relative_to(ROOT).as_posix()
    return f'#include "{header}"' in cpp.text


def check_cpp(files, found):
    # A function that hands its parameter on to a starter starts a program too,
    # where its callers can see it.
    wrappers = {}
    while True:
        added = False
        starts = []
        for cpp in files:
            starters = dict(CPP_STARTERS)
            starters.update({name: index for name, (index, defining) in wrappers.items() if reaches(defining, cpp)})
            for pos, name, argument, rest in cpp.calls(starters):
                kind, value = cpp.resolve(argument, pos)
                if kind == "parameter":
                    function, index = value
                    if function not in wrappers and function not in CPP_STARTERS:
                        wrappers[function] = (index, cpp.path)
                        added = True
                    continue
                starts.append((cpp, pos, kind, value, argument, rest))
        if not added:
            break
    for cpp, pos, kind, value, argument, rest in starts:
        where = cpp.where(pos)
        if kind == "unknown":
            found.error(where, f"cannot tell which program `{argument}` names; name it with a literal")
        elif kind == "programs":
            for program in value:
                record(program, where, found)
                wrapped = cpp_wrapped(program, rest, cpp, pos)
                if wrapped:
                    record(wrapped, where, found)
    # A session script runs after a prelude of another raw string, which
    # defines the functions the script calls.
    scripts = [(cpp, pathlib.Path(cpp.path).read_text(encoding="utf-8")) for cpp in files]
    preludes = frozenset().union(*(shell_functions(m.group(1)) for _, raw in scripts for m in RAW_SHELL.finditer(raw)))
    for cpp, raw in scripts:
        for m in RAW_SHELL.finditer(raw):
            check_shell_text(m.group(1), str(cpp.path.relative_to(ROOT)), raw.count("\n", 0, m.start(1)) + 1, found,
                             preludes)


# ---------------------------------------------------------------- Python, CMake, Makefile


def check_python(path, found):
    text = path.read_text(encoding="utf-8")
    origin = path.relative_to(ROOT)
    # `tool` is the look-up helper of the Python checks in tests/.
    for m in re.finditer(r"subprocess\.\w+\(\s*\[\s*[\"']([^\"']+)[\"']|(?:shutil\.which|\btool)\(\s*[\"']([^\"']+)[\"']",
                         text):
        record(m.group(1) or m.group(2), f"{origin}:{text.count(chr(10), 0, m.start()) + 1}", found)


def check_cmake(path, found):
    text = path.read_text(encoding="utf-8")
    origin = path.relative_to(ROOT)
    for m in re.finditer(r"\bCOMMAND\s+([^\s)]+)", text):
        program = m.group(1)
        if not program.startswith("$"):
            record(program, f"{origin}:{text.count(chr(10), 0, m.start()) + 1}", found)


def check_makefile(path, found):
    recipes = "\n".join(line[1:] if line.startswith("\t") else "" for line in path.read_text().split("\n"))
    # Make's own $(NAME) and $$ are no shell.
    recipes = recipes.replace("$$", "\0").replace("$(", "${").replace("\0", "$")
    check_shell_text(recipes, str(path.relative_to(ROOT)), 1, found)


# ---------------------------------------------------------------- packages


def listed_packages():
    text = INSTALL_DEPS.read_text(encoding="utf-8")
    m = re.search(r"^packages=\((.*?)^\)", text, re.S | re.M)
    if not m:
        sys.exit(f"check-programs: {INSTALL_DEPS.relative_to(ROOT)} has no packages=( ... ) list")
    names = re.sub(r"#[^\n]*", "", m.group(1)).split()
    odd = [n for n in names if not re.fullmatch(r"[a-z0-9][a-z0-9+.-]*", n)]
    if odd:
        sys.exit(f"check-programs: the package list holds what is no package name: {' '.join(odd)}")
    return set(names)


def candidates_of(path):
    """The names under which dpkg may know the file a program's path leads to."""
    candidates = [path]
    step = path
    for _ in range(8):
        if not os.path.islink(step):
            break
        step = os.path.normpath(os.path.join(os.path.dirname(step), os.readlink(step)))
        candidates.append(step)
    candidates.append(os.path.realpath(path))
    # /bin and /usr/bin are one folder, but dpkg knows each file under one of the names.
    for c in list(candidates):
        for a, b in (("/usr/bin/", "/bin/"), ("/usr/sbin/", "/sbin/"), ("/usr/lib/", "/lib/")):
            if c.startswith(a):
                candidates.append(b + c[len(a):])
            elif c.startswith(b):
                candidates.append(a + c[len(b):])
    return list(dict.fromkeys(candidates))


def dpkg_owners(paths):
    """Every path dpkg knows, with the packages that own it; one call for all."""
    run = subprocess.run(["dpkg", "-S", *paths], capture_output=True, text=True)
    owners = {}
    for line in run.stdout.splitlines():
        if line.startswith("diversion ") or ": " not in line:
            continue
        names, owned = line.rsplit(": ", 1)
        if owned in paths:
            owners[owned] = [n.strip().split(":")[0] for n in names.split(",")]
    return owners


def dpkg_fields(packages, fields):
    """{package: [field values]} for the installed ones among packages."""
    form = "\\t".join("${" + f + "}" for f in ["Package", *fields]) + "\\n"
    run = subprocess.run(["dpkg-query", "-W", "-f=" + form, *packages], capture_output=True, text=True)
    return {row[0]: row[1:] for row in (line.split("\t") for line in run.stdout.splitlines())}


def names_in(relations):
    return {re.split(r"[\s:(]", alternative.strip())[0] for group in relations.split(",")
            for alternative in group.split("|") if alternative.strip()}


class Judge:
    def __init__(self, listed, programs):
        self.listed = listed
        self.depended = {}
        for package, (depends, predepends) in dpkg_fields(sorted(listed), ["Depends", "Pre-Depends"]).items():
            for dependency in names_in(depends + "," + predepends):
                self.depended.setdefault(dependency, set()).add(package)
        self.paths = {p: p if p.startswith("/") else shutil.which(p) for p in programs}
        self.candidates = {p: candidates_of(path) for p, path in self.paths.items() if path}
        self.owners = dpkg_owners(sorted({c for cs in self.candidates.values() for c in cs}))
        owners = {o for os_ in self.owners.values() for o in os_}
        self.required = {p for p, (priority,) in dpkg_fields(sorted(owners), ["Priority"]).items()
                         if priority == "required"}

    def __call__(self, program):
        """(verdict, None) or (None, error) for one program."""
        path = self.paths[program]
        if not path:
            return None, f"{program} is not installed: no package of scripts/install-deps.sh provides it"
        owned = next((c for c in self.candidates[program] if c in self.owners), None)
        if owned is None:
            return None, (f"{program} is found at {path}, which no package installed; the tests would run that "
                          f"copy (PATH={os.environ.get('PATH', '')})")
        owners = self.owners[owned]
        for owner in owners:
            if owner in self.listed:
                return f"{path} -> {owner}", None
        for owner in owners:
            if owner in self.depended:
                return f"{path} -> {owner} (through {', '.join(sorted(self.depended[owner]))})", None
        for owner in owners:
            if owner in self.required:
                return f"{path} -> {owner} (every Debian system)", None
        return None, (f"{program} ({owned}) comes from {', '.join(owners)}, which scripts/install-deps.sh does "
                      f"not install")


def main():
    found = Found()
    cpp_files = [CppFile(p, p.read_text(encoding="utf-8"))
                 for folder in ("tests", "bench") for p in sorted((ROOT / folder).rglob("*"))
                 if p.suffix in (".cpp", ".h")]
    check_cpp(cpp_files, found)
    shells = sorted((ROOT / "scripts").glob("*.sh")) + [p for p in (ROOT / ".ci").glob("*") if p.is_file()]
    for path in shells:
        check_shell_text(path.read_text(encoding="utf-8"), str(path.relative_to(ROOT)), 1, found)
    if (ROOT / "Makefile").exists():
        check_makefile(ROOT / "Makefile", found)
    for path in sorted((ROOT / "scripts").glob("*.py")) + sorted((ROOT / "tests").rglob("*.py")):
        check_python(path, found)
    for folder in ("tests", "bench"):
        for path in sorted((ROOT / folder).rglob("CMakeLists.txt")):
            check_cmake(path, found)

    judge = Judge(listed_packages(), found.programs)
    rows = []
    for program in sorted(found.programs):
        verdict, error = judge(program)
        if error:
            found.error(found.programs[program], error)
        else:
            rows.append(f"{program:20} {verdict}")
    if "--list" in sys.argv[1:]:
        print("\n".join(rows))
    for error in found.errors:
        print(f"check-programs: {error}", file=sys.stderr)
    return 1 if found.errors else 0


if __name__ == "__main__":
    sys.exit(main())
