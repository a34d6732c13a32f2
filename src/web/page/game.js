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
    if (params.has("verbose")) out.push("--verbose");
    return out;
  }

  const game = {
    ready: false,
    reports: [],
  };
  window.traceblade = game;

  window.Module = {
    arguments: argumentsFromAddress(),
    canvas: canvas,
    print: (line) => console.log(line),
    printErr: (line) => console.warn(line),
    onGameReport: (line) => {
      game.reports.push(line);
      if (line === "ready") {
        game.ready = true;
        status.remove();
        setTimeout(resize, 0);  // with the safe area, once the module is running
      } else {
        status.textContent = line;
      }
    },
    onAbort: (what) => {
      status.textContent = "The game stopped: " + what;
    },
  };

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
