#!/usr/bin/env python3
"""Figures of the browser board's page, measured in headless Chromium:

  - the page's size: the board (kexweb.wasm, kexweb.js), the page's own files,
    the card (resources.kxr); as served and compressed with gzip -9
  - the time from loading the page to the first calibration target on its
    panel (page time: from navigation start to the frame that shows it)
  - virtual seconds per wall second of the tour script in fast mode, beside
    kexsim's (headless, the same script)
  - a screenshot of the page (the title screen after the simulated finger
    calibrated), written to --screenshot

  page_figures.py --site build-web/site --kexsim build/sim/kexsim --sdcard build/sdcard
                  --scripts tests/app/scripts [--runs 5] [--screenshot FILE.png]
"""
import argparse
import gzip
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "web"))
import webpage  # noqa: E402


def size_line(site, names):
    raw = sum(os.path.getsize(os.path.join(site, n)) for n in names)
    packed = sum(len(gzip.compress(open(os.path.join(site, n), "rb").read(), 9)) for n in names)
    return raw, packed


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--site", required=True)
    parser.add_argument("--kexsim", required=True)
    parser.add_argument("--sdcard", required=True)
    parser.add_argument("--scripts", required=True)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--screenshot")
    args = parser.parse_args()

    print("page size (bytes as served / gzip -9):")
    for what, names in (("board, WebAssembly", ["kexweb.wasm"]), ("board, JavaScript", ["kexweb.js"]),
                        ("page (HTML, CSS, JavaScript)", ["index.html", "kex.css", "kex.js"]),
                        ("data (resources.kxr)", ["resources.kxr"])):
        raw, packed = size_line(args.site, names)
        print("  %-30s %9d  %9d" % (what, raw, packed))

    with open(os.path.join(args.scripts, "tour.kexsim")) as f:
        tour = f.read()
    server = webpage.Server(args.site)
    try:
        browser = webpage.Browser()
    except webpage.Unavailable as e:
        print("no browser: %s" % e)
        server.close()
        return 1
    try:
        first = []
        for _ in range(args.runs):
            browser.open_page(server.url + "index.html")
            first.append(webpage.wait_for("the first calibration target", 120,
                                          lambda: browser.run("return Kex.state().firstTargetMs;")))
        print("load to the first calibration target: median %.0f ms (of %s)" %
              (statistics.median(first), ", ".join("%.0f" % t for t in first)))

        page_rates = []
        virtual_ms = 0
        for _ in range(args.runs):
            browser.open_page(server.url + "index.html?fast")
            r = browser.run_async("const done = arguments[arguments.length - 1];"
                                  "Kex.runScript(arguments[0], {autoCalibrate: true}).then(done, e => done("
                                  "{reason: 'page error', code: -1, message: String(e)}));", tour)
            if r["reason"] != "stopped" or r["code"] != 0:
                raise RuntimeError("the tour ended with %s: %s" % (r["reason"], r["message"]))
            virtual_ms = r["timeMs"]
            page_rates.append(r["timeMs"] / r["wallMs"])
        kexsim_rates = []
        for _ in range(args.runs):
            t = time.monotonic()
            subprocess.run([args.kexsim, "--headless", "--auto-calibrate", "--quiet", "--sdcard", args.sdcard,
                            "--script", os.path.join(args.scripts, "tour.kexsim"), "--screenshot-dir",
                            "/tmp"], check=True, stdout=subprocess.DEVNULL)
            kexsim_rates.append(virtual_ms / 1000.0 / (time.monotonic() - t))
        print("tour (%.1f virtual s), virtual seconds per wall second: page in fast mode %.1f, kexsim %.1f "
              "(medians of %d)" % (virtual_ms / 1000.0, statistics.median(page_rates),
                                   statistics.median(kexsim_rates), args.runs))

        if args.screenshot:
            # A window that shows the panel at twice its size and the controls below it.
            shooter = webpage.Browser(width=1040, height=1010)
            try:
                shooter.open_page(server.url + "index.html?autocal")
                webpage.wait_for("the title screen", 120,
                                 lambda: shooter.run("return Kex.state().virtualMs;") > 7000)
                shooter.driver.save_screenshot(args.screenshot)
            finally:
                shooter.close()
            print("screenshot of the page: %s" % args.screenshot)
    finally:
        browser.close()
        server.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
