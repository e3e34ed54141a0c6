// Shared by the web page's test and benchmark: Debian's chromium, headless, driven by
// playwright-core (which downloads no browser of its own), and the page's address.
"use strict";
const { execFileSync } = require("node:child_process");
const { pathToFileURL } = require("node:url");
const { chromium } = require("playwright-core");

// The chromium found on PATH.
function chromiumPath() {
  return execFileSync("sh", ["-c", "command -v chromium"], { encoding: "utf8" }).trim();
}

async function launch() {
  return chromium.launch({ executablePath: chromiumPath(), headless: true });
}

// The page's file:// address with a query (an object of names and values).
function pageUrl(file, query = {}) {
  const url = pathToFileURL(file);
  for (const [name, value] of Object.entries(query)) url.searchParams.set(name, String(value));
  return url.href;
}

module.exports = { launch, pageUrl };
