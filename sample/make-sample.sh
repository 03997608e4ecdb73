#!/usr/bin/env bash
# Makes sample/zipcodes.csv again from the npm package zipcodes 8.0.0 (BSD licence; its data
# comes from public U.S. ZIP code lists and GeoNames), and checks that sample/states.csv names
# exactly the state abbreviations that occur in it. Needs npm and node.
#
#   bash sample/make-sample.sh
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$work" && npm pack --silent zipcodes@8.0.0 >/dev/null)
tar -xzf "$work"/zipcodes-8.0.0.tgz -C "$work"
cp "$work/package/LICENSE" "$here/LICENSE.zipcodes"

# One row per ZIP code, in the order the package lists them; LF line ends, fields quoted only
# when they hold a comma, a quote or a line break.
node - "$work/package/lib/codes.js" "$here/zipcodes.csv" "$here/states.csv" <<'JS'
const fs = require('fs');
const [codesPath, zipsOut, statesPath] = process.argv.slice(2);
const codes = require(codesPath).codes;

const quote = (text) => /[",\r\n]/.test(text) ? '"' + text.replace(/"/g, '""') + '"' : text;
const rows = ['city,state,zip'];
const used = new Set();
for (const zip of Object.keys(codes)) {
  const r = codes[zip];
  rows.push([r.city, r.state, r.zip].map(quote).join(','));
  used.add(r.state);
}
fs.writeFileSync(zipsOut, rows.join('\n') + '\n');
console.log(`${zipsOut}: ${rows.length - 1} rows`);

// states.csv is kept by hand (its names are ours); it must cover the ZIP data exactly.
const lines = fs.readFileSync(statesPath, 'utf8').split('\n').filter((l) => l !== '');
if (lines.shift() !== 'abb,name') throw new Error(`${statesPath}: header must be abb,name`);
const named = lines.map((l) => l.split(',')[0]);
const missing = [...used].filter((abb) => !named.includes(abb)).sort();
const extra = named.filter((abb) => !used.has(abb));
const sorted = [...named].sort();
if (missing.length || extra.length || named.some((abb, i) => abb !== sorted[i])) {
  throw new Error(`${statesPath}: missing [${missing}] unused [${extra}] or not in abbreviation order`);
}
console.log(`${statesPath}: ${named.length} states, matching the ZIP data`);
JS
