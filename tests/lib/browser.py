"""Serves a folder on 127.0.0.1 and drives Debian's Chromium, headless, through
chromium-driver: for the web page's tests and its benchmark.

Runs with Debian's own Python (/usr/bin/python3), where python3-selenium is.
Each call takes a free port and a fresh profile folder, so that several runs
can go on side by side.
"""

import contextlib
import functools
import http.server
import shutil
import tempfile
import threading

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"


class _Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, ".wasm": "application/wasm"}

    def log_request(self, code="-", size="-"):
        self.server.requests.append((self.command, self.path, int(code) if isinstance(code, int) else code))

    def log_message(self, *args):
        pass


@contextlib.contextmanager
def serve(folder):
    """Serves `folder` on a port the system picks; yields the base address and
    the list of requests seen, as (method, path, status)."""
    handler = functools.partial(_Handler, directory=str(folder))
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    server.requests = []
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    try:
        yield f"http://127.0.0.1:{server.server_address[1]}/", server.requests
    finally:
        server.shutdown()
        server.server_close()


@contextlib.contextmanager
def chromium(width=1000, height=800, language=None, downloads=None):
    """Headless Chromium with a fresh profile, its console kept for
    get_log('browser'); `language` (such as "it") is the one it tells pages,
    and files a page downloads go to the folder `downloads`."""
    profile = tempfile.mkdtemp(prefix="varcanza-chromium-")
    options = webdriver.ChromeOptions()
    if language:
        options.add_argument(f"--lang={language}")
        options.add_experimental_option("prefs", {"intl.accept_languages": language})
    options.binary_location = CHROMIUM
    for argument in (
        "--headless",
        "--no-sandbox",
        "--disable-gpu",
        "--disable-quic",
        "--no-first-run",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
        "--disable-extensions",
        "--disable-dev-shm-usage",
        "--hide-scrollbars",
        f"--user-data-dir={profile}",
        f"--window-size={width},{height}",
    ):
        options.add_argument(argument)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    driver = None
    try:
        driver = webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)
        if downloads:
            driver.execute_cdp_cmd("Browser.setDownloadBehavior",
                                   {"behavior": "allow", "downloadPath": str(downloads)})
        yield driver
    finally:
        if driver is not None:
            driver.quit()
        shutil.rmtree(profile, ignore_errors=True)


def run_async(driver, body, *args):
    """Runs the body of an async JavaScript function in the page (its
    arguments as `args`) and returns what it returns; a thrown error fails."""
    result = driver.execute_async_script(
        "const done = arguments[arguments.length - 1];"
        "const args = Array.from(arguments).slice(0, -1);"
        f"(async (args) => {{ {body} }})(args).then((value) => done({{value}}),"
        " (error) => done({error: String(error && error.stack || error)}));",
        *args,
    )
    if "error" in result:
        raise AssertionError(f"in the page: {result['error']}")
    return result.get("value")
