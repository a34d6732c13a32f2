// Starting Debian's Chromium headless for the page's tests, and serving the page to it.
import { spawn } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import os from "node:os";
import puppeteer from "puppeteer-core";

const here = path.dirname(fileURLToPath(import.meta.url));
export const repo = path.resolve(here, "../..");

// The browser: TRACEBLADE_CHROMIUM, else chromium (or chrome) on the PATH.
export function findChromium() {
  if (process.env.TRACEBLADE_CHROMIUM) return process.env.TRACEBLADE_CHROMIUM;
  for (const dir of (process.env.PATH || "").split(path.delimiter)) {
    for (const name of ["chromium", "chromium-browser", "google-chrome"]) {
      const p = path.join(dir, name);
      try {
        fs.accessSync(p, fs.constants.X_OK);
        return p;
      } catch {}
    }
  }
  throw new Error("no chromium on the PATH (set TRACEBLADE_CHROMIUM to its path)");
}

export async function launch() {
  const userData = fs.mkdtempSync(path.join(os.tmpdir(), "traceblade-chromium-"));
  const args = [
    "--disable-gpu",
    "--disable-quic",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--use-angle=swiftshader",
    "--enable-unsafe-swiftshader",
    `--user-data-dir=${userData}`,
  ];
  // Chromium will not start as root with its sandbox on.
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({
    executablePath: findChromium(),
    headless: true,
    args,
    userDataDir: userData,
  });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    fs.rmSync(userData, { recursive: true, force: true });
  };
  return browser;
}

// Serves build/web/page (or TRACEBLADE_WEB_PAGE) on a free loopback port.
export async function serve(pageDir = process.env.TRACEBLADE_WEB_PAGE || path.join(repo, "build/web/page")) {
  const child = spawn(process.execPath, [path.join(repo, "tools/web-server.mjs"), pageDir, "0"], {
    stdio: ["ignore", "pipe", "inherit"],
  });
  const url = await new Promise((resolve, reject) => {
    let out = "";
    child.stdout.on("data", (d) => {
      out += d;
      const line = out.split("\n")[0];
      if (out.includes("\n")) resolve(line.trim());
    });
    child.on("exit", (code) => reject(new Error(`the page server stopped (${code})`)));
  });
  return { url, stop: () => child.kill() };
}

// A phone held upright: touch, a high-density screen.
export async function phonePage(browser, { width = 390, height = 844, scale = 3 } = {}) {
  const page = await browser.newPage();
  page.on("pageerror", (e) => console.error("page error:", e.message));
  await page.setViewport({ width, height, deviceScaleFactor: scale, isMobile: true, hasTouch: true });
  return page;
}
