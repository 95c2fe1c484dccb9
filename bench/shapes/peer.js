// SPDX-License-Identifier: MIT
// The transforms' operations as node does them, for the side-by-side runs of
// bench/shapes/run:   node peer.js OPERATION < input > output
'use strict';
const fs = require('fs');

const text = () => fs.readFileSync(0, 'utf8');
const operations = {
    upper: () => text().toUpperCase(),
    lower: () => text().toLowerCase(),
    json_format: () => JSON.stringify(JSON.parse(text()), null, 2),
    json_minify: () => JSON.stringify(JSON.parse(text())),
    base64_encode: () => fs.readFileSync(0).toString('base64'),
    base64_decode: () => Buffer.from(text(), 'base64').toString('utf8'),
    url_encode: () => encodeURIComponent(text()),
    url_decode: () => decodeURIComponent(text()),
    html_encode: () => text().replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;')
        .replace(/"/g, '&quot;').replace(/'/g, '&#39;'),
    json_escape: () => JSON.stringify(text()).slice(1, -1),
    unicode_escape: () => text().replace(/[^\x00-\x7f]/g,
        (c) => '\\u' + c.charCodeAt(0).toString(16).padStart(4, '0')),
    trim: () => text().split('\n').map((line) => line.trim()).join('\n'),
    remove_extra_spaces: () => text().replace(/[ \t]+/g, ' '),
    remove_blank_lines: () => text().split('\n').filter((line) => line.trim() !== '').join('\n'),
    normalize_line_endings: () => text().replace(/\r\n?/g, '\n'),
    strip_html: () => text().replace(/<[^>]*>/g, ''),
    reverse: () => Array.from(text()).reverse().join(''),
    dedupe_lines: () => [...new Set(text().split('\n'))].join('\n'),
    add_line_numbers: () => {
        const lines = text().split('\n');
        const width = String(lines.length).length;
        return lines.map((line, i) => String(i + 1).padStart(width) + '. ' + line).join('\n');
    },
};
const operation = operations[process.argv[2]];
if (!operation) {
    process.stderr.write('unknown operation ' + process.argv[2] + '\n');
    process.exit(2);
}
process.stdout.write(operation());
