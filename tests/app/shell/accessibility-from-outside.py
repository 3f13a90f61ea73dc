"""The window as a screen reader reads it, over AT-SPI.

Starts the real program on a private X server with a private session bus and
the accessibility bus, opens a generated file and exports it through the
program's own dialogs by keyboard, and walks the accessible tree on the welcome
screen, in the editor and after the export. Every fault is reported with the
path of the object (role and name of each ancestor).

Usage: /usr/bin/python3 accessibility-from-outside.py PROGRAM
(Debian's own interpreter: pyatspi comes from python3-pyatspi.)
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

FIXTURE_NAME = "Rock & Roll <live>.wav"
EXPORT_NAME = "Klingelton.m4r"
NAMED_ROLES = ("push button", "toggle button", "check box", "slider")
CONTAINER_ROLES = ("filler", "panel", "scroll pane", "grouping", "section", "frame", "viewport", "page tab list")
# Qt's widget names and the English texts of its own buttons, which show when
# a control has no German name of its own ("OK" is German too).
QT_DEFAULTS = re.compile(r"^(qt_\w+|Cancel|Apply|Close|Open|Save|Yes|No|Discard|Reset|Help)$")
MARKUP = re.compile(r"</?(p|br|b|i|u|a|span|div|qt|html|body|font|nobr|ul|ol|li|tt|em|strong|pre|img)\b[^<>]*>"
                    r"|&(amp|lt|gt|quot|apos|nbsp|#\d+|#x[0-9a-fA-F]+);", re.I)
DEADLINE_SECONDS = 25.0
SOUND_SERVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "scripts",
                            "test-sound-server.sh")


class Failure(Exception):
    pass


def wait_for(what, condition, timeout=DEADLINE_SECONDS, interval=0.05):
    """Polls `condition` until it returns something true; fails after `timeout`."""
    end = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > end:
            raise Failure(f"timed out waiting for {what}")
        time.sleep(interval)


def stop_group(process, grace=3.0):
    """Ends a child started in a process group of its own, and everything it started."""
    if process is None or process.poll() is not None and not group_alive(process.pid):
        return
    for sig in (signal.SIGTERM, signal.SIGKILL):
        try:
            os.killpg(process.pid, sig)
        except ProcessLookupError:
            return
        end = time.monotonic() + grace
        while time.monotonic() < end:
            process.poll()
            if not group_alive(process.pid):
                return
            time.sleep(0.05)


def group_alive(pgid):
    try:
        os.killpg(pgid, 0)
        return True
    except ProcessLookupError:
        return False


def tool(name):
    path = shutil.which(name) or (name if os.path.exists(name) else None)
    if not path:
        raise Failure(f"{name} is missing (scripts/install-deps.sh)")
    return path


# ---- outside the private session: the X server and the session bus ----

def outer(program):
    work = tempfile.mkdtemp(prefix="belvane-a11y-")
    xvfb = session = None
    sound = None
    try:
        # Without a sound server the program opens with an alert; the suite's
        # own is used when it runs, else a private one.
        if not os.environ.get("PULSE_SERVER"):
            sound = os.path.join(work, "sound")
            started = subprocess.run([SOUND_SERVER, "start", sound], capture_output=True, text=True, timeout=30)
            if started.returncode != 0:
                raise Failure(f"the private sound server did not start: {started.stderr.strip()}")
            for line in started.stdout.splitlines():
                key, _, value = line.removeprefix("export ").partition("=")
                os.environ[key] = value
        fixture = os.path.join(work, FIXTURE_NAME)
        subprocess.run([tool("ffmpeg"), "-nostdin", "-loglevel", "error", "-f", "lavfi",
                        "-i", "sine=frequency=440:duration=12:sample_rate=44100", "-ac", "2", fixture],
                       check=True, timeout=30)
        read_end, write_end = os.pipe()
        xvfb = subprocess.Popen([tool("Xvfb"), "-displayfd", str(write_end), "-screen", "0", "1280x900x24",
                                 "-nolisten", "tcp"], pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, start_new_session=True)
        os.close(write_end)
        display = read_display(read_end)
        env = {key: value for key, value in os.environ.items()
               if key not in ("WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS",
                              "QT_QPA_PLATFORMTHEME", "XDG_RUNTIME_DIR", "QT_STYLE_OVERRIDE")}
        env.update(DISPLAY=display, HOME=work, XDG_RUNTIME_DIR=runtime_dir(work))
        # The buses' own chatter goes to a log, shown only when the check fails.
        with open(os.path.join(work, "session.log"), "w+") as log:
            session = subprocess.Popen([tool("dbus-run-session"), "--", sys.executable, os.path.abspath(__file__),
                                        "--inside", program, work, fixture], env=env, start_new_session=True,
                                       stderr=log)
            try:
                status = session.wait(timeout=90)
            except subprocess.TimeoutExpired:
                print("the check did not end within 90 s", file=sys.stderr)
                status = 1
            if status != 0:
                log.seek(0)
                sys.stderr.write(log.read())
            return status
    finally:
        stop_group(session)
        stop_group(xvfb)
        if sound:
            subprocess.run([SOUND_SERVER, "stop", sound], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           timeout=30)
        shutil.rmtree(work, ignore_errors=True)


def read_display(fd):
    number = b""
    end = time.monotonic() + 15
    with os.fdopen(fd, "rb", buffering=0) as pipe:
        while not number.endswith(b"\n") and time.monotonic() < end:
            chunk = pipe.read(16)
            if not chunk:
                break
            number += chunk
    if not number.strip():
        raise Failure("Xvfb did not start")
    return ":" + number.decode().strip()


def runtime_dir(work):
    path = os.path.join(work, "runtime")
    os.makedirs(path, mode=0o700)
    return path


# ---- inside the private session ----

def inner(program, work, fixture):
    import gi
    gi.require_version("Atspi", "2.0")
    import pyatspi

    children = []
    check = None
    try:
        children.append(subprocess.Popen([tool("openbox")], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        wait_for("the window manager", lambda: subprocess.run([tool("wmctrl"), "-m"], stdout=subprocess.DEVNULL,
                                                               stderr=subprocess.DEVNULL).returncode == 0)
        for folder in ("tmp", "data", "cache", "config", "export"):
            os.makedirs(os.path.join(work, folder), exist_ok=True)
        env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                   TMPDIR=os.path.join(work, "tmp"), XDG_DATA_HOME=os.path.join(work, "data"),
                   XDG_CACHE_HOME=os.path.join(work, "cache"), XDG_CONFIG_HOME=os.path.join(work, "config"))
        app_process = subprocess.Popen([program, "--ui-testing"], env=env, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
        children.append(app_process)
        check = Check(pyatspi, app_process)
        check.run(fixture, os.path.join(work, "export", EXPORT_NAME))
    except Failure as failure:
        if check is None:
            raise
        check.faults.append(f"stopped: {failure}")
    finally:
        for child in reversed(children):
            child.terminate()
            try:
                child.wait(timeout=5)
            except subprocess.TimeoutExpired:
                child.kill()
                child.wait()
    for fault in check.faults:
        print(fault)
    return 1 if check.faults else 0


class Check:
    def __init__(self, pyatspi, process):
        self.pyatspi = pyatspi
        self.process = process
        self.faults = []

    def wait(self, what, condition, timeout=DEADLINE_SECONDS):
        def running_and_met():
            if self.process.poll() is not None:
                raise Failure(f"the program ended with {self.process.returncode} while waiting for {what}")
            return condition()
        return wait_for(what, running_and_met, timeout)

    # -- the road --

    def run(self, fixture, destination):
        self.window = self.wait("the program's window", self.find_window)
        self.activate()
        self.wait("the welcome screen", lambda: self.find(role="push button", name_starts="Datei"))
        self.walk("welcome screen")

        self.keys("ctrl+o")
        self.wait("the open dialog", lambda: self.find_dialog())
        self.type_into_dialog(fixture)
        self.wait("the editor", lambda: self.find(role="push button", name_starts="Zum Start"))
        self.wait("the analysis to end", lambda: self.find(role="slider") and not self.find(role="progress bar"))
        self.walk("editor")

        self.keys("ctrl+e")
        self.wait("the save dialog", lambda: self.find_dialog())
        self.type_into_dialog(destination, replace=True)
        self.wait("the export result", lambda: self.find(name_starts="Klingeltondatei gespeichert")
                 or self.find(name_starts="Für dein iPhone vorbereitet"), timeout=40)
        if not os.path.exists(destination):
            self.faults.append(f"the export did not write {destination}")
        self.walk("after the export")

    def find_window(self):
        desktop = self.pyatspi.Registry.getDesktop(0)
        for app in self.children(desktop):
            if self.safe(lambda: app.get_process_id()) != self.process.pid:
                continue
            for frame in self.children(app):
                if self.has_state(frame, "showing"):
                    return frame
        return None

    def activate(self):
        window = self.wait("the window's id", lambda: subprocess.run(
            [tool("xdotool"), "search", "--onlyvisible", "--pid", str(self.process.pid), "--name", "^Belvane"],
            capture_output=True, text=True).stdout.split())
        subprocess.run([tool("xdotool"), "windowactivate", "--sync", window[-1]], timeout=10,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.wait("the window to be active", lambda: self.has_state(self.window, "active"))

    def keys(self, *keys):
        subprocess.run([tool("xdotool"), "key", "--clearmodifiers", *keys], check=True, timeout=10)

    def type_into_dialog(self, path, replace=False):
        dialog = self.find_dialog()
        self.wait("the dialog's focus",
                  lambda: self.has_state(dialog, "active") and self.focused_text(dialog) is not None)
        if replace:
            self.keys("ctrl+a")
        subprocess.run([tool("xdotool"), "type", "--delay", "5", path], check=True, timeout=20)
        self.wait("the typed path", lambda: self.focused_text(dialog) == path, timeout=10)
        self.keys("Return")
        self.wait("the dialog to close", lambda: not self.find_dialog())

    def find_dialog(self):
        app = self.window.get_parent()
        for frame in self.children(app):
            if self.role(frame) in ("dialog", "file chooser") and self.has_state(frame, "showing"):
                return frame
        return None

    def focused_text(self, root):
        """The text of the focused entry under `root`, or None."""
        for node, _ in self.nodes(root):
            if self.role(node) == "text" and self.has_state(node, "focused"):
                text = self.safe(lambda: node.queryText())
                return text.getText(0, -1) if text else ""
        return None

    def find(self, role=None, name_starts=None):
        for node, _ in self.nodes(self.window):
            if role and self.role(node) != role:
                continue
            if name_starts is not None and not self.name(node).startswith(name_starts):
                continue
            if self.has_state(node, "showing"):
                return node
        return None

    # -- the rules --

    def walk(self, stage):
        seen = 0
        for node, path in self.nodes(self.window):
            seen += 1
            self.judge(node, f"{stage}: {path}")
        if seen < 10:
            self.faults.append(f"{stage}: only {seen} accessible objects; the tree did not come through")

    def judge(self, node, where):
        name = self.name(node)
        description = self.safe(lambda: node.description) or ""
        for label, text in (("name", name), ("description", description)):
            if MARKUP.search(text):
                self.faults.append(f"{where}: the {label} holds markup: {text!r}")
        if not self.has_state(node, "showing"):
            return
        role = self.role(node)
        focusable = self.has_state(node, "focusable")
        if (focusable or role in NAMED_ROLES) and not name.strip():
            self.faults.append(f"{where}: a showing {'focusable ' if focusable else ''}{role} without a name")
        elif (focusable or role in NAMED_ROLES) and QT_DEFAULTS.match(name):
            self.faults.append(f"{where}: the name {name!r} is Qt's English default, not the program's")
        if focusable and role in CONTAINER_ROLES and self.holds_focus_stops(node):
            self.faults.append(f"{where}: a container in the Tab chain (its children take the focus themselves)")
        if role == "slider":
            self.judge_slider(node, where)

    def judge_slider(self, node, where):
        value = self.safe(lambda: node.queryValue())
        if value is None:
            self.faults.append(f"{where}: a slider without a value")
            return
        current, low, high = value.currentValue, value.minimumValue, value.maximumValue
        if not (low <= current <= high) or high <= low:
            self.faults.append(f"{where}: a slider reports {current} in {low} … {high}")

    def holds_focus_stops(self, container):
        return any(node is not container and self.has_state(node, "focusable") and self.has_state(node, "showing")
                   for node, _ in self.nodes(container))

    # -- reading the tree --

    def nodes(self, root, path=None):
        """Every object below `root` that still exists, with its path, parents first."""
        path = path or self.label(root, 0)
        yield root, path
        for index, child in enumerate(self.children(root)):
            yield from self.nodes(child, f"{path} / {self.label(child, index)}")

    def children(self, node):
        count = self.safe(lambda: node.childCount) or 0
        result = []
        for index in range(count):
            child = self.safe(lambda: node.getChildAtIndex(index))
            if child is not None:
                result.append(child)
        return result

    def label(self, node, index):
        name = self.name(node)
        return f"{self.role(node)} {name!r}" if name else f"{self.role(node)} #{index}"

    def name(self, node):
        return self.safe(lambda: node.name) or ""

    def role(self, node):
        return self.safe(lambda: node.getRoleName()) or "?"

    def has_state(self, node, state):
        states = self.safe(lambda: node.getState())
        wanted = getattr(self.pyatspi, "STATE_" + state.upper().replace(" ", "_"))
        return bool(states and states.contains(wanted))

    @staticmethod
    def safe(read):
        # An object can go away between listing and reading; it is then no fault.
        try:
            return read()
        except Exception:  # GLib.Error from a vanished object
            return None


def main(arguments):
    try:
        if arguments[1:2] == ["--inside"]:
            return inner(*arguments[2:5])
        if len(arguments) != 2:
            print(__doc__, file=sys.stderr)
            return 2
        return outer(os.path.abspath(arguments[1]))
    except Failure as failure:
        print(f"accessibility check: {failure}", file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
