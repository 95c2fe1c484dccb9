// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// Runs every instant transform on `input` and checks the properties that must hold for
// any text: a result of bounded size, the same result twice, and the round trips of the
// encodings. Aborts with a message on the first violation, so both libFuzzer and the
// seeded driver report it as a crash with the failing input.
void checkInstantTransforms(const QString& input);

// Turns fuzzer bytes into text in one of three ways chosen by the first byte: Latin-1
// (structured ASCII such as JSON or Markdown), UTF-8 with replacement, or raw UTF-16
// code units (lone surrogates, NULs and all).
QString textFromFuzzBytes(const unsigned char* data, size_t size);
