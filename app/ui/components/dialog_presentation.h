// SPDX-License-Identifier: MIT
#pragma once

#include <QFuture>

#include <functional>

class QDialog;
class QSize;
class QWidget;

// How a dialog shown over the window may be dismissed besides its own buttons and Escape.
enum class OutsideClick { closes, ignored };

// Shows `dialog` inside `window`, as the Settings window is: over a dimmed layer that
// covers the window, centred, with the window's own content resting (no input, no
// shortcuts) until the dialog closes. With OutsideClick::closes a press on the dimmed layer
// closes the dialog as Escape does. Tab and Shift+Tab stay inside the dialog. `fit`, when
// given, sizes the dialog for the window's size, now and whenever the window is resized.
// Completes with the dialog's result code when it closes, and deletes the dialog then.
QFuture<int> presentDialog(QWidget* window, QDialog* dialog, OutsideClick outsideClick,
                           std::function<void(QSize)> fit = {});

// The dimmed layer of the dialog shown last over `window`, or none.
QWidget* activeScrim(QWidget* window);
