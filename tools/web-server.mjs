// Serves the game page on the loopback address only, gzipped where the browser takes it.
// Usage: node tools/web-server.mjs DIR [PORT]   (PORT 0 picks a free one)
// Prints the address to open on its first line of standard output.
import http from "node:http";
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";

const root = path.resolve(process.argv[2] || ".");
const port = Number(process.argv[3] ?? 8080);
if (!Number.isInteger(port) || port < 0 || port > 65535) {
  console.error(`traceblade: ${process.argv[3]} is not a port (0 to 65535)`);
  process.exit(2);
}
if (!fs.existsSync(path.join(root, "index.html"))) {
  console.error(`traceblade: no game page in ${root}; build it first (tools/build-web.sh)`);
  process.exit(2);
}

const types = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".wasm": "application/wasm",
  ".data": "application/octet-stream",
  ".json": "application/json",
  ".webmanifest": "application/manifest+json",
  ".svg": "image/svg+xml",
  ".png": "image/png",
  ".ttf": "font/ttf",
};
const packed = new Map(); // path -> { mtime, gz }

const server = http.createServer((req, res) => {
  if (req.method !== "GET" && req.method !== "HEAD") {
    res.writeHead(405, { Allow: "GET, HEAD" }).end();
    return;
  }
  let rel;
  try {
    rel = decodeURIComponent(new URL(req.url, "http://localhost").pathname);
  } catch {
    res.writeHead(400).end();
    return;
  }
  if (rel.endsWith("/")) rel += "index.html";
  // Nothing outside the page's folder, whatever the address says.
  const file = path.resolve(root, "." + rel);
  if (file !== root && !file.startsWith(root + path.sep)) {
    res.writeHead(404).end();
    return;
  }
  let stat;
  try {
    stat = fs.statSync(file);
  } catch {
    stat = null;
  }
  if (!stat || !stat.isFile()) {
    res.writeHead(404, { "Content-Type": "text/plain" }).end("not found\n");
    return;
  }
  const headers = {
    "Content-Type": types[path.extname(file)] || "application/octet-stream",
    // The page checks for a newer game each time it loads; the service worker keeps it offline.
    "Cache-Control": "no-cache",
    "X-Content-Type-Options": "nosniff",
  };
  let body = fs.readFileSync(file);
  if (/\bgzip\b/.test(req.headers["accept-encoding"] || "")) {
    let entry = packed.get(file);
    if (!entry || entry.mtime !== stat.mtimeMs) {
      entry = { mtime: stat.mtimeMs, gz: zlib.gzipSync(body, { level: 9 }) };
      packed.set(file, entry);
    }
    body = entry.gz;
    headers["Content-Encoding"] = "gzip";
    headers["Vary"] = "Accept-Encoding";
  }
  headers["Content-Length"] = body.length;
  res.writeHead(200, headers);
  res.end(req.method === "HEAD" ? undefined : body);
});

server.on("error", (e) => {
  console.error(`traceblade: cannot serve on 127.0.0.1:${port}: ${e.message}`);
  process.exit(1);
});
server.listen(port, "127.0.0.1", () => {
  console.log(`http://127.0.0.1:${server.address().port}/`);
});
for (const s of ["SIGINT", "SIGTERM"]) process.on(s, () => server.close(() => process.exit(0)));
