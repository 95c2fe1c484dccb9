// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

class TextDiff;

// A diff in the plain word-diff form developers know from git: the whole text, removed
// runs as [-text-] and added runs as {+text+}. Markers stay within a line, as git's do: a
// run over several lines is marked line by line, and only a run of nothing but white
// space keeps its line breaks inside one pair of markers, so a joined line still shows.
// With `colour`, each marked piece is wrapped in git's colours: red for removed, green
// for added, then a reset.
namespace word_diff_format {

QString plain(const TextDiff& diff, bool colour);

} // namespace word_diff_format
