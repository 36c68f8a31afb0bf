"""What the browser scripts of tests/web share: the page served on a free port, Debian's chromium driven through
chromedriver (plain W3C WebDriver calls) with a phone's screen and touch emulated, and the processes cleaned up
however the script ends (an exception, Ctrl-C or SIGTERM from a timeout)."""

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


class Failure(Exception):
    pass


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


class WebDriver:
    """The few W3C WebDriver commands the scripts need, over HTTP: one browser session."""

    def __init__(self, port):
        self.base = f"http://127.0.0.1:{port}"
        self.session = None

    def call(self, method, path, body=None, timeout=120):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.base + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=timeout) as response:
                return json.loads(response.read() or b"{}").get("value")
        except urllib.error.HTTPError as error:
            detail = error.read().decode(errors="replace")[:2000]
            raise Failure(f"WebDriver {method} {path}: {error.code} {detail}") from None
        except OSError as error:
            raise Failure(f"WebDriver {method} {path}: no answer from chromedriver ({error})") from None

    def start(self, chrome_args):
        capabilities = {"alwaysMatch": {
            "browserName": "chrome",
            "goog:chromeOptions": {"binary": shutil.which("chromium"), "args": chrome_args,
                                   "mobileEmulation": {"deviceMetrics": PHONE, "userAgent": PHONE_AGENT}},
            "goog:loggingPrefs": {"browser": "ALL"},
        }}
        value = self.call("POST", "/session", {"capabilities": capabilities})
        self.session = value["sessionId"]

    def command(self, method, name, body=None, timeout=120):
        return self.call(method, f"/session/{self.session}/{name}", body, timeout)

    def run(self, script, *args):
        return self.command("POST", "execute/sync", {"script": script, "args": list(args)})

    def open(self, url):
        self.command("POST", "url", {"url": url})

    def screenshot(self):
        return base64.b64decode(self.command("GET", "screenshot"))

    def tap(self, x, y):
        self.command("POST", "actions", {"actions": [{
            "type": "pointer", "id": "finger", "parameters": {"pointerType": "touch"},
            "actions": [{"type": "pointerMove", "duration": 0, "x": x, "y": y, "origin": "viewport"},
                        {"type": "pointerDown", "button": 0}, {"type": "pause", "duration": 80},
                        {"type": "pointerUp", "button": 0}]}]})
        self.command("DELETE", "actions")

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
        return self.run("return window.gameReport || {};")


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
        self.driver_port = None

    def __enter__(self):
        signal.signal(signal.SIGTERM, _stop_on_sigterm)
        self.work = tempfile.mkdtemp(prefix="web-browser-")
        server = self._spawn([sys.executable, os.path.join(ROOT, "scripts", "serve-web"), "--port", "0",
                              "--dir", self.site], stdout=subprocess.PIPE)
        line = server.stdout.readline()
        check("http://" in line, f"serve-web did not start: {line!r}")
        self.base = line[line.index("http://"):].strip()
        # The free port may be taken between asking for it and chromedriver binding it: then try another.
        for attempt in range(3):
            port = free_port()
            chromedriver = self._spawn(["chromedriver", f"--port={port}"], stdout=subprocess.DEVNULL)
            probe = WebDriver(port)
            try:
                wait_until("chromedriver to answer", lambda: chromedriver.poll() is not None or _answers(probe),
                           timeout=30)
            except Failure:
                pass
            if chromedriver.poll() is None and _answers(probe):
                self.driver_port = port
                break
            self._stop(chromedriver)
        check(self.driver_port, "chromedriver did not start on a free port (three tries)")
        return self

    def session(self, profile, extra_args=()):
        """A new browser with a fresh profile of that name."""
        driver = WebDriver(self.driver_port)
        self.drivers.append(driver)
        args = CHROME_ARGS + [f"--user-data-dir={os.path.join(self.work, profile)}"] + list(extra_args)
        if os.geteuid() == 0:
            args.append("--no-sandbox")  # Chromium refuses to run as root with its sandbox
        driver.start(args)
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
        return driver.call("GET", "/status", timeout=2)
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
    return os.path.join(ROOT, "build", "web-debug" if debug else "web")
