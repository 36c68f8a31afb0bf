"""What the browser scripts of tests/web share: the page served on a free port, Debian's chromium driven through
chromedriver (plain W3C WebDriver calls) with a phone's screen and touch emulated, and the processes cleaned up
however the script ends (an exception, Ctrl-C or SIGTERM from a timeout).

On a loaded machine a WebDriver call may go unanswered for minutes: a lost call is tried once more before the
script fails, and waits on the page are bounded by its progress (wait_for), not by a fixed time."""

import base64
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PHONE = {"width": 390, "height": 844, "pixelRatio": 2.0, "touch": True, "mobile": True}
PHONE_AGENT = ("Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) "
               "Chrome/156.0.0.0 Mobile Safari/537.36")
# Software WebGL 2 (SwiftShader through ANGLE): the machines this runs on have no GPU.
CHROME_ARGS = ["--headless", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
               "--disable-background-networking", "--disable-component-update", "--disable-sync",
               "--no-first-run", "--disable-quic"]


# A page whose loader and game have shown no sign of life (download progress, a report, a counted frame) for this
# long is stuck; one that moves on is waited for however slow it is.
STALL = 180


class Failure(Exception):
    pass


class LostCall(Failure):
    """A WebDriver call that got no answer (or chromedriver's own timeout)."""


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_until(what, probe, timeout, interval=0.1):
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure(f"timed out after {timeout} s waiting for {what}")
        time.sleep(interval)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def missing_tools():
    """What the browser scripts need and the machine lacks, each with the way to get it."""
    return [f"{tool} is not installed (scripts/setup --web installs it)"
            for tool in ("chromium", "chromedriver", "emcc") if not shutil.which(tool)]


def describe(report):
    """How far a page had got, from its report."""
    if not report:
        return "the page had reported nothing (not loaded, or the browser's error page)"
    if "firstFrameMs" not in report and "frames" not in report:
        return f"the page was still loading (status {report.get('loading', '?')!r}, build {report.get('build')})"
    parts = [f"frame {report.get('frames', '?')}"]
    if "gameSeconds" in report:
        parts.append(f"{float(report['gameSeconds']):.1f} s of game time")
    if "level" in report:
        parts.append(f"level {report['level']}")
    if "fatal" in report:
        parts.append(f"stopped with {report['fatal']!r}")
    return "the game had reached " + ", ".join(parts)


def wait_for(driver, what, probe, stall=STALL, interval=0.2):
    """Waits until probe(the page's report) gives a true value and returns it, for as long as the page shows signs of
    life (window.gameProgress moving); fails after `stall` seconds without any, saying what it waited for and how
    far the game had got."""
    last, moved_at = None, time.monotonic()
    while True:
        progress, report, address = driver.snapshot()
        if address.startswith("chrome-error:"):
            raise Failure(f"waiting for {what}: the browser shows its error page (the page could not be loaded)")
        value = probe(report)
        if value:
            return value
        if "fatal" in report:
            raise Failure(f"waiting for {what}: the page stopped with {report['fatal']!r}; {describe(report)}")
        if (progress, address) != last:
            last, moved_at = (progress, address), time.monotonic()
        elif time.monotonic() - moved_at > stall:
            raise Failure(f"waiting for {what}: nothing moved on the page for {stall} s; {describe(report)}")
        time.sleep(interval)


class WebDriver:
    """The few W3C WebDriver commands the scripts need, over HTTP: one browser session."""

    # Long enough for a page on a machine several times oversubscribed to answer a script.
    CALL_TIMEOUT = 120

    def __init__(self, port, name="browser"):
        self.base = f"http://127.0.0.1:{port}"
        self.name = name
        self.session = None
        self.last_report = {}

    def call(self, method, path, body=None, timeout=CALL_TIMEOUT, retry=True):
        """One call; a lost one (no answer, or chromedriver's own timeout) is tried once more."""
        try:
            return self._call(method, path, body, timeout)
        except LostCall as lost:
            if not retry:
                raise
            print(f"  ({self.name}: {lost}; trying once more)", flush=True)
        try:
            return self._call(method, path, body, timeout)
        except LostCall as lost:
            raise LostCall(f"{lost}, twice; {describe(self.last_report)}") from None

    def _call(self, method, path, body, timeout):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.base + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        what = f"WebDriver {method} {path.replace(f'/session/{self.session}', '')} ({self.name})"
        try:
            with urllib.request.urlopen(request, timeout=timeout) as response:
                return json.loads(response.read() or b"{}").get("value")
        except urllib.error.HTTPError as error:
            detail = error.read().decode(errors="replace")[:2000]
            if '"timeout"' in detail or '"script timeout"' in detail:
                raise LostCall(f"{what}: chromedriver timed out ({detail[:300]})") from None
            raise Failure(f"{what}: {error.code} {detail}") from None
        except OSError as error:
            raise LostCall(f"{what}: no answer from chromedriver within {timeout} s ({error})") from None

    def start(self, chrome_args, retry_args=None):
        def capabilities(args):
            return {"capabilities": {"alwaysMatch": {
                "browserName": "chrome",
                "goog:chromeOptions": {"binary": shutil.which("chromium"), "args": args,
                                       "mobileEmulation": {"deviceMetrics": PHONE, "userAgent": PHONE_AGENT}},
                "goog:loggingPrefs": {"browser": "ALL"},
                "timeouts": {"script": self.CALL_TIMEOUT * 1000, "pageLoad": self.CALL_TIMEOUT * 1000},
            }}}
        try:
            value = self.call("POST", "/session", capabilities(chrome_args), retry=False)
        except LostCall as lost:
            # The first browser may still be starting on its profile: the second try gets a profile of its own.
            print(f"  ({self.name}: {lost}; trying once more)", flush=True)
            value = self.call("POST", "/session", capabilities(retry_args or chrome_args), retry=False)
        self.session = value["sessionId"]

    def command(self, method, name, body=None, timeout=CALL_TIMEOUT, retry=True):
        return self.call(method, f"/session/{self.session}/{name}", body, timeout, retry)

    def run_before_pages(self, script):
        """Runs `script` at the start of every page this session loads from now on, before the page's own."""
        return self.command("POST", "goog/cdp/execute",
                            {"cmd": "Page.addScriptToEvaluateOnNewDocument", "params": {"source": script}})

    def run(self, script, *args):
        return self.command("POST", "execute/sync", {"script": script, "args": list(args)})

    def run_async(self, script, *args):
        """A script that ends by calling its last argument with the result (for promises)."""
        return self.command("POST", "execute/async", {"script": script, "args": list(args)})

    def open(self, url):
        try:
            self.command("POST", "url", {"url": url}, retry=False)
        except LostCall as lost:
            # Navigating twice would load the page twice (and count two launches): only if it did not get there.
            print(f"  ({self.name}: {lost}; trying once more)", flush=True)
            if self.command("GET", "url") != url:
                self.command("POST", "url", {"url": url}, retry=False)

    def snapshot(self):
        """(the page's progress count, its report, its address) in one call."""
        value = self.run("return [window.gameProgress === undefined ? null : window.gameProgress,"
                         " window.gameReport || {}, document.URL];")
        progress, report, address = value
        if report:
            self.last_report = report
        return progress, report, address

    def screenshot(self):
        return base64.b64decode(self.command("GET", "screenshot"))

    def tap(self, x, y):
        self.command("POST", "actions", {"actions": [{
            "type": "pointer", "id": "finger", "parameters": {"pointerType": "touch"},
            "actions": [{"type": "pointerMove", "duration": 0, "x": x, "y": y, "origin": "viewport"},
                        {"type": "pointerDown", "button": 0}, {"type": "pause", "duration": 80},
                        {"type": "pointerUp", "button": 0}]}]})
        self.command("DELETE", "actions")

    def key(self, value):
        """A key pressed and let go (W3C key values: \ue00c is Escape)."""
        self.command("POST", "actions", {"actions": [{
            "type": "key", "id": "keyboard",
            "actions": [{"type": "keyDown", "value": value}, {"type": "keyUp", "value": value}]}]})
        self.command("DELETE", "actions")

    def set_hidden(self, hidden):
        """The tab hidden or shown, as the page sees it when the phone switches apps."""
        if hidden:
            self.run("Object.defineProperty(document, 'hidden', {value: true, configurable: true});"
                     "Object.defineProperty(document, 'visibilityState', {value: 'hidden', configurable: true});"
                     "document.dispatchEvent(new Event('visibilitychange'));")
        else:
            self.run("delete document.hidden; delete document.visibilityState;"
                     "document.dispatchEvent(new Event('visibilitychange'));")

    def console(self):
        try:
            return self.command("POST", "se/log", {"type": "browser"}) or []
        except Failure:
            return []

    def print_console(self, last=40):
        if self.session:
            for entry in self.console()[-last:]:
                print(f"  console: {entry.get('level')} {entry.get('message')}")

    def quit(self):
        if self.session:
            try:
                self.call("DELETE", f"/session/{self.session}", timeout=20)
            except Failure:
                pass
            self.session = None

    def report(self):
        """What the page has reported so far (web/shell.html keeps it in window.gameReport)."""
        report = self.run("return window.gameReport || {};")
        if report:
            self.last_report = report
        return report


def _stop_on_sigterm(signum, frame):
    # A timeout's SIGTERM unwinds like Ctrl-C, so the browser and the server are cleaned up on the way out.
    raise KeyboardInterrupt(f"signal {signum}")


class Browser:
    """The page's folder served on a free port and a chromedriver started on another; sessions of headless chromium,
    each with a profile of its own. Use as a context manager: everything started is stopped on the way out."""

    def __init__(self, site):
        self.site = site
        self.work = None
        self.processes = []
        self.drivers = []
        self.base = None
        self.server = None
        self.driver_port = None

    def __enter__(self):
        signal.signal(signal.SIGTERM, _stop_on_sigterm)
        self.work = tempfile.mkdtemp(prefix="web-browser-")
        self.start_server(0)
        # The free port may be taken between asking for it and chromedriver binding it: then try another.
        for attempt in range(3):
            port = free_port()
            chromedriver = self._spawn(["chromedriver", f"--port={port}"], stdout=subprocess.DEVNULL)
            probe = WebDriver(port)
            try:
                # A process starting, not the page: a fixed bound, generous for a loaded machine.
                wait_until("chromedriver to answer", lambda: chromedriver.poll() is not None or _answers(probe),
                           timeout=60)
            except Failure:
                pass
            if chromedriver.poll() is None and _answers(probe):
                self.driver_port = port
                break
            self._stop(chromedriver)
        check(self.driver_port, "chromedriver did not start on a free port (three tries)")
        return self

    def start_server(self, port):
        """serve-web on `port` (0: a free one; the same port again keeps the page's origin, its save and its
        service worker)."""
        self.server = self._spawn([sys.executable, os.path.join(ROOT, "scripts", "serve-web"), "--port", str(port),
                                   "--dir", self.site], stdout=subprocess.PIPE)
        line = self.server.stdout.readline()
        check("http://" in line, f"serve-web did not start: {line!r}")
        self.base = line[line.index("http://"):].strip()

    def stop_server(self):
        self._stop(self.server)
        self.processes.remove(self.server)

    def session(self, profile, extra_args=()):
        """A new browser with a fresh profile of that name."""
        driver = WebDriver(self.driver_port, profile)
        self.drivers.append(driver)

        def args(folder):
            listed = CHROME_ARGS + [f"--user-data-dir={os.path.join(self.work, folder)}"] + list(extra_args)
            if os.geteuid() == 0:
                listed.append("--no-sandbox")  # Chromium refuses to run as root with its sandbox
            return listed
        driver.start(args(profile), args(profile + "-again"))
        return driver

    def __exit__(self, *exc):
        for driver in self.drivers:
            driver.quit()
        for process in reversed(self.processes):
            self._stop(process)
        shutil.rmtree(self.work, ignore_errors=True)
        signal.signal(signal.SIGTERM, signal.SIG_DFL)
        return False

    def _spawn(self, command, stdout):
        # A process group of its own, so that stopping it takes along whatever it started (chromedriver's browsers).
        process = subprocess.Popen(command, stdout=stdout, stderr=subprocess.DEVNULL, text=True,
                                   start_new_session=True)
        self.processes.append(process)
        return process

    @staticmethod
    def _stop(process):
        try:
            os.killpg(process.pid, signal.SIGTERM)
        except ProcessLookupError:
            return
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            pass
        try:
            os.killpg(process.pid, signal.SIGKILL)  # what is left of the group: a browser its driver left behind
        except ProcessLookupError:
            pass
        process.wait()


def _answers(driver):
    try:
        return driver.call("GET", "/status", timeout=2, retry=False)
    except Failure:
        return None


def build_page(debug=False):
    """scripts/build-web; the page's folder, or a Failure with the build's last words."""
    build = subprocess.run([os.path.join(ROOT, "scripts", "build-web")] + (["--debug"] if debug else []),
                           capture_output=True, text=True)
    if build.returncode != 0:
        print(build.stdout[-4000:], build.stderr[-4000:], sep="\n")
        raise Failure("scripts/build-web failed")
    print(build.stdout.strip().splitlines()[-1])
    return os.path.join(ROOT, "build", "web-debug" if debug else "web", "site")
