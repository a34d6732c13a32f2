// Pictures of the game page in headless Chromium: the menu and a fight, on a phone
// (1170 x 2532) and a tablet (1536 x 2048), as PNG files in the folder given.
// Usage: node tools/web-screenshots.mjs OUT_DIR   (after tools/build-web.sh and `npm ci` in tests/web)
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const pageDir = process.env.TRACEBLADE_WEB_PAGE || path.join(repo, "build/web/page");
const out = process.argv[2];
if (!out || process.argv.length > 3) {
  console.error("usage: node tools/web-screenshots.mjs OUT_DIR");
  process.exit(2);
}
if (!fs.existsSync(path.join(pageDir, "index.html"))) {
  console.error(`traceblade: no game page in ${pageDir}; build it first with tools/build-web.sh`);
  process.exit(1);
}
if (!fs.existsSync(path.join(repo, "tests/web/node_modules/puppeteer-core"))) {
  console.error("traceblade: tests/web/node_modules is missing; run `npm ci` in tests/web first");
  process.exit(1);
}
try {
  fs.mkdirSync(out, { recursive: true });
} catch (e) {
  console.error(`traceblade: cannot make the folder ${out}: ${e.message}`);
  process.exit(1);
}
const { launch, serve, phonePage } = await import("../tests/web/chromium.mjs");
const { open, inFight, waitFor } = await import("../tests/web/game_page.mjs");

const screens = [
  { width: 390, height: 844, scale: 3 },
  { width: 768, height: 1024, scale: 2 },
];
const browser = await launch();
const server = await serve(pageDir);
let failed = false;
try {
  for (const s of screens) {
    const size = `${s.width * s.scale}x${s.height * s.scale}`;
    const context = await browser.createBrowserContext();
    const page = await phonePage(context, s);
    const shots = [
      { name: "menu", address: server.url, ready: async () => true },
      // The bot plays into the first encounter; a moment later the prompt is up.
      { name: "fight", address: `${server.url}?level=1:1&seed=7&autoplay=expert`, ready: () => inFight(page) },
    ];
    for (const shot of shots) {
      const file = path.join(out, `${shot.name}-${size}.png`);
      try {
        await open(page, shot.address);
        await waitFor(`the ${shot.name}`, shot.ready, 60000);
        await new Promise((r) => setTimeout(r, 700));
        await page.screenshot({ path: file, type: "png" });
        console.log(file);
      } catch (e) {
        failed = true;
        console.error(`traceblade: no picture of the ${shot.name} at ${size}: ${e.message}`);
      }
    }
    await context.close();
  }
} finally {
  await browser.close();
  server.stop();
}
process.exit(failed ? 1 : 0);
