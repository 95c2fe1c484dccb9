// SPDX-License-Identifier: MIT
#pragma once

#include <QFuture>

class QDialog;
class QWidget;

// How a dialog shown over the window may be dismissed besides its own buttons and Escape.
enum class OutsideClick { closes, ignored };

// Shows `dialog` over `window`, centred on it: the window's content rests, inactive,
// under a scrim until the dialog closes, and with OutsideClick::closes a click on the
// scrim closes the dialog as if Escape had been pressed. Completes with the dialog's
// result code when it closes, and deletes the dialog then. The dialog should be a child of
// `window` so it stays above it.
QFuture<int> presentDialog(QWidget* window, QDialog* dialog, OutsideClick outsideClick);

// The scrim of the dialog shown last over `window`, or none (for tests and the screenshots).
QWidget* activeScrim(QWidget* window);
