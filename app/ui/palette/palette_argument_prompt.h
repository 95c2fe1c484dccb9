// SPDX-License-Identifier: MIT
#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
template <typename T>
class QPromise;

// The question a transform asks before it runs (a language, an instruction), drawn as the
// palette's own content: no window of its own, so the keyboard never leaves the palette.
// Enter runs; in the several lines of an instruction Shift+Enter starts a new line; Escape
// goes back to the list. "Run" stays off while the text is blank.
class PaletteArgumentPrompt : public QWidget {
    Q_OBJECT

public:
    explicit PaletteArgumentPrompt(QWidget* parent = nullptr);
    ~PaletteArgumentPrompt() override;

    // Shows the question with the focus in its field. Answers the trimmed text, or none when
    // the user went back; cancelling the future takes the question away. A question still
    // open is answered with none first.
    QFuture<std::optional<QString>> ask(const QString& title, const QString& label,
                                        const QString& hint, bool multiLine);
    bool isAsking() const;

    QString argument() const;
    // The field in use: a line for a word, a text box for an instruction.
    QWidget* field() const;
    QLineEdit* lineField() const { return m_line; }
    QPlainTextEdit* textField() const { return m_text; }
    QLabel* titleLabel() const { return m_title; }
    QLabel* caption() const { return m_caption; }
    QLabel* keyHint() const { return m_keyHint; }
    QPushButton* runButton() const { return m_run; }
    QPushButton* cancelButton() const { return m_cancel; }

signals:
    // The question is gone (answered, abandoned or taken away): the palette shows its list.
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void submit();
    void finish(std::optional<QString> answer);
    void updateRun();

    QLabel* m_title = nullptr;
    QLabel* m_caption = nullptr;
    QLineEdit* m_line = nullptr;
    QPlainTextEdit* m_text = nullptr;
    QLabel* m_keyHint = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_run = nullptr;
    bool m_multiLine = false;
    std::shared_ptr<QPromise<std::optional<QString>>> m_promise;
    QFutureWatcher<std::optional<QString>> m_watcher;
};
