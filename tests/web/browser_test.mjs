// The game page in headless Chromium, held as a phone (and a tablet): the menu is drawn, the
// unlock pattern traced with real touches starts the level, a win is stored and found again
// after a reload, and the page starts offline once it has been visited.
// Usage: node tests/web/browser_test.mjs   (exit status 0 when every check passed)
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const repo = path.resolve(here, "../..");
const pageDir = process.env.TRACEBLADE_WEB_PAGE || path.join(repo, "build/web/page");

function missing(what, fix) {
  console.error(`traceblade browser test: ${what}; ${fix}`);
  process.exit(1);
}
if (!fs.existsSync(path.join(pageDir, "index.html")))
  missing(`no game page in ${pageDir}`, "build it first with tools/build-web.sh");
if (!fs.existsSync(path.join(here, "node_modules/puppeteer-core")))
  missing("tests/web/node_modules is missing", "run `npm ci` in tests/web first");

const { launch, serve, phonePage } = await import("./chromium.mjs");
const { decodePng } = await import("./png.mjs");
const { ui, stored, centre, open, waitFor } = await import("./game_page.mjs");

const failures = [];
async function check(name, body) {
  try {
    await body();
    console.log(`ok: ${name}`);
  } catch (e) {
    failures.push(name);
    console.error(`FAILED: ${name}\n    ${e.message}`);
  }
}
function expect(ok, message) {
  if (!ok) throw new Error(message);
}

async function screenshot(page) {
  return decodePng(Buffer.from(await page.screenshot({ type: "png" })));
}
const blue = ([r, g, b]) => b > 150 && b > r + 60;
const dark = ([r, g, b]) => Math.max(r, g, b) < 60;
const lightGrey = ([r, g, b]) => Math.min(r, g, b) > 110 && Math.max(r, g, b) - Math.min(r, g, b) < 30;

// Colours along a dot's radius, from its centre out to `reach` of its width, in device pixels.
function alongRadius(img, dot, scale, reach) {
  const c = centre(dot), out = [];
  for (let f = 0; f <= reach; f += 0.02) out.push(img.at((c.x + f * dot.rect[2]) * scale, c.y * scale));
  return out;
}

async function seeMenu(page, scale) {
  const menu = await ui(page, "MainMenu");
  expect(menu?.active, "the menu is not shown");
  const img = await screenshot(page);
  const sky = img.at((menu.rect[0] + 10) * scale, (menu.rect[1] + 10) * scale);
  expect(blue(sky), `no blue sky at the menu's top: ${sky}`);
  const d1 = await ui(page, "MainMenu/MenuDrawArea/Dot_1"), d2 = await ui(page, "MainMenu/MenuDrawArea/Dot_2");
  const d5 = await ui(page, "MainMenu/MenuDrawArea/Dot_5");
  const between = { x: (centre(d1).x + centre(d2).x) / 2, y: centre(d1).y };
  const panel = img.at(between.x * scale, between.y * scale);
  expect(dark(panel), `the dot panel between two dots is not dark: ${panel}`);
  // Where the game says a dot is, the picture has one: a dark centre in a light ring.
  const at5 = alongRadius(img, d5, scale, 0.55);
  expect(dark(at5[0]), `no dark centre at the middle dot's centre: ${at5[0]}`);
  expect(at5.some(lightGrey), `no light ring around the middle dot: ${at5.join(" ")}`);
  // The first dot of the unlock pattern is ringed blue.
  const grid = await ui(page, "MainMenu/UnlockCard/Grid_1");
  const first = await ui(page, `MainMenu/MenuDrawArea/Dot_${Number(grid.pattern[0]) + 1}`);
  expect(alongRadius(img, first, scale, 0.8).some(blue), "the unlock pattern's first dot has no blue ring");
}

// One finger through the dots' centres, through the DevTools protocol's touch events.
async function trace(page, code, area) {
  const cdp = await page.createCDPSession();
  const points = [];
  for (const c of code) points.push(centre(await ui(page, `${area}/Dot_${Number(c) + 1}`)));
  const touch = (type, p) =>
    cdp.send("Input.dispatchTouchEvent", {
      type,
      touchPoints: p ? [{ x: p.x, y: p.y, id: 1, radiusX: 4, radiusY: 4, force: 1 }] : [],
    });
  const frame = () => new Promise((r) => setTimeout(r, 16));
  await touch("touchStart", points[0]);
  await frame();
  for (let i = 1; i < points.length; i++) {
    const from = points[i - 1], to = points[i];
    for (let s = 1; s <= 6; s++) {
      const t = s / 6;
      await touch("touchMove", { x: from.x + (to.x - from.x) * t, y: from.y + (to.y - from.y) * t });
      await frame();
    }
  }
  await touch("touchEnd");
  await cdp.detach();
}

async function traceIntoTheFight(page, scale) {
  const grid = await ui(page, "MainMenu/UnlockCard/Grid_1");
  expect(/^[0-8]{2,9}$/.test(grid?.pattern ?? ""), `no unlock pattern on the menu: ${JSON.stringify(grid)}`);
  const before = await screenshot(page);
  await trace(page, grid.pattern, "MainMenu/MenuDrawArea");
  await waitFor("the fight's dot panel showing", async () => (await ui(page, "InGame/DrawArea"))?.active);
  await waitFor("the menu going away", async () => !(await ui(page, "MainMenu"))?.active);
  // The picture follows: the chapter track's place at the menu's top is now the level's.
  const after = await screenshot(page);
  const track = await ui(page, "MainMenu");
  let changed = 0;
  for (let y = 0; y < 20; y++)
    for (let x = 0; x < 20; x++) {
      const px = ((x + 0.5) / 20) * after.width, py = ((y + 0.5) / 20) * (track.rect[1] + track.rect[3]) * scale;
      const a = before.at(px, py), b = after.at(px, py);
      if (Math.abs(a[0] - b[0]) + Math.abs(a[1] - b[1]) + Math.abs(a[2] - b[2]) > 40) changed++;
    }
  expect(changed > 20, `the picture hardly changed after the trace (${changed} of 400 samples)`);
}

const browser = await launch();
const server = await serve(pageDir);
const url = server.url;
try {
  // The menu and the unlock trace at a phone's and a tablet's shape.
  for (const screen of [
    { name: "phone", width: 390, height: 844, scale: 3 },
    { name: "tablet", width: 768, height: 1024, scale: 2 },
  ]) {
    const context = await browser.createBrowserContext();
    const page = await phonePage(context, screen);
    await check(`${screen.name}: the menu is drawn`, async () => {
      await open(page, url);
      await seeMenu(page, screen.scale);
    });
    await check(`${screen.name}: tracing the unlock pattern by touch starts the level`, () =>
      traceIntoTheFight(page, screen.scale),
    );
    await context.close();
  }

  const page = await phonePage(browser);
  await check("a level that does not exist in the address is said so, and the menu opens", async () => {
    await open(page, `${url}?level=99:99&seed=x`);
    expect((await ui(page, "MainMenu"))?.active, "no menu");
    const reports = await page.evaluate(() => window.traceblade.reports);
    expect(reports.some((r) => r.includes("--level")), `no word of the bad level: ${JSON.stringify(reports)}`);
  });
  await check("each earlier play mode opens from the address, and the dot pad takes dots by touch", async () => {
    for (const mode of ["teleport", "crowd", "pads"]) {
      await open(page, `${url}?prototype=${mode}`);
      const title = await ui(page, `/Prototype_${mode}/Canvas/Title`);
      expect(title?.active, `no ${mode} scene`);
      const problems = await page.evaluate(() => window.traceblade.problems);
      expect(problems.length === 0, `${mode}: ${JSON.stringify(problems)}`);
    }
    // A slide from the first dot to the third takes the one between, in red; the first is blue.
    const grid = "/Prototype_pads/Main Camera/Dot Canvas/Grid";
    const [d1, d2, d3] = await Promise.all([1, 2, 3].map((i) => ui(page, `${grid}/Dot_${i}`)));
    const cdp = await page.createCDPSession();
    const touch = (type, p) =>
      cdp.send("Input.dispatchTouchEvent", {
        type,
        touchPoints: p ? [{ x: p.x, y: p.y, id: 1, radiusX: 4, radiusY: 4, force: 1 }] : [],
      });
    const frames = (n) => new Promise((r) => setTimeout(r, 16 * n));
    await touch("touchStart", centre(d1));
    await frames(3);
    await touch("touchMove", centre(d3));
    await frames(20);
    const img = await screenshot(page);
    await touch("touchEnd");
    await cdp.detach();
    const red = ([r, g, b]) => r > 150 && g < 90 && b < 90;
    // Above each dot's centre: the trail runs through the row's centres.
    const at = (d, f) => img.at(centre(d).x * 3, (centre(d).y - f * d.rect[3]) * 3);
    expect(blue(at(d1, 0.3)), `the first dot is not blue: ${at(d1, 0.3)}`);
    expect(red(at(d2, 0.3)) && red(at(d3, 0.3)), `the dots taken are not red: ${at(d2, 0.3)} ${at(d3, 0.3)}`);
  });
  await check("a play mode that does not exist in the address is said so, and the game opens", async () => {
    await open(page, `${url}?prototype=maze`);
    expect((await ui(page, "MainMenu"))?.active, "no menu");
    const reports = await page.evaluate(() => window.traceblade.reports);
    expect(reports.some((r) => r.includes("--prototype")), `no word of the bad mode: ${JSON.stringify(reports)}`);
  });
  await check("the bot wins level 1 and the win is stored", async () => {
    await open(page, `${url}?level=1:1&autoplay=expert`);
    await waitFor("level 2 stored", async () => (await stored(page, "Level")) === 2, 180000);
  });
  await check("a reload without parameters finds level 2 stored", async () => {
    await open(page, url);
    const level = await stored(page, "Level");
    expect(level === 2, `the stored level after a reload is ${level}, not 2`);
  });
  await check("the page is installable: its manifest reads and its icons are drawn at their sizes", async () => {
    const cdp = await page.createCDPSession();
    const { errors, data } = await cdp.send("Page.getAppManifest");
    await cdp.detach();
    expect(data && errors.length === 0, `manifest problems: ${JSON.stringify(errors)}`);
    const manifest = JSON.parse(data);
    expect(manifest.display === "fullscreen" && manifest.orientation === "portrait", "not fullscreen in portrait");
    for (const icon of manifest.icons.filter((i) => i.type === "image/png")) {
      const bytes = await page.evaluate(async (src) => {
        const r = await fetch(src);
        return r.ok ? Array.from(new Uint8Array(await r.arrayBuffer())) : null;
      }, icon.src);
      expect(bytes, `no icon ${icon.src}`);
      const img = decodePng(Buffer.from(bytes));
      expect(`${img.width}x${img.height}` === icon.sizes, `${icon.src} is ${img.width}x${img.height}, not ${icon.sizes}`);
    }
  });
  await check("after a first visit the game starts offline", async () => {
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 10000 });
    // Only this build's cache is kept, and it holds the whole page.
    const caches = await page.evaluate(async () => {
      const version = (await (await fetch("sw.js")).text()).match(/const VERSION = "([0-9a-f]+)"/)?.[1];
      const names = await caches.keys();
      const held = names.length === 1 ? (await (await caches.open(names[0])).keys()).length : 0;
      return { version, names, held };
    });
    expect(caches.names.length === 1 && caches.names[0] === `traceblade-${caches.version}`,
      `the caches are ${JSON.stringify(caches.names)}, not this build's (${caches.version})`);
    const files = fs.readdirSync(pageDir).filter((f) => f !== "sw.js").length + 1; // and "./"
    expect(caches.held === files, `the cache holds ${caches.held} files, not the page's ${files}`);
    await page.setOfflineMode(true);
    try {
      await open(page, url);
      await open(page, `${url}?level=1:2`);
      expect((await ui(page, "MainMenu"))?.active, "no menu offline");
    } finally {
      await page.setOfflineMode(false);
    }
  });
} finally {
  await browser.close();
  server.stop();
}

if (failures.length) {
  console.error(`traceblade browser test: ${failures.length} check(s) failed: ${failures.join("; ")}`);
  process.exit(1);
}
console.log("traceblade browser test: every check passed");
