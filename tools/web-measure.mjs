// Measures the game page as served: what it transfers (gzipped), how soon the first frame is
// drawn in headless Chromium, and the main thread's work per frame in a fight with the CPU
// slowed 4x, against the page's targets.
// Usage: node tools/web-measure.mjs   (after tools/build-web.sh and `npm ci` in tests/web)
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";
import { fileURLToPath } from "node:url";

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const pageDir = process.env.TRACEBLADE_WEB_PAGE || path.join(repo, "build/web/page");
if (!fs.existsSync(path.join(pageDir, "index.html"))) {
  console.error(`traceblade: no game page in ${pageDir}; build it first with tools/build-web.sh`);
  process.exit(1);
}
if (!fs.existsSync(path.join(repo, "tests/web/node_modules/puppeteer-core"))) {
  console.error("traceblade: tests/web/node_modules is missing; run `npm ci` in tests/web first");
  process.exit(1);
}
const { launch, serve, phonePage } = await import("../tests/web/chromium.mjs");
const { open, inFight, waitFor } = await import("../tests/web/game_page.mjs");

const targets = { transferBytes: 1024 * 1024, firstFrameMs: 500, frameMs: 6 };
const median = (xs) => quantile(xs, 0.5);
function quantile(xs, q) {
  const s = [...xs].sort((a, b) => a - b);
  return s.length ? s[Math.min(s.length - 1, Math.ceil(q * s.length) - 1)] : NaN;
}
const kb = (n) => `${(n / 1024).toFixed(1)} KB`;
const verdict = (ok) => (ok ? "within target" : "OVER TARGET");

const browser = await launch();
const server = await serve(pageDir);
try {
  // What a first visit transfers, file by file, as the browser received it.
  {
    const context = await browser.createBrowserContext();
    const page = await phonePage(context);
    const cdp = await page.createCDPSession();
    await cdp.send("Network.enable");
    await cdp.send("Network.setCacheDisabled", { cacheDisabled: true });
    const urls = new Map(), sizes = new Map();
    cdp.on("Network.responseReceived", (e) => urls.set(e.requestId, e.response.url));
    cdp.on("Network.loadingFinished", (e) => sizes.set(e.requestId, e.encodedDataLength));
    await open(page, server.url);
    await new Promise((r) => setTimeout(r, 1000)); // the manifest and icons come late
    const rows = [];
    for (const [id, size] of sizes) {
      const name = new URL(urls.get(id) ?? "unknown").pathname.replace(/^\//, "") || "(page)";
      const file = path.join(pageDir, name === "(page)" ? "index.html" : name);
      const raw = fs.existsSync(file) ? fs.statSync(file).size : 0;
      rows.push({ name, raw, sent: size });
    }
    rows.sort((a, b) => b.sent - a.sent);
    console.log("Transfer of a first visit (gzip as served; headers included):");
    for (const r of rows) console.log(`  ${r.name.padEnd(22)} ${kb(r.raw).padStart(10)} -> ${kb(r.sent).padStart(10)}`);
    const total = rows.reduce((n, r) => n + r.sent, 0);
    console.log(`  total ${kb(total)} (target ${kb(targets.transferBytes)}): ${verdict(total <= targets.transferBytes)}`);
    // The service worker fetches the rest of the page on its own; all of it gzipped:
    let all = 0;
    for (const f of fs.readdirSync(pageDir)) all += zlib.gzipSync(fs.readFileSync(path.join(pageDir, f)), { level: 9 }).length;
    console.log(`  every file of the page, gzipped: ${kb(all)}`);
    await context.close();
  }

  // Navigation to the first drawn frame, in fresh contexts (nothing cached), five times.
  {
    const times = [];
    for (let i = 0; i < 5; i++) {
      const context = await browser.createBrowserContext();
      const page = await phonePage(context);
      await open(page, server.url);
      times.push(
        await page.evaluate(() => performance.getEntriesByName("traceblade-first-frame")[0]?.startTime ?? NaN),
      );
      await context.close();
    }
    const m = median(times);
    console.log(`First frame after navigation: median ${m.toFixed(0)} ms of ${times.map((t) => t.toFixed(0)).join(", ")} ` +
      `(target ${targets.firstFrameMs} ms): ${verdict(m <= targets.firstFrameMs)}`);
  }

  // The main thread's work per frame in a fight at 1170 x 2532, the CPU slowed 4x.
  {
    const context = await browser.createBrowserContext();
    const page = await phonePage(context, { width: 390, height: 844, scale: 3 });
    await open(page, `${server.url}?level=1:1&seed=7&autoplay=expert`);
    await waitFor("a fight", () => inFight(page), 60000);
    const cdp = await page.createCDPSession();
    await cdp.send("Emulation.setCPUThrottlingRate", { rate: 4 });
    // 300 frames or 30 s, whichever comes first; the timing ring holds 600.
    const first = await page.evaluate(() => Module._tb_frame());
    await waitFor("300 frames", async () => (await page.evaluate(() => Module._tb_frame())) - first >= 300, 30000).catch(() => {});
    const work = await page.evaluate((first) => {
      const n = Math.min(600, Module._tb_frame() - first), out = [];
      for (let i = 0; i < n; i++) out.push(Module._tb_frame_work(i));
      return out.filter((x) => x >= 0);
    }, first);
    await cdp.send("Emulation.setCPUThrottlingRate", { rate: 1 });
    const m = median(work), p99 = quantile(work, 0.99);
    console.log(`Frame work in a fight, 1170 x 2532, CPU slowed 4x, ${work.length} frames: ` +
      `median ${m.toFixed(2)} ms, 95th percentile ${quantile(work, 0.95).toFixed(2)} ms, ` +
      `99th percentile ${p99.toFixed(2)} ms, most ${Math.max(...work).toFixed(2)} ms ` +
      `(target ${targets.frameMs} ms): ${verdict(p99 <= targets.frameMs)}`);
    await context.close();
  }
} finally {
  await browser.close();
  server.stop();
}
