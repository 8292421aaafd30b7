#!/usr/bin/env bash
# The browser test of the live panel: builds vrix_host and the panels (native preset),
# installs playwright-core at the version pinned in tests/serve/browser/package-lock.json (it
# downloads no browser), then drives Debian's headless Chromium against `vrix_host serve` with
# `node --test`. It saves a screenshot of the panel in build/native/serve-panel.png and reports
# the median time from a click to the page showing its result.
#   VRIX_CHROMIUM=/path/to/chromium tools/test-browser.sh   to use another Chromium
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh browser

echo "== browser: build vrix_host, the J8 panel and the alarm overview panel (native)"
cmake --preset native >/dev/null
cmake --build --preset native --target vrix_host j8_xy alarm_overview
echo "== browser: install playwright-core (npm ci in tests/serve/browser)"
(cd tests/serve/browser && npm ci --no-audit --no-fund --loglevel=error)
echo "== browser: the live panel in headless Chromium (starts a browser; a few seconds)"
cd tests/serve/browser
VRIX_HOST="$PWD/../../../build/native/bin/vrix_host" node --test panel.test.mjs
