// Driving the game page through its read-only queries, shared by the browser test and the
// page's measuring and screenshot tools.

// An interface object by its path below the canvas: {active, rect: [x, y, w, h] in CSS
// pixels, pattern on a pattern grid}, or null.
export const ui = (page, below) =>
  page.evaluate((p) => JSON.parse(Module.ccall("tb_ui", "string", ["string"], [p])), below);
export const stored = (page, key) =>
  page.evaluate((k) => Module.ccall("tb_stored", "number", ["string"], [k]), key);
export const centre = (r) => ({ x: r.rect[0] + r.rect[2] / 2, y: r.rect[1] + r.rect[3] / 2 });

export async function waitFor(what, test, timeout = 10000) {
  const end = Date.now() + timeout;
  while (Date.now() < end) {
    if (await test()) return;
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`${what} did not happen within ${timeout / 1000} s`);
}

// Opens the page and waits until the game runs and its first frames are in.
export async function open(page, address, timeout = 30000) {
  await page.goto(address);
  await page.waitForFunction(() => window.traceblade?.ready, { timeout });
  await page.waitForFunction(() => Module._tb_frame() > 30, { timeout });
}

// A fight under way: the prompt's first grid is shown on the fight panel.
export const inFight = async (page) =>
  (await ui(page, "InGame/DrawArea"))?.active && (await ui(page, "InGame/PatternPanel/Grid_1"))?.active;
