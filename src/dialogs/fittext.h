// Text of any length in a window of bounded width: names, keys, versions and paths that come
// from the service or the user are shortened with "…" where they are shown, and the whole text
// stays at hand in the tool tip.
#pragma once

#include <Qt>
#include <QString>

class QLabel;

namespace tessarix::dialogs {

// How many characters of a name, a key, a version or a label a window shows on one line.
constexpr int shownNameChars = 48;
constexpr int shownKeyChars = 32;
constexpr int shownPathChars = 64;

// text, or at most maxChars characters of it with "…" standing for the rest (at the end, or in
// the middle for paths, whose file name matters most). Never splits a surrogate pair.
QString shortened(const QString& text, int maxChars, Qt::TextElideMode mode = Qt::ElideRight);

// text in its own direction inside a right-to-left window ("Bench (lab 3)" keeps its closing
// parenthesis at the end), as it is in a left-to-right one.
QString isolated(const QString& text);

// Shows text in label, shortened to maxChars; when shortened, the whole text is the tool tip.
void showShortened(QLabel* label, const QString& text, int maxChars, Qt::TextElideMode mode = Qt::ElideRight);

}  // namespace tessarix::dialogs
