// SPDX-License-Identifier: MIT
// Writes the benchmark inputs into the directory given as the first argument.
// Deterministic: the same files on every machine.
'use strict';
const fs = require('fs');
const path = require('path');

const out = process.argv[2];
fs.mkdirSync(out, { recursive: true });

let seed = 20261214;
const random = () => {
    seed = (seed * 1103515245 + 12345) & 0x7fffffff;
    return seed / 0x7fffffff;
};
const pick = (list) => list[Math.floor(random() * list.length)];
const MB = 1024 * 1024;

// A 20 MB JSON document: an array of records with nesting, numbers, escapes, non-ASCII.
{
    const records = [];
    let size = 2;
    while (size < 20 * MB) {
        const record = JSON.stringify({
            id: Math.floor(random() * 1e9),
            name: 'user ' + Math.floor(random() * 1e6) + ' é "q"',
            email: 'u' + Math.floor(random() * 1e5) + '@example.com',
            score: Math.round(random() * 1e4) / 100,
            active: random() > 0.5,
            tags: ['a', 'bb', 'ccc'].slice(0, Math.floor(random() * 4)),
            nested: { x: random(), y: [1, 2, { z: null }] },
        });
        records.push(record);
        size += record.length + 1;
    }
    fs.writeFileSync(path.join(out, 'document.json'), '[' + records.join(',') + ']');
}

// 50 MB of mixed text: mostly ASCII words, with accents, German, Greek, Cyrillic, CJK.
const words = ['the', 'quick', 'Brown', 'fox', 'jumps', 'over', 'LAZY', 'dog', 'café', 'straße',
    'Ελληνικά', 'ΟΔΟΣ', 'Привет', '日本語', 'naïve', 'Œuvre', 'getUserProfile', 'x'];
{
    const parts = [];
    let size = 0;
    while (size < 50 * MB) {
        const word = pick(words);
        parts.push(word, (parts.length % 24 === 22) ? '\n' : ' ');
        size += Buffer.byteLength(word) + 1;
    }
    fs.writeFileSync(path.join(out, 'mixed.txt'), parts.join(''));
}

// 1 000 000 lines to sort.
{
    const lines = [];
    for (let i = 0; i < 1000000; i++)
        lines.push(pick(words) + ' ' + Math.floor(random() * 1e9).toString(36) + ' ' + (i % 7 ? 'Item' : 'item'));
    fs.writeFileSync(path.join(out, 'lines.txt'), lines.join('\n'));
}

// 50 MB of text for Base64, and its encoding.
{
    const parts = [];
    let size = 0;
    while (size < 50 * MB) {
        const word = pick(words);
        parts.push(word);
        size += Buffer.byteLength(word) + 1;
    }
    const text = Buffer.from(parts.join(' ')).subarray(0, 50 * MB);
    fs.writeFileSync(path.join(out, 'plain.txt'), text);
    fs.writeFileSync(path.join(out, 'plain.b64'), text.toString('base64'));
}

// One line for start-up cost.
fs.writeFileSync(path.join(out, 'one-line.json'), '{"a":1,"b":[true,null,"x"]}\n');
