#!/usr/bin/env python3
"""The browser board's page, served on localhost and opened in headless
Chromium (selenium and chromedriver), and its port in node.

  web_test.py tour     the tour script and each game's endings in fast mode:
                       every screenshot equals the host's golden image, bit for bit
  web_test.py pointer  calibration and a tic-tac-toe move clicked with real
                       pointer events in real time: the final frame equals the
                       host's after the same steps (kexsim headless), and kexsim
                       replaying the page's recording of the session ends on it too
  web_test.py port     the checks every board's port passes, in node, and a
                       task that overruns its stack is stopped by name

Options: --site DIR (the built page), --golden DIR, --scripts DIR,
--kexsim PATH, --sdcard DIR, --out DIR, --port-checks FILE.js.
Exits 0 passed, 1 failed, 77 skipped (with a message: no page, no browser).
"""
import argparse
import base64
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pngfile  # noqa: E402
import webpage  # noqa: E402

W, H = 480, 272

# The tour's screenshots and the golden images of the same screens (as the
# host's and the emulated board's tour tests have them).
TOUR_SHOTS = [("title.png", "title"), ("ttt.png", "ttt_answered"), ("c4.png", "c4_answered"),
              ("tilt.png", "tilt_ready")]

# After calibration: the title screen's tic-tac-toe choice, then an X in the
# centre, which the computer answers.
TTT_BUTTON = (330, 235)
CENTRE = (137, 135)


class Failed(Exception):
    pass


def difference(rgb, reference):
    """None when equal, else how many pixels differ and where the first is."""
    if rgb == reference:
        return None
    if len(rgb) != len(reference):
        return "a picture of %d bytes, not %d" % (len(rgb), len(reference))
    diff = [i // 3 for i in range(0, len(rgb), 3) if rgb[i:i + 3] != reference[i:i + 3]]
    return "%d pixels differ, the first at (%d, %d)" % (len(diff), diff[0] % W, diff[0] // W)


def golden(args, name):
    w, h, rgb = pngfile.read_rgb(os.path.join(args.golden, name + ".png"))
    if (w, h) != (W, H):
        raise Failed("%s.png is %d x %d" % (name, w, h))
    return rgb


def page(args, server, browser, query):
    browser.open_page(server.url + "index.html" + query)


def run_fast(browser, server, text, language=""):
    """Runs a script in fast mode on a fresh page (the board runs once)."""
    browser.open_page(server.url + "index.html?fast")
    result = browser.run_async(
        "const done = arguments[arguments.length - 1];"
        "Kex.runScript(arguments[0], {autoCalibrate: true, language: arguments[1]}).then(done, e => done("
        "{reason: 'page error', code: -1, timeMs: 0, wallMs: 1, message: String(e), shots: []}));",
        text, language)
    if result["reason"] != "stopped" or result["code"] != 0:
        raise Failed("the script ended with %s (%d): %s\n%s" % (result["reason"], result["code"],
                     result["message"], browser.run("return Kex.console();")))
    return result


def compare_shots(args, browser, shots):
    """The faults of the page's screenshots against their golden images."""
    faults = []
    for shot, name in shots:
        rgb = base64.b64decode(browser.run("return Kex.shotRgb(arguments[0]) || '';", shot))
        what = difference(rgb, golden(args, name))
        if what:
            kept = os.path.join(args.out, shot.replace("/", "_"))
            if len(rgb) == W * H * 3:
                pngfile.write_rgb(kept, W, H, rgb)
            faults.append("%s against golden %s.png: %s (the page's picture: %s)" % (shot, name, what, kept))
    return faults


def test_tour(args, server, browser):
    """The tour, then each game played to each of its endings (the scripts of
    the host's tests), in fast mode."""
    with open(os.path.join(args.scripts, "tour.kexsim")) as f:
        result = run_fast(browser, server, f.read())
    print("fast mode: the tour, %d virtual ms in %d wall ms" % (result["timeMs"], result["wallMs"]))
    if result["shots"] != [shot for shot, _ in TOUR_SHOTS]:
        raise Failed("the tour's screenshots are %s, not %s" % (result["shots"], [s for s, _ in TOUR_SHOTS]))
    faults = compare_shots(args, browser, TOUR_SHOTS)
    endings = sorted(n[:-len(".kexsim")] for n in os.listdir(os.path.join(args.scripts, "endings"))
                     if n.endswith(".kexsim"))
    if not endings:
        raise Failed("no ending scripts in %s/endings" % args.scripts)
    for name in endings:
        with open(os.path.join(args.scripts, "endings", name + ".kexsim")) as f:
            result = run_fast(browser, server, f.read())
        faults += compare_shots(args, browser, [(name + ".png", "endings/" + name)])
    # The tour again in German, against the host's German goldens.
    with open(os.path.join(args.scripts, "tour.kexsim")) as f:
        run_fast(browser, server, f.read(), "de")
    faults += compare_shots(args, browser, [(shot, "de/" + name) for shot, name in TOUR_SHOTS])
    if faults:
        raise Failed("\n".join(faults))
    print("the tour's %d screenshots (in English and German) and the %d endings equal the host's golden images"
          % (len(TOUR_SHOTS), len(endings)))


def frame(browser):
    return base64.b64decode(browser.run("return Kex.frameRgb();"))


def host_reference(args):
    """The host's final frame after the same steps: the simulated finger
    touches the same calibration points, then the same two taps."""
    script = os.path.join(args.out, "move.kexsim")
    with open(script, "w") as f:
        f.write("# calibration by the simulated finger, then the same taps as the page's test\n"
                "wait 6000\ntap %d %d\nwait 400\ntap %d %d\nwait 2000\nshot move.png\nquit\n"
                % (TTT_BUTTON + CENTRE))
    run = subprocess.run([args.kexsim, "--headless", "--auto-calibrate", "--quiet", "--sdcard", args.sdcard,
                          "--script", script, "--screenshot-dir", args.out],
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=300)
    if run.returncode != 0:
        raise Failed("kexsim ended with status %d:\n%s" % (run.returncode, run.stdout))
    return pngfile.read_rgb(os.path.join(args.out, "move.png"))[2]


def test_pointer(args, server, browser):
    reference = host_reference(args)
    title = golden(args, "title")
    page(args, server, browser, "")
    # The four calibration targets, each clicked where the simulated finger
    # would touch it, once it is shown.
    for corner in range(4):
        target = webpage.wait_for(
            "calibration target %d" % corner, 120,
            lambda: (lambda t: t if t and t["corner"] == corner else None)(
                browser.run("return Kex.calibrationTarget();")))
        print("calibration target %d at (%d, %d)" % (corner, target["x"], target["y"]))
        if corner == 3:
            at_last_corner = frame(browser)
        browser.click_panel(target["x"], target["y"])
    # Then the check target in the middle: the corner targets are gone, and
    # the middle and the window's former title bar above it have changed.
    def pixel(rgb, x, y):
        i = (y * W + x) * 3
        return rgb[i:i + 3]

    def check_target_shown():
        if browser.run("return Kex.calibrationTarget();"):
            return False
        now = frame(browser)
        return all(pixel(now, W // 2, y) != pixel(at_last_corner, W // 2, y)
                   for y in (H // 2, H // 2 - 56))
    webpage.wait_for("the calibration's check target", 120, check_target_shown)
    print("check target at (%d, %d)" % (W // 2, H // 2))
    browser.click_panel(W // 2, H // 2)
    webpage.wait_for("the title screen", 120, lambda: frame(browser) == title)
    print("the title screen equals golden title.png")
    browser.click_panel(*TTT_BUTTON)

    # The next screen is up when the panel has left the title and holds still.
    shown = {"before": None}

    def settled():
        now = frame(browser)
        still = now != title and now == shown["before"]
        shown["before"] = now
        return still
    webpage.wait_for("the tic-tac-toe screen", 60, settled, poll_s=0.3)
    browser.click_panel(*CENTRE)
    try:
        webpage.wait_for("the computer's answer", 60, lambda: frame(browser) == reference, poll_s=0.2)
    except TimeoutError:
        last = frame(browser)
        kept = os.path.join(args.out, "page_move.png")
        pngfile.write_rgb(kept, W, H, last)
        raise Failed("the page's final frame is not the host's (%s): %s; the page's: %s, the host's: %s"
                     % (difference(last, reference), "see the pictures", kept,
                        os.path.join(args.out, "move.png")))
    state = browser.run("return Kex.state();")
    if state["ended"]:
        raise Failed("the run ended: %s" % state["result"])
    print("the final frame equals the host's after the same steps (virtual %d ms)" % state["virtualMs"])

    # What the page recorded, replayed by kexsim: the same presses at the
    # same virtual times give the same frame.
    recording = browser.run("return Kex.recording();")
    if recording.count("\ndown ") != 7 or recording.count("\nup\n") != 7:
        raise Failed("the recording does not hold the seven clicks:\n" + recording)
    replay = os.path.join(args.out, "replay.kexsim")
    with open(replay, "w") as f:
        f.write(recording.replace("\nquit\n", "\nshot replay.png\nquit\n"))
    run = subprocess.run([args.kexsim, "--headless", "--quiet", "--sdcard", args.sdcard, "--script", replay,
                          "--screenshot-dir", args.out],
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=300)
    if run.returncode != 0:
        raise Failed("kexsim replaying the page's recording ended with status %d:\n%s" % (run.returncode, run.stdout))
    what = difference(pngfile.read_rgb(os.path.join(args.out, "replay.png"))[2], reference)
    if what:
        raise Failed("kexsim replaying the page's recording (%s) ends on another frame: %s" % (replay, what))
    print("kexsim replaying the page's recording ends on the same frame")


def test_port(args):
    node = webpage.find("node", "nodejs")
    if not node:
        raise webpage.Unavailable("node is not installed (Debian package nodejs)")
    if not os.path.exists(args.port_checks):
        raise webpage.Unavailable("no %s (the WebAssembly build makes it: ./kex web)" % args.port_checks)
    run = subprocess.run([node, "--no-experimental-fetch", args.port_checks], stdout=subprocess.PIPE,
                         stderr=subprocess.STDOUT, text=True, timeout=300)
    print(run.stdout, end="")
    if run.returncode != 0 or "port: ok" not in run.stdout or "port: FAILED" in run.stdout:
        raise Failed("the port checks ended with status %d" % run.returncode)
    # A task whose frame reaches below its stack stops the program, named.
    run = subprocess.run([node, "--no-experimental-fetch", args.port_checks, "--overrun-test"],
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=300)
    said = "\n".join(line for line in run.stdout.splitlines() if len(line) < 300)
    if run.returncode == 0 or 'kexweb: fatal: task "Overrun" overran its stack' not in said:
        raise Failed("a task that overran its stack was not stopped by name (status %d):\n%s"
                     % (run.returncode, said))
    print("a task that overran its stack stopped the program: %s" % said.splitlines()[0])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("test", choices=["tour", "pointer", "port"])
    parser.add_argument("--site")
    parser.add_argument("--golden")
    parser.add_argument("--scripts")
    parser.add_argument("--kexsim")
    parser.add_argument("--sdcard")
    parser.add_argument("--out")
    parser.add_argument("--port-checks")
    args = parser.parse_args()
    if args.out:
        shutil.rmtree(args.out, ignore_errors=True)
        os.makedirs(args.out)
    server = browser = None
    try:
        if args.test == "port":
            test_port(args)
        else:
            if not os.path.exists(os.path.join(args.site, "kexweb.wasm")):
                raise webpage.Unavailable("no page in %s (the WebAssembly build makes it: ./kex web)" % args.site)
            server = webpage.Server(args.site)
            browser = webpage.Browser()
            started = time.monotonic()
            (test_tour if args.test == "tour" else test_pointer)(args, server, browser)
            print("(%.1f s in the browser)" % (time.monotonic() - started))
    except webpage.Unavailable as e:
        print("SKIPPED: %s" % e)
        return webpage.SKIP
    except (Failed, TimeoutError, RuntimeError) as e:
        print("FAILED: %s" % e)
        if browser:
            print("the page's console:\n" + (browser.run("return window.Kex ? Kex.console() : '';") or ""))
        return 1
    finally:
        if browser:
            browser.close()
        if server:
            server.close()
    print("PASSED")
    return 0


if __name__ == "__main__":
    sys.exit(main())
