// The page's platform services in Debian's Chromium at a phone's size with touch: sound starts
// with the first touch, haptics reach navigator.vibrate and honour the switch, the stored
// progress lives in the browser's storage (damage kept aside and reported once, a reload keeps
// it), and a second tab plays without saving over the first.
// Usage: node tests/web/services_test.mjs   (exit status 0 when every check holds)
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const pageDir = process.env.TRACEBLADE_WEB_PAGE || path.resolve(here, "../../build/web/page");
if (!fs.existsSync(path.join(pageDir, "traceblade.wasm"))) {
  console.error(`services_test: no game page in ${pageDir}: build it first (tools/build-web.sh)`);
  process.exit(1);
}
if (!fs.existsSync(path.join(here, "node_modules", "puppeteer-core"))) {
  console.error(`services_test: puppeteer-core is missing: run npm ci in ${path.relative(process.cwd(), here) || "."}`);
  process.exit(1);
}
const { launch, phonePage, serve } = await import("./chromium.mjs");

const storeKey = "traceblade/preferences.txt";
let failures = 0;
function check(ok, what, detail = "") {
  console.log(`${ok ? "ok  " : "FAIL"} ${what}${!ok && detail ? ` (${detail})` : ""}`);
  if (!ok) failures++;
}

// The preferences file's text, as the game writes it: header, sorted entries, CRC-32 line.
function preferencesText(values) {
  let body = "traceblade-preferences 1\n";
  for (const k of Object.keys(values).sort()) body += `${k} ${values[k]}\n`;
  let crc = 0xffffffff;
  for (const ch of Buffer.from(body)) {
    crc ^= ch;
    for (let k = 0; k < 8; k++) crc = (crc >>> 1) ^ (0xedb88320 & -(crc & 1));
  }
  return body + `end ${((~crc) >>> 0).toString(16).padStart(8, "0")}\n`;
}

function parseStored(text) {
  const out = {};
  for (const line of (text || "").split("\n").slice(1)) {
    const [k, v] = line.split(" ");
    if (k && k !== "end") out[k] = Number(v);
  }
  return out;
}

async function ready(page, what) {
  try {
    await page.waitForFunction(() => window.traceblade?.ready, { timeout: 60000 });
    return true;
  } catch {
    const status = await page.evaluate(() => document.getElementById("status")?.textContent).catch(() => "?");
    check(false, `${what}: the game starts`, status);
    return false;
  }
}

const stored = (page, key) => page.evaluate((k) => Module.ccall("tb_stored", "number", ["string"], [k]), key);
const audioStats = (page) => page.evaluate(() => JSON.parse(Module.ccall("tb_audio_stats", "string", [], [])));
const storage = (page) => page.evaluate(() => Object.fromEntries(Object.entries(localStorage)));
const problems = (page) => page.evaluate(() => window.traceblade.problems.slice());
const frameOf = (page) => page.evaluate(() => Module._tb_frame());
async function frames(page, n) {
  const start = await frameOf(page);
  await page.waitForFunction((s, n) => Module._tb_frame() >= s + n, { timeout: 30000 }, start, n);
}

// Calls to navigator.vibrate, kept on the page.
function stubVibrate(page) {
  return page.evaluateOnNewDocument(() => {
    window.vibrations = [];
    Object.defineProperty(navigator, "vibrate", {
      configurable: true,
      value: (pattern) => {
        window.vibrations.push(pattern);
        return true;
      },
    });
  });
}

const server = await serve(pageDir);
const browser = await launch();
try {
  // Sound: no context before a touch, a running one after it, a short steady lead.
  {
    const ctx = await browser.createBrowserContext();
    const page = await phonePage(ctx);
    await page.goto(server.url);
    if (await ready(page, "sound")) {
      await frames(page, 10);
      check((await page.evaluate(() => window.traceblade.audioState())) === "none", "no sound before a touch");
      check(!(await audioStats(page)).running, "the mixer runs into nowhere before a touch");
      await page.touchscreen.tap(195, 700);
      await page.waitForFunction(() => window.traceblade.audioState() === "running", { timeout: 10000 }).catch(() => {});
      check((await page.evaluate(() => window.traceblade.audioState())) === "running", "a touch starts the sound");
      await frames(page, 120);
      const a = await audioStats(page);
      check(a.running && a.blocks > 0, "the mix is scheduled on the page's context", JSON.stringify(a));
      check(a.lead_ms >= 40 && a.most_lead_ms <= 205, "the lead stays short", JSON.stringify(a));
      // Every cue is made by the page's worker; the game's own thread makes none.
      await page.waitForFunction(() => JSON.parse(Module.ccall("tb_audio_stats", "string", [], [])).cues_arrived >= 31, {
        timeout: 30000,
      }).catch(() => {});
      const c = await audioStats(page);
      check(c.cues_arrived >= 31 && c.cues_made === 0, "the worker makes every cue beside the frames", JSON.stringify(c));
      console.log(
        `     cues: ${c.cues_arrived} from the worker; ` +
          `lead ${a.lead_ms.toFixed(1)} ms (most ${a.most_lead_ms.toFixed(1)}), gaps ${await page.evaluate(() => Module.tbAudio.gaps)}`,
      );
    }
    await ctx.close();
  }

  // Haptics: the bot's wrong traces on the menu buzz, unless the switch is off.
  for (const on of [true, false]) {
    const ctx = await browser.createBrowserContext();
    const page = await phonePage(ctx);
    await stubVibrate(page);
    if (!on) {
      await page.evaluateOnNewDocument(
        (key, text) => localStorage.getItem(key) === null && localStorage.setItem(key, text),
        storeKey,
        preferencesText({ vibration: 0 }),
      );
    }
    await page.goto(server.url + "?autoplay=expert:wrong=1&seed=3");
    if (await ready(page, `vibration ${on ? "on" : "off"}`)) {
      await page.waitForFunction(() => window.vibrations.length > 0, { timeout: on ? 20000 : 6000 }).catch(() => {});
      const calls = await page.evaluate(() => window.vibrations.slice());
      if (on) {
        check(calls.length > 0 && calls.every((p) => Array.isArray(p) && p.length >= 1 && p.length <= 5),
          "traces buzz through navigator.vibrate with short patterns", JSON.stringify(calls.slice(0, 5)));
      } else {
        check(calls.length === 0, "the vibration switch off keeps it still", JSON.stringify(calls.slice(0, 5)));
      }
    }
    await ctx.close();
  }

  // A damaged stored value is moved aside in the storage, reported once, and defaults used.
  {
    const ctx = await browser.createBrowserContext();
    const page = await phonePage(ctx);
    const damaged = preferencesText({ Level: 7, Chapter: 1 }).replace("Level 7", "Level 8");
    await page.evaluateOnNewDocument(
      (key, text) => {
        if (!sessionStorage.getItem("seeded")) {
          sessionStorage.setItem("seeded", "1");
          localStorage.setItem(key, text);
        }
      },
      storeKey,
      damaged,
    );
    await page.goto(server.url);
    if (await ready(page, "damaged store")) {
      await frames(page, 5);
      const lines = (await problems(page)).filter((l) => l.includes("damaged"));
      check(lines.length === 1, "the damage is reported once", JSON.stringify(await problems(page)));
      check((await stored(page, "Level")) !== 8, "the game starts from defaults");
      const kept = Object.entries(await storage(page)).filter(([k]) => k.startsWith(storeKey + ".damaged-"));
      check(kept.length === 1 && kept[0][1] === damaged, "the damaged text is kept aside as it was", JSON.stringify(kept));
      check((await storage(page))[storeKey] !== damaged, "the damaged text left the store's own key");
      await page.reload();
      if (await ready(page, "damaged store, reloaded")) {
        await frames(page, 5);
        check((await problems(page)).length === 0, "a reload reports nothing more", JSON.stringify(await problems(page)));
        const again = Object.keys(await storage(page)).filter((k) => k.startsWith(storeKey + ".damaged-"));
        check(again.length === 1, "the damaged copy is still kept", JSON.stringify(again));
      }
    }
    await ctx.close();
  }

  // One tab owns the store: a second one says it saves nothing and leaves the first's
  // progress alone; the first's progress survives a reload.
  {
    const ctx = await browser.createBrowserContext();
    const first = await phonePage(ctx);
    await first.goto(server.url + "?level=1:3");
    if (await ready(first, "first tab")) {
      await frames(first, 5);
      check(parseStored((await storage(first))[storeKey]).Level === 3, "the first tab's save is in the storage at once");
      const second = await phonePage(ctx);
      await second.goto(server.url + "?level=1:7");
      if (await ready(second, "second tab")) {
        await frames(second, 5);
        const said = (await problems(second)).filter((l) => l.includes("another tab"));
        check(said.length === 1, "the second tab says it does not save", JSON.stringify(await problems(second)));
        const notice = await second.evaluate(() => {
          const n = document.getElementById("notice");
          const r = n?.getBoundingClientRect();
          return n && !n.hidden && r.height > 0 ? n.textContent : "";
        });
        check(/another tab/.test(notice), "... on the screen", notice);
        check((await stored(second, "Level")) === 7, "the second tab plays the level it was asked for");
        check(parseStored((await storage(first))[storeKey]).Level === 3, "the first tab's progress is not overwritten");
        check((await problems(first)).length === 0, "the first tab reports nothing", JSON.stringify(await problems(first)));
      }
      await second.close();
      await first.goto(server.url);
      if (await ready(first, "first tab, reloaded")) {
        check((await stored(first, "Level")) === 3, "the progress survives a reload");
        check((await problems(first)).length === 0, "the reloaded tab owns the store again", JSON.stringify(await problems(first)));
      }
    }
    await ctx.close();
  }
} catch (e) {
  check(false, "the checks ran", e.stack || String(e));
} finally {
  await browser.close();
  server.stop();
}
console.log(failures ? `${failures} check(s) failed` : "every check held");
process.exit(failures ? 1 : 0);
