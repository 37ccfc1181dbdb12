"""The page of the browser board served on localhost and opened in headless
Chromium through chromedriver (selenium), for the page's tests and figures.

Where no browser can be had, Unavailable says why: the callers skip."""
import functools
import http.server
import os
import shutil
import tempfile
import threading
import time

SKIP = 77


class Unavailable(Exception):
    """The page cannot be opened here (no page built, no browser, no driver)."""


class Server:
    """A static server of folder on 127.0.0.1, as any static server serves it."""

    def __init__(self, folder):
        class Quiet(http.server.SimpleHTTPRequestHandler):
            def log_message(self, *args):
                pass

        handler = functools.partial(Quiet, directory=folder)
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.url = "http://127.0.0.1:%d/" % self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


def find(program, *more):
    for name in (program,) + more:
        path = shutil.which(name)
        if path:
            return path
    return None


class Browser:
    """Headless Chromium with a fresh profile, closed network features, and a
    window wide enough that every panel pixel is 2 x 2 screen pixels."""

    def __init__(self, width=1280, height=900):
        try:
            from selenium import webdriver
            from selenium.webdriver.chrome.service import Service
        except ImportError as e:
            raise Unavailable("selenium is not installed for %s (Debian package python3-selenium; "
                              "./kex deps installs it): %s" % (os.sys.executable, e))
        chromium = find("chromium", "chromium-browser", "google-chrome")
        driver = find("chromedriver")
        if not chromium or not driver:
            raise Unavailable("chromium and chromedriver are needed (Debian packages chromium, "
                              "chromium-driver; ./kex deps installs them)")
        self.profile = tempfile.mkdtemp(prefix="kex-chromium-")
        options = webdriver.ChromeOptions()
        options.binary_location = chromium
        for a in ("--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                  "--disable-background-networking", "--disable-component-update", "--disable-sync",
                  "--disable-dev-shm-usage", "--window-size=%d,%d" % (width, height),
                  "--user-data-dir=" + self.profile):
            options.add_argument(a)
        try:
            self.driver = webdriver.Chrome(service=Service(driver), options=options)
        except Exception as e:  # the browser or its driver would not start
            shutil.rmtree(self.profile, ignore_errors=True)
            raise Unavailable("headless Chromium could not start: %s" % str(e).strip().splitlines()[0])
        self.driver.set_script_timeout(600)

    def run(self, script, *args):
        return self.driver.execute_script(script, *args)

    def run_async(self, script, *args):
        """Runs script with a callback as its last argument (arguments[arguments.length - 1])."""
        return self.driver.execute_async_script(script, *args)

    def open_page(self, url):
        """Opens the page and waits until the board is loaded; the page's
        load error when it fails."""
        self.driver.get(url)
        error = self.run_async(
            "const done = arguments[arguments.length - 1];"
            "const wait = () => window.Kex ? Kex.ready.then(() => done(null), e => done(String(e)))"
            "                              : setTimeout(wait, 20);"
            "wait();")
        if error:
            raise RuntimeError("the page did not load its board: " + error)

    def click_panel(self, x, y):
        """A real pointer click (press and release at once) on panel pixel (x, y)."""
        from selenium.webdriver.common.action_chains import ActionChains
        rect = self.run("const r = document.getElementById('panel').getBoundingClientRect();"
                        "return [r.left, r.top, r.width, r.height];")
        left, top, width, height = rect
        cx = int(left + (x + 0.5) * width / 480)
        cy = int(top + (y + 0.5) * height / 272)
        actions = ActionChains(self.driver)
        actions.w3c_actions.pointer_action.move_to_location(cx, cy)
        actions.w3c_actions.pointer_action.click()
        actions.perform()

    def close(self):
        try:
            self.driver.quit()
        finally:
            shutil.rmtree(self.profile, ignore_errors=True)


def wait_for(what, limit_s, condition, poll_s=0.1):
    """Polls condition until it gives a true value (returned); raises
    TimeoutError naming what after limit_s seconds."""
    end = time.monotonic() + limit_s
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > end:
            raise TimeoutError("%s did not happen within %d s" % (what, limit_s))
        time.sleep(poll_s)
