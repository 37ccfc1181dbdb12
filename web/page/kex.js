// The page of the browser board: loads the board (kexweb.js, kexweb.wasm),
// puts resources.kxr into the card's folder and runs the demo once.
//
//   index.html                  real time: the pen, the tilt and the card from the page
//   index.html?autocal          ... with the simulated finger calibrating
//   index.html?lang=Deutsch     ... starting in that language, when the demo offers one
//   index.html?script=FILE      fast: runs the script FILE (a path on the same server)
//   index.html?fast             fast: waits for window.Kex.runScript(text)
//
// window.Kex is the page's small interface for tests and tools:
//   Kex.ready                   a promise, kept once the board is loaded
//   Kex.runScript(text, {autoCalibrate, language})
//                               runs a script in fast mode; a promise of the
//                               run's end {reason, code, timeMs, message, wallMs, shots}
//   Kex.shots()                 the screenshots so far: [{name, width, height, data (RGBA)}]
//   Kex.shotRgb(name), Kex.frameRgb()
//                               a screenshot, or the panel now, as base64 RGB bytes
//   Kex.calibrationTarget()     the calibration target shown now, {corner, x, y}, or null
//   Kex.state()                 {started, ended, fast, result, frames, virtualMs,
//                                firstTargetMs (page time when a target was first shown)}
//   Kex.console()               what the board printed
//   Kex.recording()             what the person did so far, as a kexsim script
"use strict";
(function () {
  const W = 480, H = 272;
  const params = new URLSearchParams(location.search);
  const $ = (id) => document.getElementById(id);
  const canvas = $("panel");
  const ctx = canvas.getContext("2d");

  let board = null;         // the Emscripten module of the board
  let started = false, ended = false, fast = false;
  let result = null;
  let runStartMs = 0;
  let shownFrame = -1;      // the frame count drawn last
  let firstTargetMs = null;
  let targetXy = 0;         // two ints of the board's memory for calibrationTarget
  let consoleText = "";
  const shots = [];
  const endWaiters = [];

  // ---- what the page says -----------------------------------------------------

  function say(text, isError) {
    const s = $("status");
    s.textContent = text;
    s.classList.toggle("error", !!isError);
  }

  function addConsole(text) {
    consoleText += text;
    const pre = $("console");
    pre.textContent += text;
    pre.scrollTop = pre.scrollHeight;
  }

  function seconds(ms) {
    return (ms / 1000).toFixed(1) + " s";
  }

  // ---- the board ----------------------------------------------------------------

  const ready = (async () => {
    if (typeof KexBoard !== "function") throw new Error("kexweb.js did not load");
    board = await KexBoard({
      print: (line) => addConsole(line + "\n"),
      printErr: (line) => addConsole(line + "\n"),
      onAbort: (what) => finish("aborted", -1, String(what)),
    });
    board.kexShot = addShot;
    board.kexEnded = onEnded;
    targetXy = board._malloc(8);
    board.FS.mkdir("/card");
    try {
      const r = await fetch("resources.kxr");
      if (!r.ok) throw new Error(r.status + " " + r.statusText);
      board.FS.writeFile("/card/resources.kxr", new Uint8Array(await r.arrayBuffer()));
    } catch (e) {
      addConsole("kexweb: resources.kxr could not be loaded (" + e.message + "): the card is empty\n");
    }
    await setUpLanguages();
    return board;
  })();

  function cString(text) {
    const n = board.lengthBytesUTF8(text) + 1;
    const p = board._malloc(n);
    board.stringToUTF8(text, p, n);
    return p;
  }

  function start(options) {
    if (started) throw new Error("the board runs once: reload the page to run again");
    started = true;
    fast = !!options.fast;
    runStartMs = performance.now();
    const script = cString(options.script || "");
    const language = cString(options.language || "");
    say(fast ? "Fast mode: running the script..." : "Running in real time");
    // Returns whenever the run waits; its end comes through onEnded.
    try {
      board._kexweb_start(fast ? 1 : 0, options.autoCalibrate ? 1 : 0, script, language);
    } catch (e) {
      finish("aborted", -1, String(e));
      return;
    }
    board._free(script);
    board._free(language);
    setControls();
  }

  function onEnded(reason, code, timeMs, message) {
    ended = true;
    result = { reason, code, timeMs, message, wallMs: performance.now() - runStartMs,
               shots: shots.map((s) => s.name) };
    const fine = ["stopped", "exit", "all tasks ended", "time limit"].includes(reason);
    let text = fine && code === 0
      ? "The run ended at " + seconds(timeMs) + " of virtual time"
      : "The run ended: " + reason + (code ? " (" + code + ")" : "") + " at " + seconds(timeMs) +
        (message ? ": " + message : "");
    if (fast) text += " (" + seconds(result.wallMs) + " on the wall clock)";
    say(text, !(fine && code === 0));
    setControls();
    draw();
    endWaiters.splice(0).forEach((f) => f(result));
  }

  // The board stopped for good (a fault that aborted it), or could not start.
  function finish(reason, code, message) {
    if (ended) return;
    onEnded(reason, code, started ? board._kexweb_now_ms() : 0, message + " (see the console)");
  }

  function live() {
    return started && !ended && !fast;
  }

  // ---- the panel ----------------------------------------------------------------

  // Each panel pixel becomes a square of whole device pixels when the page is
  // wide enough; a narrower page scales it down.
  function fit() {
    const dpr = window.devicePixelRatio || 1;
    const room = Math.min(document.documentElement.clientWidth - 24, 1000) * dpr;
    let scale = Math.floor(room / W);
    if (scale < 1) scale = room / W;
    canvas.style.width = (W * scale) / dpr + "px";
    canvas.style.height = (H * scale) / dpr + "px";
  }
  window.addEventListener("resize", fit);
  fit();

  function target() {
    const corner = board._kexweb_calibration_target(targetXy);
    if (corner < 0) return null;
    const xy = new Int32Array(board.HEAPU8.buffer, targetXy, 2);
    return { corner, x: xy[0], y: xy[1] };
  }

  let lastStatusMs = 0;
  function draw() {
    if (!board || !started) return;
    const n = board._kexweb_frame_count();
    if (n !== shownFrame) {
      shownFrame = n;
      const pixels = new Uint8ClampedArray(board.HEAPU8.buffer, board._kexweb_frame(), W * H * 4);
      ctx.putImageData(new ImageData(pixels, W, H), 0, 0);
      if (firstTargetMs === null && target()) firstTargetMs = performance.now();
    }
    const now = performance.now();
    if (!ended && now - lastStatusMs > 250) {
      lastStatusMs = now;
      const v = board._kexweb_now_ms();
      say(fast ? "Fast mode: " + seconds(v) + " of virtual time in " + seconds(now - runStartMs)
               : "Running in real time: " + seconds(v));
    }
  }
  function frameLoop() {
    draw();
    requestAnimationFrame(frameLoop);
  }
  requestAnimationFrame(frameLoop);

  // ---- the pen: mouse, touch or stylus -------------------------------------------

  let pen = null;  // {id, x, y} while pressed
  function panelPoint(e) {
    const r = canvas.getBoundingClientRect();
    const x = Math.floor(((e.clientX - r.left) * W) / r.width);
    const y = Math.floor(((e.clientY - r.top) * H) / r.height);
    return { x: Math.min(W - 1, Math.max(0, x)), y: Math.min(H - 1, Math.max(0, y)) };
  }
  canvas.addEventListener("pointerdown", (e) => {
    if (!live() || pen || !e.isPrimary || (e.pointerType === "mouse" && e.button !== 0)) return;
    e.preventDefault();
    const p = panelPoint(e);
    pen = { id: e.pointerId, x: p.x, y: p.y };
    canvas.setPointerCapture(e.pointerId);
    board._kexweb_pen(0, p.x, p.y);
  });
  canvas.addEventListener("pointermove", (e) => {
    if (!pen || e.pointerId !== pen.id || !live()) return;
    const p = panelPoint(e);
    if (p.x === pen.x && p.y === pen.y) return;
    pen.x = p.x;
    pen.y = p.y;
    board._kexweb_pen(1, p.x, p.y);
  });
  function penUp(e) {
    if (!pen || e.pointerId !== pen.id) return;
    pen = null;
    if (live()) board._kexweb_pen(2, 0, 0);
  }
  canvas.addEventListener("pointerup", penUp);
  canvas.addEventListener("pointercancel", penUp);
  canvas.addEventListener("contextmenu", (e) => e.preventDefault());

  // ---- the tilt: the pad, the arrow keys, the device ---------------------------------

  const MAX_PAD_DEG = 20;
  const keyTilt = { x: 0, y: 0 };
  let padTilt = null;     // while the pad is dragged
  let deviceTilt = null;  // while the device's orientation is followed
  let sentTilt = "0,0";

  function sendTilt() {
    if (!live()) return;
    const t = padTilt || (keyTilt.x || keyTilt.y ? keyTilt : null) || deviceTilt || { x: 0, y: 0 };
    const x = Math.round(t.x * 100), y = Math.round(t.y * 100);  // hundredths of a degree
    const now = x + "," + y;
    if (now === sentTilt) return;
    sentTilt = now;
    board._kexweb_tilt(x, y);
  }

  const pad = $("tilt"), knob = $("tilt-knob");
  let padId = null;
  function padMove(e) {
    const r = pad.getBoundingClientRect();
    const radius = r.width / 2;
    let dx = (e.clientX - r.left - radius) / radius;
    let dy = (e.clientY - r.top - radius) / radius;
    const d = Math.hypot(dx, dy);
    if (d > 1) {
      dx /= d;
      dy /= d;
    }
    knob.style.transform = "translate(" + dx * (radius - 14) + "px," + dy * (radius - 14) + "px)";
    // Whole tenths of a degree; screen y grows downwards, the board's tilt up.
    padTilt = { x: Math.round(dx * MAX_PAD_DEG * 10) / 10, y: Math.round(-dy * MAX_PAD_DEG * 10) / 10 };
    sendTilt();
  }
  pad.addEventListener("pointerdown", (e) => {
    if (!live() || padId !== null) return;
    padId = e.pointerId;
    pad.setPointerCapture(padId);
    padMove(e);
  });
  pad.addEventListener("pointermove", (e) => {
    if (e.pointerId === padId) padMove(e);
  });
  function padUp(e) {
    if (e.pointerId !== padId) return;
    padId = null;
    padTilt = null;  // back to flat, as a hand lets go
    knob.style.transform = "";
    sendTilt();
  }
  pad.addEventListener("pointerup", padUp);
  pad.addEventListener("pointercancel", padUp);

  const KEYS = { ArrowLeft: ["x", -1], ArrowRight: ["x", 1], ArrowUp: ["y", 1], ArrowDown: ["y", -1] };
  document.addEventListener("keydown", (e) => {
    const k = KEYS[e.key];
    if (!k || !live() || e.target.tagName === "SELECT") return;
    e.preventDefault();
    if (e.repeat) return;
    keyTilt[k[0]] = k[1] * (e.shiftKey ? 15 : 6);
    sendTilt();
  });
  document.addEventListener("keyup", (e) => {
    const k = KEYS[e.key];
    if (!k || !live()) return;
    keyTilt[k[0]] = 0;
    sendTilt();
  });

  // The device's orientation, relative to how it was held when the player
  // turned it on, in the frame of the screen as the player sees it.
  const orientationButton = $("orientation");
  let baseline = null;
  function onOrientation(e) {
    if (e.beta === null || e.gamma === null) return;
    const right = e.gamma, top = -e.beta;  // the right edge down, the top edge down
    const angle = ((screen.orientation && screen.orientation.angle) || window.orientation || 0) % 360;
    let t;
    if (angle === 90) t = { x: -top, y: right };
    else if (angle === 270 || angle === -90) t = { x: top, y: -right };
    else if (angle === 180) t = { x: -right, y: -top };
    else t = { x: right, y: top };
    if (!baseline) baseline = t;
    const clamp = (v) => Math.max(-90, Math.min(90, Math.round(v * 2) / 2));
    deviceTilt = { x: clamp(t.x - baseline.x), y: clamp(t.y - baseline.y) };
    sendTilt();
  }
  // Offered where the page runs on a device held in the hand (a touch screen).
  if ("DeviceOrientationEvent" in window && matchMedia("(any-pointer: coarse)").matches)
    orientationButton.hidden = false;
  orientationButton.addEventListener("click", async () => {
    if (orientationButton.getAttribute("aria-pressed") === "true") {
      window.removeEventListener("deviceorientation", onOrientation);
      orientationButton.setAttribute("aria-pressed", "false");
      deviceTilt = null;
      sendTilt();
      return;
    }
    // Some browsers ask the player first, and only from a click.
    if (typeof DeviceOrientationEvent.requestPermission === "function") {
      try {
        if ((await DeviceOrientationEvent.requestPermission()) !== "granted") throw new Error("refused");
      } catch (e) {
        say("The page may not read the device's orientation (" + e.message + ")", true);
        return;
      }
    }
    baseline = null;
    window.addEventListener("deviceorientation", onOrientation);
    orientationButton.setAttribute("aria-pressed", "true");
  });

  // ---- the card, the recording, the language, start again ----------------------------

  const cardButton = $("card");
  let cardIn = true;
  cardButton.addEventListener("click", () => {
    if (!live()) return;
    cardIn = !cardIn;
    board._kexweb_card(cardIn ? 1 : 0);
    cardButton.textContent = cardIn ? "Pull the card" : "Put the card back";
  });

  $("recording").addEventListener("click", () => {
    if (!started) return;
    const text = window.Kex.recording();
    const a = document.createElement("a");
    a.href = URL.createObjectURL(new Blob([text], { type: "text/plain" }));
    a.download = "session.kexsim";
    a.click();
    setTimeout(() => URL.revokeObjectURL(a.href), 1000);
  });

  $("restart").addEventListener("click", () => location.reload());

  function setControls() {
    cardButton.disabled = !live();
    $("recording").disabled = !started || fast;
  }

  async function setUpLanguages() {
    if (!board._kexweb_has_languages()) return;
    let names = [];
    try {
      names = (await (await fetch("languages.json")).json()).languages || [];
    } catch (e) {
      return;
    }
    if (names.length < 2) return;
    const select = $("language");
    const wanted = params.get("lang") || names[0];
    for (const name of names) {
      const o = document.createElement("option");
      o.textContent = name;
      o.selected = name === wanted;
      select.appendChild(o);
    }
    select.addEventListener("change", () => {
      params.set("lang", select.value);
      location.search = params.toString();
    });
    $("language-box").hidden = false;
  }

  // ---- screenshots ----------------------------------------------------------------

  function addShot(name, data, width, height) {
    shots.push({ name, width, height, data });
    const c = document.createElement("canvas");
    c.width = width;
    c.height = height;
    c.getContext("2d").putImageData(new ImageData(data, width, height), 0, 0);
    const a = document.createElement("a");
    a.textContent = name;
    a.download = name.split("/").pop();
    a.href = "#";
    a.addEventListener("click", () => {
      a.href = c.toDataURL("image/png");
    });
    const caption = document.createElement("figcaption");
    caption.appendChild(a);
    const figure = document.createElement("figure");
    figure.appendChild(c);
    figure.appendChild(caption);
    $("shot-list").appendChild(figure);
    $("shots").hidden = false;
  }

  function rgbBase64(rgba) {
    const rgb = new Uint8Array((rgba.length / 4) * 3);
    for (let i = 0, j = 0; i < rgba.length; i += 4, j += 3) {
      rgb[j] = rgba[i];
      rgb[j + 1] = rgba[i + 1];
      rgb[j + 2] = rgba[i + 2];
    }
    let text = "";
    for (let i = 0; i < rgb.length; i += 0x8000) text += String.fromCharCode.apply(null, rgb.subarray(i, i + 0x8000));
    return btoa(text);
  }

  // ---- the page's interface -------------------------------------------------------------

  window.Kex = {
    ready,
    runScript(text, options = {}) {
      return ready.then(() => new Promise((resolve) => {
        if (started) throw new Error("the board runs once: reload the page to run again");
        endWaiters.push(resolve);
        start({ fast: true, script: text, autoCalibrate: !!options.autoCalibrate,
                language: options.language || "" });
      }));
    },
    shots: () => shots.slice(),
    shotRgb(name) {
      const s = shots.find((x) => x.name === name);
      return s ? rgbBase64(s.data) : null;
    },
    frameRgb: () => rgbBase64(new Uint8ClampedArray(board.HEAPU8.buffer, board._kexweb_frame(), W * H * 4)),
    calibrationTarget: () => (board && started ? target() : null),
    state: () => ({
      started, ended, fast, result,
      frames: board ? board._kexweb_frame_count() : 0,
      virtualMs: board ? board._kexweb_now_ms() : 0,
      firstTargetMs,
    }),
    console: () => consoleText,
    recording: () => (board && started ? board.UTF8ToString(board._kexweb_recording()) : ""),
  };

  // ---- what the address asks for -----------------------------------------------------

  ready.then(async () => {
    const autoCalibrate = params.has("autocal");
    const language = params.get("lang") || "";
    if (autoCalibrate) $("autocal-link").hidden = true;
    if (params.has("script")) {
      // Only a file of this server: an address cannot make the page fetch elsewhere.
      const url = new URL(params.get("script"), location.href);
      if (url.origin !== location.origin) {
        say("The script must be a file of this server, not " + url.href, true);
        return;
      }
      const r = await fetch(url);
      if (!r.ok) {
        say("The script " + url.pathname + " could not be loaded (" + r.status + ")", true);
        return;
      }
      start({ fast: true, script: await r.text(), autoCalibrate, language });
    } else if (params.has("fast")) {
      say("Fast mode: waiting for a script (window.Kex.runScript)");
    } else {
      start({ fast: false, autoCalibrate, language });
    }
  }).catch((e) => {
    say("The board could not be loaded: " + e.message +
        (location.protocol === "file:" ? " (serve this folder with a web server, e.g. python3 -m http.server)" : ""),
        true);
  });
})();
