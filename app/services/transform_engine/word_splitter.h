// SPDX-License-Identifier: MIT
#pragma once

#include <QStringList>
#include <QStringView>

#include <functional>

// Splits identifiers and prose into words for the identifier-style cases: white space,
// underscores, hyphens and points separate words, and camel-case boundaries split them
// further ("JSONValue" -> JSON, Value; "page2Title" -> page2, Title).
namespace word_splitter {

// Calls `visit` with each word as it stands in the text (not lower-cased).
void forEachWord(QStringView text, const std::function<void(QStringView)>& visit);

} // namespace word_splitter

// The words of the text, lower-cased.
QStringList splitIntoWords(QStringView text);
