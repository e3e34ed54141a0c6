// The web page in headless Chromium, measured: the interval between the frames it shows over a
// few seconds at the 70 frames a second it paces to (the average must be 70 a second: the status
// is 1 when it is not), and how fast it runs unpaced. Also the page's size.
//   node web_bench.js PAGE.html
"use strict";
const fs = require("node:fs");
const zlib = require("node:zlib");
const path = require("node:path");
const { launch, pageUrl } = require(path.join(__dirname, "../tests/browser/browser.js"));

const [pageFile] = process.argv.slice(2);
const seed = 1234.5;
const rate = 70, seconds = 5, tolerance = 0.5;  // frames a second

// Records the time of every frame the page shows (window.frameTimes), from the page's first
// frame on: the counter of frames shown is watched as the page sets it.
function watchFrames() {
  let advert;
  window.frameTimes = [];
  Object.defineProperty(window, "advert", {
    configurable: true,
    get: () => advert,
    set: (value) => {
      advert = value;
      let shown = value.framesShown;
      Object.defineProperty(value, "framesShown", {
        get: () => shown,
        set: (n) => { shown = n; window.frameTimes.push(performance.now()); },
      });
    },
  });
}

function statistics(times) {
  const intervals = times.slice(1).map((t, i) => t - times[i]);
  const mean = intervals.reduce((a, b) => a + b, 0) / intervals.length;
  const sd = Math.sqrt(intervals.reduce((a, b) => a + (b - mean) ** 2, 0) / intervals.length);
  const sorted = [...intervals].sort((a, b) => a - b);
  return { mean, sd, min: sorted[0], max: sorted[sorted.length - 1], p99: sorted[Math.floor(sorted.length * 0.99)] };
}

(async () => {
  const html = fs.readFileSync(pageFile);
  console.log("page: " + (html.length / 1024).toFixed(0) + " KiB, " +
              (zlib.gzipSync(html, { level: 9 }).length / 1024).toFixed(0) + " KiB compressed (gzip -9)");
  const browser = await launch();
  let status = 0;
  try {
    const page = await browser.newPage();
    await page.addInitScript(watchFrames);
    await page.goto(pageUrl(pageFile, { seed }));
    // After a second to settle (the first frames come while the page is still being laid out).
    const count = rate * (seconds + 1) + 1;
    await page.waitForFunction((n) => window.frameTimes.length >= n, count, { timeout: 20000 });
    const times = (await page.evaluate(() => window.frameTimes)).slice(rate, count);
    const s = statistics(times);
    const average = 1000 / s.mean;
    console.log("paced at " + rate + ": " + (times.length - 1) + " intervals over " +
                ((times[times.length - 1] - times[0]) / 1000).toFixed(2) + " s: " + average.toFixed(2) +
                " frames a second; interval mean " + s.mean.toFixed(2) + " ms, sd " + s.sd.toFixed(2) + ", min " +
                s.min.toFixed(2) + ", 99th percentile " + s.p99.toFixed(2) + ", max " + s.max.toFixed(2));
    if (Math.abs(average - rate) > tolerance) {
      console.log("FAILED: the average is not " + rate + " frames a second (within " + tolerance + ")");
      status = 1;
    }
    await page.close();

    // Unpaced, as fast as the page lets it run, to frame 3600 (the browser still gets its turn
    // once a sixtieth of a second).
    const fast = await browser.newPage();
    const frames = 3600;
    await fast.addInitScript(watchFrames);
    await fast.goto(pageUrl(pageFile, { seed, fps: 0, frames }));
    await fast.waitForFunction(() => window.advert.ended, null, { timeout: 120000 });
    const fastTimes = await fast.evaluate(() => window.frameTimes);
    const elapsed = fastTimes[fastTimes.length - 1] - fastTimes[0];
    console.log("unpaced: " + (fastTimes.length - 1) + " frames after the first in " + (elapsed / 1000).toFixed(2) + " s, " +
                (elapsed / (fastTimes.length - 1)).toFixed(3) + " ms a frame (" + ((fastTimes.length - 1) * 1000 / elapsed).toFixed(0) +
                " frames a second)");
    await fast.close();
  } finally {
    await browser.close();
  }
  process.exit(status);
})();
