// The page's worker that makes the game's sound cues while the game plays: each cue is posted
// to the page as it is made, and the page hands it to the game.
"use strict";

self.Module = {
  onRuntimeInitialized() {
    const count = Module._tb_cue_count();
    for (let i = 0; i < count; ++i) {
      const name = Module.UTF8ToString(Module._tb_cue_name(i));
      const frames = Module._tb_cue_frames(i);
      const at = Module._tb_cue_make(i);
      if (!at || frames <= 0) continue;
      const samples = new Float32Array(Module.HEAPF32.buffer, at, frames).slice();
      self.postMessage({ name, samples }, [samples.buffer]);
    }
    self.postMessage({ done: true });
  },
  printErr: (line) => console.warn(line),
};
importScripts("traceblade-cues.js");
