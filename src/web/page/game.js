// The page's side of the game: it starts the module with what the address may choose, and
// hands it pointers, keys, the page's size and its visibility. The game itself runs in the
// module, one frame per animation frame.
"use strict";

(function () {
  const canvas = document.getElementById("game");
  const status = document.getElementById("status");

  // Only these may come from the address; the module checks them again.
  function argumentsFromAddress() {
    const out = [];
    const params = new URLSearchParams(location.search);
    const level = params.get("level");
    if (level && /^\d{1,2}:\d{1,2}$/.test(level)) out.push("--level", level);
    const seed = params.get("seed");
    if (seed && /^\d{1,19}$/.test(seed)) out.push("--seed", seed);
    const bot = params.get("autoplay");
    if (bot !== null) out.push(bot && /^[a-z0-9:=.,]{1,80}$/.test(bot) ? "--autoplay=" + bot : "--autoplay");
    // One of the earlier play modes; the module names the valid ones if this is none of them.
    const mode = params.get("prototype");
    if (mode !== null) out.push("--prototype", /^[a-z]{1,16}$/.test(mode) ? mode : "?");
    if (params.has("verbose")) out.push("--verbose");
    return out;
  }

  const game = {
    ready: false,
    reports: [],
    problems: [],
    owner: null, // whether this tab keeps the progress, once the store's lock has answered
    persisted: null, // what navigator.storage.persist() answered
  };
  window.traceblade = game;

  // The stored progress: the preferences file's text under one key, damaged copies beside it
  // under their aside names. One tab owns it; the module starts once the lock has answered.
  const storePrefix = "traceblade/";
  const storeKey = storePrefix + "preferences.txt";
  const lockName = "traceblade-store";

  function readStored() {
    try {
      return localStorage.getItem(storeKey);
    } catch (e) {
      return null; // no storage for this page: the game plays from defaults
    }
  }

  // Where Web Locks are missing: an owner record in the storage, refreshed while the tab
  // lives. A record not refreshed for a while is a tab that died without saying so.
  function claimByRecord() {
    const ownerKey = storePrefix + "owner";
    const me = Math.random().toString(36).slice(2) + Date.now().toString(36);
    const stale = 90000; // hidden tabs' timers may run only once a minute
    const read = () => {
      try {
        const r = JSON.parse(localStorage.getItem(ownerKey) || "null");
        return r && typeof r.id === "string" && typeof r.at === "number" ? r : null;
      } catch (e) {
        return null;
      }
    };
    const write = () => {
      try {
        localStorage.setItem(ownerKey, JSON.stringify({ id: me, at: Date.now() }));
      } catch (e) {}
    };
    const held = read();
    if (held && Date.now() - held.at < stale) return Promise.resolve(false);
    write();
    // Two tabs starting together: the last writer wins, the other sees it here.
    return new Promise((resolve) => setTimeout(resolve, 150)).then(() => {
      const r = read();
      if (!r || r.id !== me) return false;
      setInterval(write, 5000);
      window.addEventListener("pagehide", () => {
        const now = read();
        if (now && now.id === me) localStorage.removeItem(ownerKey);
      });
      return true;
    });
  }

  function claimStore() {
    if (!(navigator.locks && navigator.locks.request)) return claimByRecord();
    return new Promise((resolve) => {
      navigator.locks
        .request(lockName, { ifAvailable: true }, (lock) => {
          resolve(lock !== null);
          // Held for the tab's whole life.
          return lock ? new Promise(() => {}) : undefined;
        })
        .catch(() => claimByRecord().then(resolve));
    });
  }

  // One line over the bottom of the game for what the player should know: this tab does not
  // save (for as long as it runs), or a problem (for a few seconds).
  let notice = null;
  let noticeTimer = 0;
  let heldLine = "";
  function showNotice(line, stay) {
    if (!notice) {
      notice = document.createElement("div");
      notice.id = "notice";
      notice.setAttribute("role", "status");
      notice.style.cssText =
        "position:fixed;left:0;right:0;bottom:env(safe-area-inset-bottom,0px);padding:6px 12px;" +
        "text-align:center;font:600 15px/1.35 sans-serif;color:#ffe9a8;" +
        "background:rgba(5,5,10,.78);pointer-events:none;z-index:2";
      document.body.appendChild(notice);
    }
    if (stay) heldLine = line;
    clearTimeout(noticeTimer);
    notice.textContent = line;
    notice.hidden = false;
    if (!stay)
      noticeTimer = setTimeout(() => {
        notice.textContent = heldLine;
        notice.hidden = !heldLine;
      }, 10000);
  }
  game.notice = () => (notice && !notice.hidden ? notice.textContent : "");

  // Sound: the module schedules its mix on this context (Module.tbAudio). Browsers let a page
  // start one only from a touch or a key, so it is made, or woken, at each of them.
  const audio = { context: null, end: 0, gaps: 0, away: false };
  function startAudio() {
    if (!audio.context) {
      const Context = window.AudioContext || window.webkitAudioContext;
      if (!Context) return;
      try {
        audio.context = new Context({ sampleRate: 48000, latencyHint: "interactive" });
      } catch (e) {
        try {
          audio.context = new Context();
        } catch (e2) {
          return;
        }
      }
    }
    if (audio.context.state !== "running" && !document.hidden) audio.context.resume().catch(() => {});
  }
  game.audioState = () => (audio.context ? audio.context.state : "none");

  let asked = false;
  game.onFirstTouch = () => {
    startAudio();
    if (asked) return;
    asked = true;
    // Kept storage is not cleared when the device runs short of space.
    if (game.owner && navigator.storage && navigator.storage.persist)
      navigator.storage.persist().then(
        (yes) => (game.persisted = yes),
        () => (game.persisted = false),
      );
  };

  window.Module = {
    arguments: argumentsFromAddress(),
    canvas: canvas,
    print: (line) => console.log(line),
    printErr: (line) => console.warn(line),
    tbAudio: audio,
    // The store's lock answers before main runs: main reads Module.tbStore.
    preRun: [
      () => {
        Module.addRunDependency("store-lock");
        claimStore().then((owner) => {
          game.owner = owner;
          Module.tbStore = { owner, key: storeKey, prefix: storePrefix, text: readStored() };
          Module.removeRunDependency("store-lock");
        });
      },
    ],
    onGameProblem: (line) => {
      game.problems.push(line);
      const shown = line.replace(/^preferences: /, "");
      showNotice(shown.charAt(0).toUpperCase() + shown.slice(1), game.owner === false && /another tab/.test(line));
    },
    onGameReport: (line) => {
      game.reports.push(line);
      if (line === "ready") {
        game.ready = true;
        status.remove();
        setTimeout(resize, 0);  // with the safe area, once the module is running
        setTimeout(makeCues, 0);
      } else {
        status.textContent = line;
      }
    },
    onAbort: (what) => {
      status.textContent = "The game stopped: " + what;
    },
  };

  // The cues' sound is made by a worker beside the game, so no frame waits for it; each cue
  // reaches the game as it is made. Without workers the game makes them itself, one a frame.
  game.cuesArrived = 0;
  function makeCues() {
    if (!Module._tb_wants_cues()) return;
    let worker;
    try {
      worker = new Worker("cues.js");
    } catch {
      Module._tb_make_cues_here();
      return;
    }
    worker.onmessage = (e) => {
      if (e.data.done) {
        worker.terminate();
        return;
      }
      const { name, samples } = e.data;
      const at = Module._malloc(samples.length * 4);
      if (!at) return;
      Module.HEAPF32.set(samples, at >> 2);
      if (Module.ccall("tb_cue_arrived", "number", ["string", "number", "number"], [name, at, samples.length]))
        game.cuesArrived++;
      Module._free(at);
    };
    worker.onerror = (e) => {
      e.preventDefault();
      worker.terminate();
      Module._tb_make_cues_here();
    };
  }

  function call(name, ...args) {
    const f = Module["_" + name];
    if (game.ready && f) f(...args);
  }

  function resize() {
    const r = canvas.getBoundingClientRect();
    // The safe area's edges, from the element that CSS's env(safe-area-inset-*) places.
    const s = document.getElementById("safe").getBoundingClientRect();
    const inset = (v) => (Number.isFinite(v) && v > 0 ? v : 0);
    call("tb_resize", r.width, r.height, window.devicePixelRatio || 1,
         inset(s.top - r.top), inset(r.right - s.right), inset(r.bottom - s.bottom), inset(s.left - r.left));
  }
  game.resize = resize;
  window.addEventListener("resize", resize);
  if (window.visualViewport) window.visualViewport.addEventListener("resize", resize);

  // Pointers: mouse, touch and pen, several fingers at once.
  const kinds = { mouse: 0, touch: 1, pen: 2 };
  function pointer(phase) {
    return (e) => {
      if (e.pointerType === "mouse" && e.button !== 0 && phase !== 1) return;
      e.preventDefault();
      const r = canvas.getBoundingClientRect();
      if (phase === 0) {
        canvas.setPointerCapture?.(e.pointerId);
        game.onFirstTouch?.();
      }
      // A touch lets sound start only as it ends.
      if (phase === 2) startAudio();
      call("tb_pointer", phase, kinds[e.pointerType] ?? 1, e.pointerId, e.clientX - r.left, e.clientY - r.top);
    };
  }
  canvas.addEventListener("pointerdown", pointer(0));
  canvas.addEventListener("pointermove", pointer(1));
  canvas.addEventListener("pointerup", pointer(2));
  canvas.addEventListener("pointercancel", pointer(3));
  canvas.addEventListener("contextmenu", (e) => e.preventDefault());
  // Touch events of their own would scroll or zoom the page.
  for (const t of ["touchstart", "touchmove", "touchend"])
    canvas.addEventListener(t, (e) => e.preventDefault(), { passive: false });

  // Keys by the names the desktop gives.
  const keyNames = { Escape: "Escape", " ": "Space", Enter: "Return" };
  function key(down) {
    return (e) => {
      if (e.repeat) return;
      const name = keyNames[e.key] ?? (e.key.length === 1 ? e.key.toUpperCase() : null);
      if (!name) return;
      if (down) game.onFirstTouch?.();
      if (!game.ready) return;
      Module.ccall("tb_key", null, ["number", "string"], [down ? 1 : 0, name]);
      if (name === "Escape") e.preventDefault();
    };
  }
  window.addEventListener("keydown", key(true));
  window.addEventListener("keyup", key(false));

  // A hidden tab or a page in the background pauses the game.
  document.addEventListener("visibilitychange", () => {
    if (document.hidden) call("tb_background", 1);
    else call("tb_foreground");
    // No sound from a hidden tab; it comes back with the tab (the game is paused meanwhile).
    if (audio.context && document.hidden) {
      audio.away = true;
      audio.context.suspend().catch(() => {});
    } else if (audio.context) audio.context.resume().catch(() => {});
  });
  window.addEventListener("blur", () => call("tb_background", 0));
  window.addEventListener("focus", () => call("tb_foreground"));
  window.addEventListener("pagehide", () => call("tb_background", 1));

  canvas.addEventListener("webglcontextlost", (e) => e.preventDefault());
  canvas.addEventListener("webglcontextrestored", () => call("tb_context_restored"));

  if ("serviceWorker" in navigator && location.protocol !== "file:") {
    window.addEventListener("load", () => navigator.serviceWorker.register("sw.js").catch(() => {}));
  }
})();
